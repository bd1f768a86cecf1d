// The kernel's job creation with makers of the test in the table: the
// fields each job command's constructor gets, in order, the reply channel
// made once and owned once, the two jobs of SQL_PIPE, commands without a
// job, and the bound on the jobs that run at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <tuple>

#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servertesting.h"

namespace {

using servertest::JobJournal;
using servertest::KernelTestJob;
using servertest::ScopedJobMaker;

// A job whose constructor takes any fields: it writes them down in order
// (a list as "list" and its length) and keeps the reply channel, the last.
class FieldsJob : public ZQabsJob {
public:
    // The last argument is taken as the reply channel and goes to the base class; those before it
    // are written down. At least one argument is needed, since the index of the last is the pack's
    // size less one. The arguments are tied as references, so nothing is copied.
    template <class... Fields>
    explicit FieldsJob(const ZQAddress& address, const Fields&... fields)
        : ZQabsJob(address, "fields", 0, std::get<sizeof...(Fields) - 1>(std::tie(fields...))) {
        std::ostringstream out;
        // The fold runs from left to right, which keeps the constructor's order. tellp() is 0 only
        // while nothing is written, so the separator is left out before the first field: "STEP",
        // then " 12", gives "STEP 12".
        std::apply([&](const auto&... shown) { ((out << (out.tellp() ? " " : "") << text(shown)), ...); },
                   allButLast(std::tie(fields...), std::make_index_sequence<sizeof...(Fields) - 1>()));
        written = out.str();
    }
    // Present only because the base class asks for these methods: the tests build this job but
    // never start it.
    ZQRC Execute() override { return ZQRC(); }
    ZQRC Run() override { return ZQRC(); }
    ZQRC HandleAbnormalEndOfJob(ZQRC result) override { return result; }
    int GetJobKind() const override { return 0; }
    bool hasReply() const { return request != nullptr; }

    std::string written;

private:
    // The index sequence is one shorter than the tuple, which drops the reply channel. The result
    // holds references to the constructor's arguments and must not outlive that call.
    template <class Tuple, std::size_t... I>
    static auto allButLast(const Tuple& all, std::index_sequence<I...>) {
        return std::tie(std::get<I>(all)...);
    }
    static std::string text(const ZQSTRING& value) { return value.toAscii(); }
    static std::string text(int value) { return std::to_string(value); }
    // Takes a list of any element type and shows only its length, so a test tells lists apart by
    // giving each its own number of entries.
    template <class T>
    static std::string text(const RWTValSlist<T>& list) {
        return "list" + std::to_string(list.entries());
    }
};

template <class T>
void fill(RWTValSlist<T>& list, int entries) {
    for (int i = 0; i < entries; ++i) list.append(T());
}

class KernelCreateJob : public servertest::ServerState {
protected:
    // The order matters. Opening the journal first releases jobs that a test left held, for
    // instance after a failed ASSERT; otherwise the wait would run out. The jobs use the journal,
    // a member of this fixture, so all must end before it is destroyed. The bound is removed so
    // that it does not reach the next test.
    void TearDown() override {
        journal.open();
        EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job"));
        unsetenv("ZQS_MAX_JOBS");
        ServerState::TearDown();
    }

    // A maker whose job is named after what it read of the request.
    JobMaker maker(std::string kind, bool builds = true) {
        // The lambda keeps a pointer to the fixture for the counter and the journal, so it may not
        // be used after the test.
        return [this, kind, builds](const ZQAddress& address, const ZQKernelMessage& m,
                                    ZQRequest* reply) -> std::unique_ptr<ZQabsJob> {
            ++made;
            // Returns without touching the reply channel, which therefore stays with the caller.
            // The call has been counted by then, so a maker that builds nothing still shows in the
            // count.
            if (!builds) return nullptr;
            const std::string name = kind + ":" + m.GetBVName().toAscii() + ":" + std::to_string(m.RowLimit) + ":" +
                                     m.GetParentID().toAscii() + ":" + m.GetInfoResourceID().toAscii();
            return std::make_unique<KernelTestJob>(address, ZQSTRING(name), static_cast<int>(m.GetBENumber()), reply,
                                                   servertest::KernelJobSpec{}, journal);
        };
    }
    static ZQKernelMessage request(int command, int replyNeeded) {
        ZQKernelMessage m;
        m.SetCommand(command);
        m.SetReplyNeeded(replyNeeded);
        m.SetBVName("STEP");
        m.SetBENumber(12);
        m.RowLimit = 50;
        m.ParentID = "0000000009";
        m.InfoResourceID = "0000000004";
        return m;
    }
    // A missing job is no error here: without a row, with a maker that builds nothing or with the
    // kernel full, the pointer is null and the result still 0. Callers have to test the pointer.
    std::unique_ptr<ZQabsJob> create(const ZQKernelMessage& m) {
        ZQRC rc;
        auto job = ZQKernel::Instance()->CreateJob(address, m, "127.0.0.1", rc);
        EXPECT_EQ(rc, 0) << "the ordinary path leaves the result alone";
        return job;
    }

