// Edition retention, run by a job of the tests on a running kernel beside a
// real logger: a persistent step that keeps 3 editions and has five completed
// ones (statuses 4 and 12). Which editions are listed by step type and
// maximum, their marking for the purge, their deletion after a successful
// population and their return after a failed one for every step type, and
// the failures: a mark, a delete or a return that the database refuses, and a
// step type that the retention does not know.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "editiontesting.h"
#include "jobtesting.h"
#include "servercodes.h"

namespace {

using jobtest::ScriptedJob;
using testing::Contains;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kKept = 3;
// Statuses of the five completed editions, oldest first.
constexpr int kStatuses[] = {4, 12, 4, 12, 4};

class EditionRetention : public jobtest::JobServer {
protected:
    void SetUp() override {
        JobServer::SetUp();
        sales = process("sales");
        s = step("S", 5);
        target = servertest::makeTargetTable(db, *s, warehouses, [](DataResource& table) {
            table.makePersistent();
            ASSERT_EQ(table.setMaxEditions(kKept), 0);
        });
        int age = 50;
        for (const int status : kStatuses) {
            completed.push_back(storeEdition(s.get(), status, age).getEditionNumber());
            age -= 10;
        }
    }

    // A completed edition of the step, scheduled `age` seconds ago.
    ZQBusinessEdition storeEdition(BusinessView* of, int status, long age, const Process* ofProcess = nullptr) {
        return servertest::storeEdition(of, {.status = status, .scheduledIn = -age, .completedIn = -age + 1},
                                        of ? target.get() : nullptr, ofProcess);
    }
    // The status of the edition's row; -1 when it is gone.
    long long statusOf(int number) {
        const long long found = db.number("SELECT COUNT(*) FROM " + db.table("edition") +
                                          " WHERE editionNumber = " + ZQSTRING::number(number));
        if (found == 0) return -1;
        return db.number("SELECT status FROM " + db.table("edition") + " WHERE editionNumber = " +
                         ZQSTRING::number(number));
    }
    // Runs a job of the name whose run reads its step (a step job), lists the
    // editions for the step type and hands them to `then`; the job's answer.
    int retain(const ZQSTRING& jobName, int stepType, const std::function<ZQRC(ScriptedJob&, ZQabsJob::EditionList&)>& then) {
        return runJob(jobName, [&](ScriptedJob& job) {
            if (stepType != ZQabsJob::kStepTypeProcess) {
                if (ZQRC rc = job.readStep(); rc != 0) return rc;
            }
            ZQabsJob::EditionList editions;
            if (ZQRC rc = job.GetEditionsToBeDeleted(editions, stepType); rc != 0) return rc;
            return then(job, editions);
        });
    }
    static std::vector<int> numbersOf(const ZQabsJob::EditionList& editions) {
        std::vector<int> numbers;
        for (const ZQBusinessEdition& e : editions) numbers.push_back(e.getEditionNumber());
        return numbers;
    }
    // The log rows of the code: the step name and the edition number.
    Rows rowsOf(int code) {
        Rows found;
        for (auto& row : logRows("ErrorRC1, MsgBVName, MsgBENumber"))
            if (row[0] == std::to_string(code)) found.push_back({row[1], row[2]});
        return found;
    }

