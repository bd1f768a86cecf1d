// Test support of the job base's tests: the jobs run on real components.
// The test's control database (the complete metadata schema and the common
// control tables), hublogger as a service on it (LoggerHarness), and the
// kernel of hubserver running in this process (RunningKernel) on the same
// database, with the port range TKL_MIN to TKL_MAX in its services file, our
// test agent as AGENTMODULE and ScriptedJob in its maker table for the
// command ScriptedJob::kCommand.
//
// ScriptedJob is a job class of the tests: its short name, validation and
// run come from the script that the test set for its step name; its run
// reaches the base's services through it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "LoggerHarness.h"
#include "RunningKernel.h"
#include "ScratchFolder.h"
#include "ZQKernelMessage.h"
#include "ZQabsJob.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "servertesting.h"

namespace jobtest {

class ScriptedJob;

struct JobScript {
    ZQSTRING shortName = "TestJob";
    // Both succeed when not given.
    std::function<ZQRC(ScriptedJob&)> validate = nullptr;
    std::function<ZQRC(ScriptedJob&)> run = nullptr;
};

class ScriptedJob : public ZQabsJob {
public:
    // Its row in the maker table: a command whose job takes step and edition.
    static constexpr int kCommand = QUERY_ROW_COUNT;
    static constexpr int kKind = 15;

    ScriptedJob(const ZQAddress& address, const ZQSTRING& step, int edition, ZQRequest* reply);
    // The script of the jobs of the step until clearScripts.
    static void setScript(const ZQSTRING& step, JobScript script);
    static void clearScripts();

    ZQRC Validate() override;
    int GetJobKind() const override { return kKind; }
    ZQSTRING GetShortName() const override { return script_.shortName; }

    // For the scripts.
    ZQRC readStep() { return step.sync_retrieve(name); }
    BusinessView& jobStep() { return step; }
    ZQMessageQ& jobQueue() { return queue; }
    ZQDBAgent* jobAgent() const { return agent; }
    const ZQAddress& jobAddress() const { return address; }
    bool hasRequest() const { return request != nullptr; }
    void setEditionNumber(int number) { editionNumber = number; }
    using ZQabsJob::CleanUpEditionTable;
    using ZQabsJob::GatherBusinessEditionData;
    using ZQabsJob::GetAgentForJob;
    using ZQabsJob::GetEditionsToBeDeleted;
    using ZQabsJob::MarkEditionsToBeDeleted;
    using ZQabsJob::ReleaseAgentForJob;

protected:
    ZQRC Run() override;

private:
    JobScript script_;
};

class JobServer : public servertest::ServerDatabase {
protected:
    static constexpr unsigned kRangeSize = 20;

    void SetUp() override;
    void TearDown() override;

    // Waits until every log message sent so far is stored and commits the
    // process's control connection: the logger writes nothing now, and the
    // test's next statements run on a transaction of their own. On SQLite a
    // transaction that read before another process committed cannot write
    // any more, so a test writes only after this (SetUp ends with it).
    void settle();
    // Commits the process's control connection under the metadata lock.
    ZQRC commitUnderLock();
    // Commits what the test wrote, then sends the kernel a request of the
    // scripted job's command for the step and edition; the result of either.
    ZQRC request(const ZQSTRING& step, int edition, bool replyNeeded = true);
    // The answer to it within the bound; none when none came.
    std::optional<ZQKernelMessage> answer(unsigned millis = 60000);
    // Runs a job of the step whose run is `run` and returns the code it was
    // answered with (-1 when no answer came), once the job has ended.
    int runJob(const ZQSTRING& step, std::function<ZQRC(ScriptedJob&)> run, int edition = 1);
    // Whether every job has ended (destroyed) within the bound.
    static bool jobsEnded();

    // The log table's rows (the columns asked, ordered by number) once
    // every message sent so far has arrived: a marker message is sent and
    // waited for; the markers are left out.
    std::vector<std::vector<std::string>> logRows(const std::string& columns);
    // ErrorRC1 of the settled rows of errors (MsgType "RuntimeError").
    std::vector<int> loggedErrors();

    zqtest::ScratchFolder folder{"zqjobs"};
    std::unique_ptr<LoggerHarness> logger;
    std::unique_ptr<RunningKernel> kernel;
    std::vector<std::unique_ptr<InformationResource>> warehouses;

private:
    std::unique_ptr<servertest::ScopedJobMaker> maker_;
};

}  // namespace jobtest
