// Two writers update one object that both have read: exactly one update
// wins, the other is told with 3119, and once it has read the object again
// its change goes in on top: nothing is lost. The writers are two threads
// with connections of their own, then two processes. Then two processes
// create objects at once, each from blocks of ids of its own.
#include <gtest/gtest.h>


#include <cstdlib>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QmdDatabase.h"
#include "targetpaths.h"
#include "TestObjects.h"
#include "pipedchild.h"

namespace {

constexpr short kFlag = 7;

class DirBaseTwoWriters : public ::testing::Test {
protected:
    DirBaseTwoWriters() {
        EXPECT_EQ(shared.setName("shared"), 0);
        shared.contact = "initial";
        EXPECT_EQ(shared.create(), 0);
        EXPECT_EQ(db.connection().commit(), 0);
    }
    // Both changes are in the row.
    void expectBothChanges() {
        TestStep r;
        DIRId id = shared.getDIRId();
        ASSERT_EQ(r.retrieveId(id), 0);
        EXPECT_EQ(r.contact, "from the first");
        EXPECT_EQ(r.persistentFlag, kFlag);
    }

    qmdtest::QmdDatabase db;
    TestStep shared;
};

// One writer thread on a connection of its own; results as the writer
// program prints them: "<update code> <retry code or -1>".
struct ThreadWriter {
    std::string result;

    void run(const zqtest::ControlDatabase& database, DIRId id, bool contact, std::latch& allRead) {
        ZQOdbcConnect c;
        ZQRC rc = database.connect(c);
        if (rc == 0) rc = c.connectOptionManual();
        TestStep step;
        step.connection = &c;
        if (rc == 0) rc = step.retrieveId(id);
        if (rc == 0) rc = c.commit();
        allRead.arrive_and_wait();  // both have read before either writes
        if (rc != 0) {
            result = "read failed " + std::to_string(rc.GetCode());
            return;
        }
        result = updateWithRetry(step, id, [contact](TestStep& s) {
            if (contact)
                s.contact = "from the first";
            else
                s.persistentFlag = kFlag;
        });
        EXPECT_EQ(c.disconnect(), 0);
    }
};

TEST_F(DirBaseTwoWriters, ThreadsWithTheirOwnConnections) {
    std::latch allRead(2);
    ThreadWriter first, second;
    const DIRId id = shared.getDIRId();
    std::thread a([&] { first.run(db.database(), id, true, allRead); });
    std::thread b([&] { second.run(db.database(), id, false, allRead); });
    a.join();
    b.join();
    EXPECT_EQ((std::multiset<std::string>{first.result, second.result}),
              (std::multiset<std::string>{"0 -1", "3119 0"}));
    expectBothChanges();
}

using WriterProcess = zqtest::PipedChild;

// The writer program's environment: the database's user and password.
std::vector<std::pair<std::string, std::string>> credentials(const zqtest::ControlDatabase& d) {
    return {{"ZQ_WRITER_USER", d.userId().toAscii()}, {"ZQ_WRITER_PASSWORD", d.password().toAscii()}};
}

TEST_F(DirBaseTwoWriters, TwoProcesses) {
    const zqtest::ControlDatabase& d = db.database();
    const std::string id = shared.getDIRId().toString().toAscii();
    const std::vector<std::string> common = {ZQ_WRITER_PATH, d.dataSource().toAscii(),
                                             d.prefix().toAscii(), id};
    auto args = [&](const char* field, const char* value) {
        std::vector<std::string> a = common;
        a.insert(a.end(), {field, value});
        return a;
    };
    WriterProcess first(args("contact", "from the first"), credentials(d));
    WriterProcess second(args("flag", std::to_string(kFlag).c_str()), credentials(d));
    ASSERT_EQ(first.line(), "read 0");
    ASSERT_EQ(second.line(), "read 0");
    first.tell("go");
    second.tell("go");
    EXPECT_EQ((std::multiset<std::string>{first.line(), second.line()}),
              (std::multiset<std::string>{"result 0 -1", "result 3119 0"}));
    expectBothChanges();
}

// Steps in one process, sites in the other, created at the same time in
// units of work of which every second one, the first among them, is rolled
// back, so that some blocks are drawn in work that is undone: the kept
// objects of both never share an id (a block given back by a rollback and
// drawn again by the other process would make them meet), and all of them
// are stored.
TEST(ObjectIdBlockAcrossProcesses, TwoProcessesCreatingAtOnceNeverGiveOneIdTwice) {
    constexpr int kEach = 300;
    qmdtest::QmdDatabase db;
    const zqtest::ControlDatabase& d = db.database();
    auto args = [&](const char* kind) {
        return std::vector<std::string>{ZQ_WRITER_PATH,  d.dataSource().toAscii(),
                                        d.prefix().toAscii(), "create", kind,
                                        std::to_string(kEach)};
    };
    ASSERT_EQ(db.connection().commit(), 0);
    WriterProcess steps(args("step"), credentials(d));
    WriterProcess sites(args("site"), credentials(d));
    ASSERT_EQ(steps.line(), "ready");
    ASSERT_EQ(sites.line(), "ready");
    steps.tell("go");
    sites.tell("go");
    std::set<std::string> ids;
    std::size_t kept = 0;
    for (WriterProcess* writer : {&steps, &sites}) {
        std::string line;
        while ((line = writer->line()).rfind("id ", 0) == 0) {
            ids.insert(line.substr(3));
            ++kept;
        }
        EXPECT_EQ(line, "created 0");
    }
    EXPECT_EQ(kept, std::size_t{2 * 140});  // the seven odd units of twenty of each process
    EXPECT_EQ(ids.size(), kept);
    for (const std::string& id : ids) EXPECT_EQ(id.size(), 10u) << id;
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("BusinessView")) +
                  db.number("SELECT COUNT(*) FROM " + db.table("AgentSite")),
              static_cast<long long>(kept));
}

}  // namespace
