// The mini task's serve loop over socketpairs: the end message, freed
// handles and the feed told, and the refusals of what other nodes may send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "minitasktestsupport.h"
#include "fuzz_cursor_rows_minitask.h"
#include "sqloque.h"
#include "sqlr.h"

namespace {

using minitasktest::message;
using minitasktest::words;

std::string handlesOf(const std::vector<uint32_t>& handles, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count; ++i) out += words({handles[i]});
    return out;
}

class MiniTaskSAServe : public testing::Test {
protected:
    void TearDown() override {
        for (void* key : {static_cast<void*>(&cursorKey), static_cast<void*>(&otherKey)})
            for (uint32_t h = 1; h < 20000; ++h) (void)sqlrh_free_handle(key, h, 0, nullptr, 0);
    }
    datautiltest::DiagCapture diag;
    char cursorKey = 0, otherKey = 0;
};

TEST_F(MiniTaskSAServe, MessagesOfPeersEndFreeOrAreRefused) {
    struct Case {
        const char* name;
        uint32_t held;  // the cursor's handles
        std::vector<std::string> (*peers)(const std::vector<uint32_t>& held, const std::vector<uint32_t>& other);
        int result;
        uint32_t freed;
        bool stopped;
    };
    const Case cases[] = {
        {"an end message without payload stops", 4,
         [](auto&, auto&) { return std::vector<std::string>{message(1, "") + message(2, "junk")}; }, 0, 0, true},
        {"free handles then end", 10,
         [](auto& h, auto&) { return std::vector<std::string>{message(2, handlesOf(h, 0, 6)) + message(1, "")}; }, 0,
         6, true},
        {"40000 bytes grow the buffer and free 10000", 10000,
         [](auto& h, auto&) { return std::vector<std::string>{message(2, handlesOf(h, 0, 10000)) + message(1, "")}; },
         0, 10000, true},
        {"3 bytes free none", 4, [](auto&, auto&) { return std::vector<std::string>{message(2, "abc")}; }, 0, 0,
         false},
        {"every peer closed ends with success", 4,
         [](auto& h, auto&) { return std::vector<std::string>{message(2, handlesOf(h, 0, 1)), ""}; }, 0, 1, false},
        {"a peer gone between messages waits again", 4,
         [](auto& h, auto&) { return std::vector<std::string>{"", message(2, handlesOf(h, 1, 2)) + message(1, "")}; },
         0, 2, true},
        {"a short header", 4, [](auto&, auto&) { return std::vector<std::string>{words({2}) + "x"}; }, -6555, 0, false},
        {"a short payload", 4,
         [](auto& h, auto&) { return std::vector<std::string>{words({2, 16}) + handlesOf(h, 0, 2)}; }, -6555, 0, false},
        {"a payload over four bytes a held handle", 4,
         [](auto&, auto&) { return std::vector<std::string>{words({2, 40000}) + std::string(40000, '\1')}; }, -3012, 0,
         false},
        {"a length that would take 4 GiB", 4,
         [](auto&, auto&) { return std::vector<std::string>{words({2, 0xFFFFFFF0u})}; }, -3012, 0, false},
        {"an end with a payload over the buffer", 4,
         [](auto&, auto&) { return std::vector<std::string>{words({1, 40000})}; }, -3012, 0, false},
        {"no such handler", 4, [](auto&, auto&) { return std::vector<std::string>{message(7, "")}; }, -3012, 0, false},
        {"a handle of another cursor", 4,
         [](auto& h, auto& o) {
             return std::vector<std::string>{message(2, handlesOf(h, 0, 1) + words({o.back()}))};
         },
         int(SQLR_LOCATOR_NOT_VALID), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> held = makeTestHandles(&cursorKey, c.held);
        // The other block's handles go beyond the cursor's numbers.
        const std::vector<uint32_t> other = makeTestHandles(&otherKey, c.held + 8);
        ASSERT_EQ(held.size(), c.held);
        sqlusMiniTaskCursor cursor;
        cursor.relational = &cursorKey;
        const MiniTaskServeRun run = serveMiniTaskStreams(c.peers(held, other), cursor);
        EXPECT_EQ(run.failure, "");
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.freed, c.freed);
        EXPECT_EQ(run.stopped, c.stopped);
        EXPECT_EQ(kvtLocatorsHeld(&cursorKey), c.held - c.freed);
        EXPECT_EQ(kvtLocatorsHeld(&otherKey), other.size()) << "another block's handles are never freed";
        TearDown();
    }
}

TEST_F(MiniTaskSAServe, AWaitingFetchSideIsToldOncePerWait) {
    SQLU_XLD_LOCATOR_WAIT wait{};
    ASSERT_EQ(sqloique(&wait.queue, wait.name, 1), 0);
    wait.created = 1;
    __atomic_store_n(&wait.waiting, 1, __ATOMIC_RELEASE);
    const std::vector<uint32_t> held = makeTestHandles(&cursorKey, 3);
    sqlusMiniTaskCursor cursor{&cursorKey, &wait};
    const MiniTaskServeRun run = serveMiniTaskStreams({message(2, handlesOf(held, 0, 3)) + message(1, "")}, cursor,
                                                      wait.name);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.freed, 3u);
    EXPECT_EQ(__atomic_load_n(&wait.waiting, __ATOMIC_ACQUIRE), 0);
    uint32_t area[8] = {sizeof area};
    ASSERT_EQ(sqlorque2(&wait.queue, area, 0, 0), 0);
    EXPECT_EQ(area[1], 2u) << "locators freed";
    EXPECT_EQ(area[2], 2u);
    EXPECT_EQ(sqlorque2(&wait.queue, area, 0, 0), int(SQLO_QUEUE_EMPTY)) << "one message for one wait";
    (void)sqlodque(&wait.queue);
}

TEST_F(MiniTaskSAServe, AQueueThatIsNotTheCursorsIsRefused) {
    SQLU_XLD_LOCATOR_WAIT wait{};
    ASSERT_EQ(sqloique(&wait.queue, wait.name, 1), 0);
    SQLO_QUE_DESC foreign{};
    char name[SQLO_QUEUE_NAME_SIZE] = {};
    ASSERT_EQ(sqloique(&foreign, name, 1), 0);
    sqlusMiniTaskCursor cursor{&cursorKey, &wait};
    const MiniTaskServeRun run = serveMiniTaskStreams({message(1, "")}, cursor, name);
    EXPECT_EQ(run.failure, "the server could not be set up");
    (void)sqlodque(&foreign);
    (void)sqlodque(&wait.queue);
}

}  // namespace
