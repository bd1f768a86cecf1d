/*
 * Supplies the kernel tests with jobs, threads and a replication launcher whose behaviour the test
 * decides. A KernelTestJob acts as its KernelJobSpec says and writes each stage to a JobJournal,
 * which the test reads or waits on from its own thread; one mutex guards the journal's events and
 * its gate. ScopedJobMaker puts such jobs in the place of a row's real ones for as long as it
 * lives. HandlerRecorder works through environment variables and a journal file instead, since the
 * launched handler is a separate program.
 */
#include "kerneltesting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQJobTable.h"
#include "boundedwait.h"

namespace servertest {

// Drains the logger, so a second call returns only what was reported since the first. Codes
// outside 7000 to 7999 are dropped: 7204 stays, 9006 goes.
std::vector<int> serverReports(LoggerStandIn& logger) {
    std::vector<int> codes;
    for (const ZQLogMessage& m : logger.drain())
        if (m.GetRC().GetCode() >= 7000 && m.GetRC().GetCode() < 8000) codes.push_back(m.GetRC().GetCode());
    return codes;
}

void JobJournal::record(const std::string& job, const std::string& event) {
    {
        // The lock ends with this block, before the notification, so a woken waiter need not wait
        // for the mutex again.
        std::lock_guard lock(mutex_);
        events_[job].push_back(event);
    }
    changed_.notify_all();
}

std::vector<std::string> JobJournal::of(const std::string& job) {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which stays valid while jobs go on recording. A job not
    // yet known gets an empty list.
    return events_[job];
}

// Counts across all jobs: if two jobs each recorded "ran" once, the result is 2.
std::size_t JobJournal::count(const std::string& event) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [job, events] : events_)
        for (const std::string& e : events) n += e == event;
    return n;
}

bool JobJournal::waitFor(const std::string& job, const std::string& event) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so an event recorded earlier is found at
    // once. When the bound passes without the event, the result is false.
    return changed_.wait_for(lock, zqtest::kWaitBound, [&] {
        for (const std::string& e : events_[job])
            if (e == event) return true;
        return false;
    });
}

// Nothing here closes the gate again, so jobs that arrive later pass straight through.
void JobJournal::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

void JobJournal::waitAtGate() {
    std::unique_lock lock(mutex_);
    // A test that forgets to open the gate ends with this message instead of hanging.
    if (!changed_.wait_for(lock, zqtest::kWaitBound, [&] { return open_; }))
        zqtest::failStuck("the gate of the test's jobs was never opened");
}

// Keeps a reference to the journal and still records "gone" in its destructor, so the journal must
// outlive the job.
KernelTestJob::KernelTestJob(const ZQAddress& address, const ZQSTRING& name, int edition, ZQRequest* reply,
                             KernelJobSpec spec, JobJournal& journal)
    : ZQabsJob(address, name, edition, reply), spec_(std::move(spec)), journal_(journal) {
    record("made");
}

KernelTestJob::~KernelTestJob() { record("gone"); }

ZQRC KernelTestJob::Validate() {
    // Recorded before the throw, so the journal shows that validation was reached even when it
    // fails.
    record("validated");
    if (spec_.validationThrows) throw std::runtime_error("validation");
    return ZQRC(spec_.validation);
}

ZQRC KernelTestJob::Execute() {
    // The gate comes first, so a held job neither throws nor runs its callback until the test
    // opens it. A job that throws leaves before RemoveJob and records neither "ran" nor "answered"
    // here; HandleAbnormalEndOfJob does its clearing up.
    if (spec_.held) journal_.waitAtGate();
    if (spec_.runThrows) throw std::runtime_error("run");
    if (spec_.duringRun) spec_.duringRun();
    if (spec_.readsConfiguration) {
        ZQRC rc;
        // The call on the left fills rc before the right side reads it, so a value of 0 or less
        // and a failed read both count as "misread".
        if (ZQConfiguration::getValueInt(COMP_AGENT, "AGENTSTARTSTOPTO", rc) <= 0 || rc != 0) record("misread");
    }
    (void)ZQJobTable::Instance()->RemoveJob(this);
    // Recorded after RemoveJob, so a test that waits for "ran" can count on the removal having
    // been tried.
    record("ran");
    record("answered");
    ZQRC rc;
    rc.SetWarning(1);
    return rc;
}

