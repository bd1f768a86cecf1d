// Test support of the kernel's job tests: jobs of the test whose validation
// and run a spec decides, a journal of what happened to them (shared by
// their threads), their rows in the kernel's maker table for the time of a
// test, and factories whose threads cannot start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZQabsFactory.h"
#include "ZQabsJob.h"
#include "jobmakers.h"
#include "loggerstandin.h"

namespace servertest {

// The server's report numbers (7000 to 7999) among the messages that reached
// the logger so far, not the causes that a run-time report sends first.
std::vector<int> serverReports(LoggerStandIn& logger);

// What happened to the jobs, by job name: "made", "validated", "ran",
// "answered", "cancelled", "abnormal", "gone"; in order per job.
class JobJournal {
public:
    void record(const std::string& job, const std::string& event);
    std::vector<std::string> of(const std::string& job);
    // Events of every job.
    std::size_t count(const std::string& event);
    // True once the job has the event, within the bound.
    bool waitFor(const std::string& job, const std::string& event);
    // The gate that held jobs wait at; opened, they go on.
    void open();
    void waitAtGate();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<std::string>> events_;
    bool open_ = false;
};

struct KernelJobSpec {
    ZQSTRING shortName = "TestJob";
    int kind = 0;
    int validation = 0;  // the code Validate answers
    bool validationThrows = false;
    bool runThrows = false;
    bool held = false;  // the run waits at the journal's gate
    bool readsConfiguration = false;  // the run reads AGENTSTARTSTOPTO of Agent
    std::function<void()> duringRun = nullptr;  // called by the run, on the job's thread
};

// Its run leaves the job table and answers (a journal event, and the reply
// channel when it has one, never sent: the test reads it).
class KernelTestJob : public ZQabsJob {
public:
    KernelTestJob(const ZQAddress& address, const ZQSTRING& name, int edition, ZQRequest* reply, KernelJobSpec spec,
                  JobJournal& journal);
    ~KernelTestJob() override;

    ZQRC Validate() override;
    ZQRC Execute() override;
    ZQRC Run() override { return ZQRC(); }  // Execute does the work
    ZQRC Cancel() override;
    ZQRC HandleAbnormalEndOfJob(ZQRC result) override;
    int GetJobKind() const override { return spec_.kind; }
    ZQSTRING GetShortName() const override { return spec_.shortName; }

    const ZQRequest* reply() const { return request.get(); }
    const ZQAddress& jobAddress() const { return address; }

private:
    void record(const std::string& event) { journal_.record(name.toAscii(), event); }

    KernelJobSpec spec_;
    JobJournal& journal_;
};

// A row of the maker table for the time of a test; the row before comes back.
class ScopedJobMaker {
public:
    ScopedJobMaker(JobRow row, JobMaker maker);
    ~ScopedJobMaker();
    ScopedJobMaker(const ScopedJobMaker&) = delete;
    ScopedJobMaker& operator=(const ScopedJobMaker&) = delete;

private:
    JobRow row_;
    JobMaker before_;
};

// Its threads cannot start (9006), or its CreateThread throws.
class ThreadlessFactory : public ZQabsFactory {
public:
    explicit ThreadlessFactory(bool throws) : throws_(throws) {}
    ZQabsThread* CreateThread(ZQThreadRoutine routine, void* argument) const override;

private:
    bool throws_;
};

// The replication step handler of the tests (replhandlerrecorder) in the
// launcher's place, with service parameters of the test in a registry of
// its own: what it was started with, and the exit status it gives.
class HandlerRecorder {
public:
    static constexpr const char* kPassword = "pw \"Se;cret9";

    HandlerRecorder();
    ~HandlerRecorder();
    HandlerRecorder(const HandlerRecorder&) = delete;
    HandlerRecorder& operator=(const HandlerRecorder&) = delete;

    void exitWith(int status);
    // Whether it ran since the last forget.
    bool ran() const;
    void forget();
    // Its arguments after the program name, and the items of its "-a:" one.
    std::vector<std::string> args() const { return lines("arg: "); }
    std::vector<std::string> items() const { return lines("item: "); }

private:
    std::vector<std::string> lines(const std::string& kind) const;

    zqtest::ScratchFolder folder_{"zqhandler"};
    std::string journal_;
    // The registry folder the process had (the build tree's for the tests),
    // back when the recorder goes.
    std::optional<std::string> registryBefore_;
};

}  // namespace servertest