    std::unique_ptr<Process> sales;
    std::unique_ptr<BusinessView> s;
    std::unique_ptr<DataResource> target;
    std::vector<int> completed;  // oldest first
};

TEST_F(EditionRetention, TheOldestBeyondTheKeptAreListedAndMarkedWithTheirStatusesSaved) {
    std::vector<int> listed, saved;
    std::map<int, long long> marked;
    EXPECT_EQ(retain("S", 0,
                     [&](ScriptedJob& job, ZQabsJob::EditionList& editions) {
                         listed = numbersOf(editions);
                         const ZQRC rc = job.MarkEditionsToBeDeleted(editions);
                         for (const ZQBusinessEdition& e : editions) saved.push_back(e.getSavedStatus());
                         for (const int n : completed) marked[n] = statusOf(n);
                         return rc;
                     }),
              0);
    // The coming edition and the two newest stay: the three oldest, newest first.
    EXPECT_EQ(listed, (std::vector<int>{completed[2], completed[1], completed[0]}));
    EXPECT_EQ(saved, (std::vector<int>{kStatuses[2], kStatuses[1], kStatuses[0]}));
    const std::map<int, long long> expected = {{completed[0], 10}, {completed[1], 10}, {completed[2], 10},
                                               {completed[3], kStatuses[3]}, {completed[4], kStatuses[4]}};
    EXPECT_EQ(marked, expected);
}

TEST_F(EditionRetention, ASuccessfulPopulationDeletesTheMarkedEditions) {
    EXPECT_EQ(retain("S", 0,
                     [](ScriptedJob& job, ZQabsJob::EditionList& editions) {
                         if (ZQRC rc = job.MarkEditionsToBeDeleted(editions); rc != 0) return rc;
                         return job.CleanUpEditionTable(ZQRC(), 0, editions);
                     }),
              0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(statusOf(completed[i]), -1) << i;
    EXPECT_EQ(statusOf(completed[3]), kStatuses[3]);
    EXPECT_EQ(statusOf(completed[4]), kStatuses[4]);
}

struct ListCase {
    int stepType;
    const char* jobName;
    std::size_t listed;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << "step type " << c.stepType; }

class EditionRetentionByStepType : public EditionRetention, public testing::WithParamInterface<ListCase> {};

// Type 0 keeps the step's three; types 1 to 5 keep one, so every completed
// edition goes; type 6 lists the process's editions by the job's name.
INSTANTIATE_TEST_SUITE_P(, EditionRetentionByStepType,
                         testing::Values(ListCase{0, "S", 3}, ListCase{1, "S", 5}, ListCase{2, "S", 5},
                                         ListCase{3, "S", 5}, ListCase{4, "S", 5}, ListCase{5, "S", 5},
                                         ListCase{6, "sales", 2}));

TEST_P(EditionRetentionByStepType, AFailedPopulationGivesTheMarkedEditionsTheirStatusesBack) {
    const ListCase c = GetParam();
    std::vector<int> processEditions;
    for (const int status : {4, 12}) processEditions.push_back(storeEdition(nullptr, status, 70, sales.get()).getEditionNumber());
    std::vector<int> listed;
    std::vector<long long> duringRun;
    EXPECT_EQ(retain(c.jobName, c.stepType,
                     [&](ScriptedJob& job, ZQabsJob::EditionList& editions) {
                         listed = numbersOf(editions);
                         if (ZQRC rc = job.MarkEditionsToBeDeleted(editions); rc != 0) return rc;
                         for (const int n : listed) duringRun.push_back(statusOf(n));
                         return job.CleanUpEditionTable(ZQRC(srvcode::kJobRunFailed), c.stepType, editions);
                     }),
              0);
    ASSERT_EQ(listed.size(), c.listed);
    EXPECT_EQ(duringRun, std::vector<long long>(c.listed, 10));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(statusOf(completed[i]), kStatuses[i]) << i;
    EXPECT_EQ(statusOf(processEditions[0]), 4);
    EXPECT_EQ(statusOf(processEditions[1]), 12);
}

TEST_F(EditionRetention, AStepThatIsNotKeptOrKeepsNoneListsNothingOrEverything) {
    // A maximum of 0 lists every completed edition (a skip count of -1).
    ASSERT_EQ(target->setMaxEditions(0), 0);
    ASSERT_EQ(target->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    std::size_t listed = 0;
    const auto count = [&](ScriptedJob&, ZQabsJob::EditionList& editions) {
        listed = editions.entries();
        return ZQRC();
    };
    EXPECT_EQ(retain("S", 0, count), 0);
    EXPECT_EQ(listed, 5u);
    // A step whose target is not persistent replaces nothing.
    settle();
    target->makeTransient();
    ASSERT_EQ(target->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(retain("S", 0, count), 0);
    EXPECT_EQ(listed, 0u);
}

TEST_F(EditionRetention, AnUnknownStepTypeIs7039WithTheTypeInTheEditionsPlace) {
    bool called = false;
    EXPECT_EQ(retain("S", 7,
                     [&](ScriptedJob&, ZQabsJob::EditionList&) {
                         called = true;
                         return ZQRC();
                     }),
              srvcode::kUnknownStepType);
    EXPECT_FALSE(called);
    EXPECT_THAT(rowsOf(srvcode::kUnknownStepType), Contains(std::vector<std::string>{"S", "7"}));
}

TEST_F(EditionRetention, MarkingStopsAtTheFirstEditionThatCannotBeMarked) {
    // The listed editions, newest first: completed[2], [1], [0]; the middle one is refused.
    ASSERT_EQ(db.refuseUpdates("edition", "editionNumber", std::to_string(completed[1]).c_str()), 0);
    EXPECT_EQ(retain("S", 0,
                     [](ScriptedJob& job, ZQabsJob::EditionList& editions) {
                         return job.MarkEditionsToBeDeleted(editions);
                     }),
              srvcode::kPurgeFailureNotRecorded);
    EXPECT_EQ(statusOf(completed[2]), 10);
    EXPECT_EQ(statusOf(completed[1]), kStatuses[1]);
    EXPECT_EQ(statusOf(completed[0]), kStatuses[0]) << "an edition after the failure was marked";
    EXPECT_THAT(rowsOf(srvcode::kPurgeFailureNotRecorded),
                Contains(std::vector<std::string>{"S", std::to_string(completed[1])}));
}

struct RefusalCase {
    const char* title;
    bool populated;  // the population succeeded: the editions are deleted
    int reported;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.title; }

class EditionRetentionRefused : public EditionRetention, public testing::WithParamInterface<RefusalCase> {};

INSTANTIATE_TEST_SUITE_P(, EditionRetentionRefused,
                         testing::Values(RefusalCase{"deleted", true, srvcode::kEditionNotDeleted},
                                         RefusalCase{"givenBack", false, srvcode::kPurgeFailureNotRecorded}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.title); });

TEST_P(EditionRetentionRefused, TheCleanUpGoesOnPastTheEditionThatTheDatabaseRefuses) {
    const RefusalCase c = GetParam();
    const int refused = completed[1];  // the middle of the three listed
    const std::string number = std::to_string(refused);
    ZQRC cleaned;
    ASSERT_EQ(retain("S", 0,
                     [&](ScriptedJob& job, ZQabsJob::EditionList& editions) {
                         if (ZQRC rc = job.MarkEditionsToBeDeleted(editions); rc != 0) return rc;
                         // Refused once marked, so that the marking goes through.
                         EXPECT_EQ(c.populated ? db.refuseDeletes("edition", "editionNumber", number.c_str())
                                               : db.refuseUpdates("edition", "editionNumber", number.c_str()),
                                   0);
                         const ZQRC population = c.populated ? ZQRC() : ZQRC(srvcode::kJobRunFailed);
                         cleaned = job.CleanUpEditionTable(population, 0, editions);
                         return ZQRC();
                     }),
              0);
    // The last edition handled went through.
    EXPECT_EQ(cleaned, 0);
    EXPECT_EQ(statusOf(refused), 10);
    for (const int i : {0, 2}) EXPECT_EQ(statusOf(completed[i]), c.populated ? -1 : kStatuses[i]) << i;
    EXPECT_THAT(rowsOf(c.reported), Contains(std::vector<std::string>{"S", number}));
}

}  // namespace