// Only notes the call; it does not open the gate, so a held job goes on waiting.
ZQRC KernelTestJob::Cancel() {
    record("cancelled");
    return ZQRC();
}

ZQRC KernelTestJob::HandleAbnormalEndOfJob(ZQRC result) {
    (void)ZQJobTable::Instance()->RemoveJob(this);
    record("abnormal");
    record("answered");
    return result;
}

// registerJobMaker hands back the maker it replaces, which the destructor registers again. Two of
// these for the same row must therefore end in reverse order.
ScopedJobMaker::ScopedJobMaker(JobRow row, JobMaker maker) : row_(row), before_(registerJobMaker(row, std::move(maker))) {}

ScopedJobMaker::~ScopedJobMaker() { (void)registerJobMaker(row_, std::move(before_)); }

namespace {

class NeverStartingThread : public ZQabsThread {
public:
    using ZQabsThread::ZQabsThread;
    ZQRC StartThread() override { return ZQRC(9006); }
};

}  // namespace

// Covers both ways in which a thread can fail: its creation throws, or it is created and its start
// returns 9006.
ZQabsThread* ThreadlessFactory::CreateThread(ZQThreadRoutine routine, void* argument) const {
    if (throws_) throw std::runtime_error("no thread");
    return new NeverStartingThread(routine, argument);
}

HandlerRecorder::HandlerRecorder() : journal_((folder_.path() / "handler.journal").string()) {
    if (const char* registry = std::getenv("ZQ_REGISTRY_ROOT")) registryBefore_ = registry;
    setenv("ZQS_REPL_LAUNCHER", ZQ_REPL_HANDLER_RECORDER, 1);
    setenv("ZQ_TEST_HANDLER_JOURNAL", journal_.c_str(), 1);
    // Must come before the parameters are written below, so that they go to the scratch folder and
    // not to the registry root used before.
    setenv("ZQ_REGISTRY_ROOT", folder_.folder("registry").c_str(), 1);
    ZQIniFile parameters;
    parameters.DatabaseName = "CTLDB";
    parameters.Qualifier = "RZT";
    parameters.Userid = "ctluser";
    parameters.Password = kPassword;
    if (parameters.Write() != 0) throw std::runtime_error("the service parameters of the test");
}

HandlerRecorder::~HandlerRecorder() {
    for (const char* name : {"ZQS_REPL_LAUNCHER", "ZQ_TEST_HANDLER_JOURNAL", "ZQ_REGISTRY_ROOT", "ZQ_TEST_HANDLER_STATUS"})
        unsetenv(name);
    // Only the registry root gets its earlier value back; the other variables are simply unset.
    if (registryBefore_) setenv("ZQ_REGISTRY_ROOT", registryBefore_->c_str(), 1);
}

void HandlerRecorder::exitWith(int status) { setenv("ZQ_TEST_HANDLER_STATUS", std::to_string(status).c_str(), 1); }

bool HandlerRecorder::ran() const { return std::filesystem::exists(journal_); }

void HandlerRecorder::forget() { std::filesystem::remove(journal_); }

// Returns the lines that begin with kind, without that beginning: for "a:" the line "a:b" gives
// "b". Without a journal, as before a launch or after forget(), the list is empty.
std::vector<std::string> HandlerRecorder::lines(const std::string& kind) const {
    std::vector<std::string> found;
    std::ifstream in(journal_);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind, 0) == 0) found.push_back(line.substr(kind.size()));
    return found;
}

}  // namespace servertest