    // The host differs from the sender's address passed in create(), so a mix-up of the two would
    // show.
    const ZQAddress address{0, "hostA", ""};
    JobJournal journal;
    int made = 0;
};

TEST_F(KernelCreateJob, TheCommandsRowBuildsTheJobFromTheRequest) {
    ScopedJobMaker populate({.command = POPULATE_BV}, maker("tree"));
    auto job = create(request(POPULATE_BV, 0));
    ASSERT_NE(job, nullptr);
    // The cast is unchecked and holds only because the maker installed above builds this very
    // type.
    auto* built = static_cast<KernelTestJob*>(job.get());
    EXPECT_EQ(built->getName(), ZQSTRING("tree:STEP:50:0000000009:0000000004"));
    EXPECT_EQ(built->getEditionNumber(), 12);
    EXPECT_EQ(built->jobAddress().getHostName(), ZQSTRING("hostA"));
    EXPECT_EQ(built->reply(), nullptr) << "no reply wanted, no channel";
}

TEST_F(KernelCreateJob, EveryJobCommandPassesItsFieldsInOrder) {
    // One expectation: the maker under test, the table key it is installed under, and the text its
    // job must write.
    struct Row {
        JobMaker maker;
        JobRow row;
        const char* fields;
    };
    // Each text lists the values of the message below in constructor order. "STEP 12 50 P9 3 4" is
    // the name, edition, row limit, parent, parent edition and process step edition. SQL_PIPE has
    // two rows, because its select flag picks between jobs with different fields.
    const Row rows[] = {
        {jobClassMaker<FieldsJob, POPULATE_BV>(), {POPULATE_BV}, "STEP 12 50 P9 3 4"},
        {jobClassMaker<FieldsJob, POPULATE_BE>(), {POPULATE_BE}, "STEP 12 50 P9 3 4"},
        {jobClassMaker<FieldsJob, POPULATE_PROCESS>(), {POPULATE_PROCESS}, "STEP 12 50 P9 3"},
        {jobClassMaker<FieldsJob, REPLACE_BV>(), {REPLACE_BV}, "STEP 12"},
        {jobClassMaker<FieldsJob, REPLACE_BE>(), {REPLACE_BE}, "STEP 12"},
        {jobClassMaker<FieldsJob, PURGE_BE>(), {PURGE_BE}, "STEP 12"},
        {jobClassMaker<FieldsJob, QUERY_ROW_COUNT>(), {QUERY_ROW_COUNT}, "STEP 12"},
        {jobClassMaker<FieldsJob, CREATE_BV_TABLE>(), {CREATE_BV_TABLE}, "STEP"},
        {jobClassMaker<FieldsJob, DROP_BV_TABLE>(), {DROP_BV_TABLE}, "STEP"},
        {jobClassMaker<FieldsJob, ACTIVATE_BV_SCHEDULES>(), {ACTIVATE_BV_SCHEDULES}, "STEP"},
        {jobClassMaker<FieldsJob, SUSPEND_BV_SCHEDULES>(), {SUSPEND_BV_SCHEDULES}, "STEP"},
        {jobClassMaker<FieldsJob, REISSUE_BV_GRANTS>(), {REISSUE_BV_GRANTS}, "STEP"},
        {jobClassMaker<FieldsJob, ALTER_BV_TABLE>(), {ALTER_BV_TABLE}, "STEP"},
        {jobClassMaker<FieldsJob, DELETE_JR_SUBSCRIPTION>(), {DELETE_JR_SUBSCRIPTION}, "STEP"},
        {jobClassMaker<FieldsJob, ACTIVATE_PROCESS_SCHEDULES>(), {ACTIVATE_PROCESS_SCHEDULES}, "STEP"},
        {jobClassMaker<FieldsJob, DEACTIVATE_PROCESS_SCHEDULES>(), {DEACTIVATE_PROCESS_SCHEDULES}, "STEP"},
        {jobClassMaker<FieldsJob, CREATE_BV_ALIAS>(), {CREATE_BV_ALIAS}, "STEP ALIAS"},
        {jobClassMaker<FieldsJob, DROP_BV_ALIAS>(), {DROP_BV_ALIAS}, "STEP ALIAS"},
        {jobClassMaker<FieldsJob, IMPORT_TABLE_NAMES>(), {IMPORT_TABLE_NAMES}, "SRC list2 list3 7"},
        {jobClassMaker<FieldsJob, IMPORT_COLUMNS>(), {IMPORT_COLUMNS}, "SRC list2"},
        {jobClassMaker<FieldsJob, IMPORT_PRIMARY_KEY>(), {IMPORT_PRIMARY_KEY}, "SRC list4"},
        {jobClassMaker<FieldsJob, IMPORT_FOREIGN_KEYS>(), {IMPORT_FOREIGN_KEYS}, "SRC list5"},
        {jobClassMaker<FieldsJob, SQL_PIPE, true>(), {SQL_PIPE, true}, "IR4 DR5 60 SELECT 1"},
        {jobClassMaker<FieldsJob, SQL_PIPE, false>(), {SQL_PIPE, false}, "IR4 SELECT 1 8"},
        {jobClassMaker<FieldsJob, GET_DB_INFO>(), {GET_DB_INFO}, "SRC"},
        {jobClassMaker<FieldsJob, IMPORT_SAP_BONAMES>(), {IMPORT_SAP_BONAMES}, "SRC"},
        {jobClassMaker<FieldsJob, IMPORT_YXN_DATA>(), {IMPORT_YXN_DATA}, "SRC"},
        {jobClassMaker<FieldsJob, IMPORT_CAPTURE_SCHEMAS>(), {IMPORT_CAPTURE_SCHEMAS}, "SRC"},
        {jobClassMaker<FieldsJob, VIEW_FILE>(), {VIEW_FILE}, "DR5 60"},
        {jobClassMaker<FieldsJob, IMPORT_JRTABLE_NAMES>(), {IMPORT_JRTABLE_NAMES}, "SRC list3 7"},
        {jobClassMaker<FieldsJob, ALTER_TABLE>(), {ALTER_TABLE}, "DR5"},
        {jobClassMaker<FieldsJob, INSTALL_TRANSFORMER>(), {INSTALL_TRANSFORMER}, "SRC 9"},
        {jobClassMaker<FieldsJob, IMPORT_SAP_BODETAILS>(), {IMPORT_SAP_BODETAILS}, "SRC list6"},
        {jobClassMaker<FieldsJob, IMPORT_COLUMN_INFO>(), {IMPORT_COLUMN_INFO}, "SRC list2 7"},
    };
    // One message serves all rows. Its numbers all differ, so a field that is swapped or taken
    // from the wrong place changes the written text.
    ZQKernelMessage m;
    m.SetBVName("STEP");
    m.SetBENumber(12);
    m.RowLimit = 50;
    m.ParentID = "P9";
    m.ParentBVEdition = 3;
    m.ProcessStepEdition = 4;
    m.AliasName = "ALIAS";
    m.InformationResource = "SRC";
    m.InfoResourceID = "IR4";
    m.DataResourceID = "DR5";
    m.SetDataRowsRequested(60);
    m.SetSQLStmt1("SELECT 1");
    m.SetCommitFlag(8);
    m.SetFilterFlag(7);
    m.TransformerCreateType = 9;
    // The lengths 2 to 6 identify the lists: "list4" can only be the primary keys.
    fill(m.TableList, 2);
    fill(m.JRTableList, 3);
    fill(m.PrimaryKeyList, 4);
    fill(m.ForeignKeyList, 5);
    fill(m.GetBONameList(), 6);
    // The job commands of the dispatcher, each with its row here.
    int jobCommands = 0;
    // Counts the commands that have job fields, looking one number past the last known one, so a
    // job command added there without a row here fails the test. SQL_PIPE counts once but has two
    // rows, hence 33 commands and 34 rows.
    for (int command = COMMAND_NONE; command <= DELETE_JR_SUBSCRIPTION + 1; ++command)
        jobCommands += jobFieldsOf({command, false}).has_value();
    EXPECT_EQ(jobCommands, 33) << "1, 2, 4 to 16, 27 to 30 and 33 to 46";
    EXPECT_EQ(std::size(rows), 34u);
    for (const Row& r : rows) {
        SCOPED_TRACE(kernelCommandName(r.row.command));
        // Installed for one pass of the loop only, so each command is built by its own maker.
        ScopedJobMaker row(r.row, r.maker);
        m.SetCommand(r.row.command);
        // 5 rather than 1, as any value but 0 has to choose the select job.
        m.SelectFlag = r.row.select ? 5 : 0;
        // The fields must read the same with and without a reply; only the presence of the channel
        // may differ.
        for (const int replyNeeded : {0, 1}) {
            m.SetReplyNeeded(replyNeeded);
            auto job = create(m);
            ASSERT_NE(job, nullptr);
            const auto& built = static_cast<const FieldsJob&>(*job);
            EXPECT_EQ(built.written, r.fields);
            EXPECT_EQ(built.hasReply(), replyNeeded == 1);
            EXPECT_EQ(built.getName(), ZQSTRING("fields"));
        }
    }
}

TEST_F(KernelCreateJob, TheTraceNamesTheCommandAndTheStep) {
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    CapturedTrace trace;
    // No job comes of this request, yet the command and the step must be in the trace all the
    // same.
    EXPECT_EQ(create(request(SQL_PIPE, 0)), nullptr);
    const std::vector<std::string> lines = trace.lines();
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>ZQKernel::CreateJob cmd: SQL_PIPE"));
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>\tBV name = STEP"));
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>: enter method ZQKernel::CreateJob"));
    // Puts the level back for later tests. The checks above are all EXPECTs, which do not leave
    // the function, so this line is reached even when one fails.
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
}

TEST_F(KernelCreateJob, TheReplyChannelGoesToTheJobOrIsDestroyed) {
    ScopedJobMaker populate({.command = POPULATE_BV}, maker("tree"));
    ScopedJobMaker refusing({.command = REPLACE_BV}, maker("none", false));
    ZQKernelMessage wanted = request(POPULATE_BV, 1);
    wanted.SetOriginQueuePort(4711);
    auto job = create(wanted);
    ASSERT_NE(job, nullptr);
    // The channel belongs to the job; this pointer only looks at it and is valid as long as the
    // job lives.
    const ZQRequest* reply = static_cast<KernelTestJob*>(job.get())->reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->getSender(), ZQSTRING("127.0.0.1")) << "the address the request came from";
    EXPECT_EQ(reply->getMessage().GetOriginQueuePort(), 4711u);
    // A maker that builds nothing leaves the channel here, which destroys it
    // (the address sanitizer's leak check sees one left behind).
    EXPECT_EQ(create(request(REPLACE_BV, 1)), nullptr);
    // One call for each request: neither the job that was built nor the refusal led to a second
    // try.
    EXPECT_EQ(made, 2);
}

