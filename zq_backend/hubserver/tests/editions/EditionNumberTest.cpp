// Edition numbers: the first after start-up above the table's highest,
// distinct under threads of the server and another writing process, a
// number that another writer took replaced rather than failed on, and a
// lock that cannot be taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editiontesting.h"
#include "failingmutex.h"
#include "pipedchild.h"
#include "servercodes.h"

namespace {

using servertest::EditionDatabase;

class EditionNumber : public EditionDatabase {};

TEST_F(EditionNumber, TheFirstAfterStartIsOneAboveTheTablesHighest) {
    struct Case {
        const char* name;
        std::vector<int> rows;
        int expected;
    };
    const Case cases[] = {
        {"an empty table", {}, 1},
        {"a highest number of 41", {3, 41, 17}, 42},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(db.exec("DELETE FROM " + table("edition")), 0);
        for (int n : c.rows) edition(n, "S", 2);
        ZQBusinessEdition::resetEditionNumbersForTests();  // as after a start
        ZQBusinessEdition e;
        ASSERT_EQ(e.Create(), 0) << c.name;
        EXPECT_EQ(e.getEditionNumber(), c.expected) << c.name;
    }
}

TEST_F(EditionNumber, NumbersThatAnotherWriterTookAreSkipped) {
    ZQBusinessEdition first;
    ASSERT_EQ(first.Create(), 0);
    for (int n : {2, 3, 4}) edition(n, "ELSEWHERE", 2);
    ZQBusinessEdition next;
    ASSERT_EQ(next.Create(), 0);
    EXPECT_EQ(next.getEditionNumber(), 5);
    EXPECT_EQ(editions(), 5);
    EXPECT_TRUE(reported().empty());
}

TEST_F(EditionNumber, ThreadsAndAnotherProcessNeverShareANumber) {
    constexpr int kThreads = 8, kEach = 100, kWriterRows = 200;
    const zqtest::ControlDatabase& d = db.database();
    zqtest::PipedChild writer(
        {ZQ_EDITION_WRITER_PATH, d.dataSource().toAscii(), d.prefix().toAscii(), std::to_string(kWriterRows)},
        {{"ZQ_WRITER_USER", d.userId().toAscii()}, {"ZQ_WRITER_PASSWORD", d.password().toAscii()}});
    ASSERT_EQ(writer.line(), "ready");
    std::vector<std::vector<int>> numbers(kThreads);
    std::vector<std::thread> threads;
    writer.tell("go");
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&numbers, t] {
            for (int i = 0; i < kEach; ++i) {
                ZQBusinessEdition e;
                e.setBusinessView("server");
                EXPECT_EQ(e.Create(), 0);
                numbers[t].push_back(e.getEditionNumber());
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(writer.line(), "inserted " + std::to_string(kWriterRows) + " 0");

    std::set<int> distinct;
    for (const auto& own : numbers) distinct.insert(own.begin(), own.end());
    EXPECT_EQ(distinct.size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(distinct.count(0), 0u);
    EXPECT_EQ(editions("businessview = 'server'"), kThreads * kEach);
    EXPECT_EQ(editions("businessview = 'writer'"), kWriterRows);
}

TEST_F(EditionNumber, ALockThatCannotBeTakenWritesNoRow) {
    zqtest::FailingMutexFactory factory;
    factory.failing = true;
    zqtest::ReplacedFactory replaced(factory);
    ZQBusinessEdition::resetEditionNumbersForTests();  // the lock is made by this factory
    ZQBusinessEdition e;
    const ZQRC rc = e.Create();
    EXPECT_EQ(rc.GetCode(), srvcode::kMutexNotTaken);
    EXPECT_EQ(rc.token(0), ZQSTRING("BV_EDITION"));
    EXPECT_EQ(e.getEditionNumber(), 0);
    EXPECT_EQ(editions(), 0);
    // A run-time error: the failure as received, then the server's report.
    EXPECT_EQ(reported(), (std::vector<int>{9015, srvcode::kMutexNotTaken}));
    ZQBusinessEdition::resetEditionNumbersForTests();  // no lock of this factory outlives it
}

}  // namespace
