/*
 * Journals the life of scripted jobs and supplies the table rows and factories that kernel tests
 * swap in. Job threads record events under one mutex, and each record wakes whoever waits for an
 * event. Held jobs wait on the same condition variable until open is called. The journal must
 * outlive its jobs, since even their destructors write to it.
 */
#include "kerneltesting.h"

#include <stdexcept>

#include "ZQJobTable.h"
#include "boundedwait.h"

namespace servertest {

void JobJournal::record(const std::string& job, const std::string& event) {
    {
        std::lock_guard lock(mutex_);
        events_[job].push_back(event);
    }
    changed_.notify_all();
}

std::vector<std::string> JobJournal::of(const std::string& job) {
    std::lock_guard lock(mutex_);
    // Asking for an unknown job adds an empty entry and returns an empty list.
    return events_[job];
}

std::size_t JobJournal::count(const std::string& event) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [job, events] : events_)
        for (const std::string& e : events) n += e == event;
    return n;
}

bool JobJournal::waitFor(const std::string& job, const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, zqtest::kWaitBound, [&] {
        for (const std::string& e : events_[job])
            if (e == event) return true;
        return false;
    });
}

void JobJournal::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

void JobJournal::waitAtGate() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, zqtest::kWaitBound, [&] { return open_; }))
        zqtest::failStuck("the gate of the test's jobs was never opened");
}

KernelTestJob::KernelTestJob(const ZQAddress& address, const ZQSTRING& name, int edition, ZQRequest* reply,
                             KernelJobSpec spec, JobJournal& journal)
    : ZQabsJob(address, name, edition, reply), spec_(std::move(spec)), journal_(journal) {
    record("made");
}

KernelTestJob::~KernelTestJob() { record("gone"); }

ZQRC KernelTestJob::Validate() {
    // Recorded before the throw, so a validation that throws still shows in the journal.
    record("validated");
    if (spec_.validationThrows) throw std::runtime_error("validation");
    return ZQRC(spec_.validation);
}

ZQRC KernelTestJob::Execute() {
    // A job both held and set to throw waits at the gate first, then throws. It is then still in
    // the job table, with neither "ran" nor "answered" recorded; HandleAbnormalEndOfJob removes
    // it.
    if (spec_.held) journal_.waitAtGate();
    if (spec_.runThrows) throw std::runtime_error("run");
    (void)ZQJobTable::Instance()->RemoveJob(this);
    // The job has left the table by now, so a test that waits for "answered" no longer finds this
    // run's entry there.
    record("ran");
    record("answered");
    ZQRC rc;
    rc.SetWarning(1);
    return rc;
}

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

// Registering the new maker returns the previous one, which the destructor puts back. Scopes
// nested on one row therefore unwind correctly in reverse order.
ScopedJobMaker::ScopedJobMaker(JobRow row, JobMaker maker) : row_(row), before_(registerJobMaker(row, std::move(maker))) {}

ScopedJobMaker::~ScopedJobMaker() { (void)registerJobMaker(row_, std::move(before_)); }

namespace {

class NeverStartingThread : public ZQabsThread {
public:
    using ZQabsThread::ZQabsThread;
    // The routine is never called; the caller sees only the code 9006.
    ZQRC StartThread() override { return ZQRC(9006); }
};

}  // namespace

ZQabsThread* ThreadlessFactory::CreateThread(ZQThreadRoutine routine, void* argument) const {
    if (throws_) throw std::runtime_error("no thread");
    return new NeverStartingThread(routine, argument);
}

}  // namespace servertest