TEST_F(KernelCreateJob, SqlPipeBuildsTwoJobsByItsSelectFlag) {
    ScopedJobMaker sample({.command = SQL_PIPE, .select = true}, maker("sample"));
    ScopedJobMaker ddl({.command = SQL_PIPE, .select = false}, maker("ddl"));
    ZQKernelMessage m = request(SQL_PIPE, 0);
    // The flag counts as set for any value but 0: 1 and -1 give "sam", the start of "sample", and
    // 0 gives "ddl".
    for (const int flag : {1, -1, 0}) {
        m.SelectFlag = flag;
        auto job = create(m);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->getName().toAscii().substr(0, 3), flag ? "sam" : "ddl") << flag;
    }
}

TEST_F(KernelCreateJob, CommandsWithoutARowHaveNoJob) {
    // POPULATE_BE without the row its job class adds when it is linked.
    ScopedJobMaker none({.command = POPULATE_BE}, JobMaker());
    // Covers commands that are no jobs, a job command whose maker is empty, and numbers outside
    // the command range on both sides. All ask for a reply, so a channel may not be left behind
    // either. The braces turn the enumerators into int, as the list needs a single type.
    for (const int command : {int{CANCEL_BE}, int{SHUTDOWN_KERNEL}, int{POPULATE_BE}, 99, -1}) {
        EXPECT_EQ(create(request(command, 1)), nullptr) << command;
    }
    EXPECT_EQ(made, 0);
}

