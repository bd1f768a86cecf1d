/*
 * Gives run-state tests a clock that stands still, a listening client, stored rows to work on, and
 * a count of trace lines. SetUp() builds the database first, then sets the clock and attaches the
 * client; announced() later reads what reached that client. TraceTap works on its own, by swapping
 * the process's standard output for a file.
 */
#include "runstatetesting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "RuntimeClock.h"

namespace servertest {

void RunStateDatabase::SetUp() {
    EditionDatabase::SetUp();
    RuntimeClock::setManual(std::chrono::system_clock::from_time_t(clockStart().get_Stamp()));
    client = std::make_unique<WipQueue>();
    ZQClient::Attach(client->client());
}

void RunStateDatabase::TearDown() {
    EditionDatabase::TearDown();  // the kernel and its scheduler go first
    client.reset();
    RuntimeClock::resetForTests();
}

TimeStamp RunStateDatabase::clockStart() {
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 0;
    // mktime counts years from 1900 and months from 0, so 125 and 0 mean January 2025; the -1
    // below lets it work out daylight saving time itself.
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_isdst = -1;
    return TimeStamp(static_cast<unsigned long>(std::mktime(&tm)));
}

// A negative offset works too: the unsigned sum wraps, so at(-60) is one minute before the start.
TimeStamp RunStateDatabase::at(long secondsFromStart) {
    return TimeStamp(clockStart().get_Stamp() + static_cast<unsigned long>(secondsFromStart));
}

std::unique_ptr<BusinessView> RunStateDatabase::productionStep(const char* name) {
    auto bv = step(name, 0);
    // The status is changed in the row alone; the returned object is not reloaded.
    exec("UPDATE " + table("businessview") + " SET status = 'Production' WHERE name = '" + name + "'");
    return bv;
}

std::unique_ptr<BVSchedule> RunStateDatabase::schedule(int type, const char* endDate) {
    auto s = std::make_unique<BVSchedule>();
    EXPECT_EQ(s->setSchedType(static_cast<BVSchedule::schedtype>(type)), 0);
    (void)s->setFrequencyType(1);  // refused by the types without one
    EXPECT_EQ(s->setHour(8), 0);
    EXPECT_EQ(s->setYear(2000), 0);
    EXPECT_EQ(s->setMonthOfYear(1), 0);
    EXPECT_EQ(s->setDayOfMonth(1), 0);
    if (endDate) {
        int year = 0, month = 0, day = 0;
        // "2026-12-31" gives 2026, 12 and 31; a text without three numbers fails the test's
        // expectation.
        EXPECT_EQ(std::sscanf(endDate, "%d-%d-%d", &year, &month, &day), 3);
        EXPECT_EQ(s->setEndDateYear(year), 0);
        EXPECT_EQ(s->setEndDateMonth(month), 0);
        EXPECT_EQ(s->setEndDateDay(day), 0);
    }
    // Counts through the whole process, so that names do not repeat from test to test: "schedule
    // 1", "schedule 2" and so on.
    static int made = 0;
    EXPECT_EQ(s->setName("schedule " + std::to_string(++made)), 0);
    EXPECT_EQ(s->create(1), 0);
    EXPECT_EQ(db.connection().commit(), 0);
    return s;
}

ZQBusinessEdition RunStateDatabase::row(int number) {
    ZQBusinessEdition e;
    EXPECT_EQ(e.Retrieve(number), 0) << number;
    return e;
}

std::vector<int> RunStateDatabase::announced() {
    std::vector<int> statuses;
    for (const ZQWipMessage& m : client->drain()) statuses.push_back(m.BEStatus);
    return statuses;
}

TraceTap::TraceTap() {
    // Text still buffered belongs to the old output and must leave before the descriptor changes;
    // the destructor flushes for the same reason in the other direction.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    // The close-on-exec flag is not copied by dup2, so standard output itself stays open in child
    // processes.
    const int file = open(folder_.file("trace").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(file, 0);
    dup2(file, STDOUT_FILENO);
    ::close(file);
}

TraceTap::~TraceTap() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

// Flushes first, so that buffered lines count as well. A line that holds the text twice counts
// once.
int TraceTap::count(const std::string& text) const {
    std::fflush(stdout);
    std::ifstream in(folder_.file("trace"));
    int found = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) ++found;
    return found;
}

}  // namespace servertest