TEST_F(KernelCreateJob, NoMoreJobsThanTheBoundRunAtOnce) {
    // Set before the first job is created. TearDown removes it, even when an ASSERT ends the test
    // early.
    setenv("ZQS_MAX_JOBS", "2", 1);
    // Held jobs keep running until the journal opens, so the number running does not depend on
    // timing.
    ScopedJobMaker populate({.command = POPULATE_BV}, [this](const ZQAddress& a, const ZQKernelMessage& m, ZQRequest* r) {
        return std::make_unique<KernelTestJob>(a, m.GetBVName(), 1, r, servertest::KernelJobSpec{.held = true},
                                               journal);
    });
    ZQKernelMessage m = request(POPULATE_BV, 1);
    for (const char* name : {"first", "second"}) {
        m.SetBVName(name);
        auto job = create(m);
        ASSERT_NE(job, nullptr);
        // Only a started job takes up room, so each is started before the next is created: after
        // this loop two of two places are taken.
        ASSERT_EQ(ZQKernel::Instance()->StartJob(job), 0);
    }
    m.SetBVName("third");
    EXPECT_EQ(create(m), nullptr) << "two run already";
    journal.open();
    // Opening the journal only lets the jobs go on. The wait is needed because a place is free
    // only once a job has ended.
    ASSERT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of both jobs"));
    EXPECT_NE(create(m), nullptr) << "room again";
}

}  // namespace
