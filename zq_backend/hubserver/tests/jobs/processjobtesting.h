// Test support of the process-run tests: the node tests' database with a
// recording kernel at the kernel's address, processes with their steps,
// step cascades, process cascades and notification steps, and the
// populate-process job made from a request as the kernel makes it, its
// reply to a queue of the test. The step jobs of a run are played by the
// test: it records a step's end in the process table and sets the event.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <atomic>
#include <functional>
#include <thread>

#include "KernelClient.h"
#include "ZQabsFactory.h"
#include "failingmutex.h"
#include "ZQPopulateProcessJob.h"
#include "dependencytesting.h"

namespace proctest {

// A factory for one process run: the job's completion event (the event
// named after the process) calls onReset before each clearing while it is
// set, and the job's lock (the unnamed mutex that the same thread makes right
// after that event) is a ScriptedMutex with the failures asked for. Every
// other object is the platform's. Install it with zqtest::ReplacedFactory
// before the job is made; it must outlive the job.
class ProcessRunFactory : public ZQabsFactory {
public:
    explicit ProcessRunFactory(const char* process);

    ZQabsProcess* CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder, const ZQSTRING& arguments,
                                 int newConsole) const override;
    ZQabsThread* CreateThread(ZQThreadRoutine routine, void* argument) const override;
    ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING& name) const override;
    ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const override;
    ZQabsThreadControl* CreateThreadControl() const override;

    // Set before the job is made.
    bool failAcquire = false;
    bool failRelease = false;
    std::function<void()> onReset;

private:
    ZQabsFactory* platform_;
    ZQSTRING process_;
    // The thread that made the process's event and has not yet made the lock.
    mutable std::atomic<std::thread::id> eventMaker_{};
};

class ProcessRunDatabase : public nodetest::NodeDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored process, its schedules activated or not (kept by the fixture).
    Process& runProcess(const char* name, bool activated = true);
    // A stored step of the process in the status ("Production", "Test", ...).
    BusinessView& member(const char* name, Process& process, const char* status = "Production");
    // The step's success cascade to the other step.
    void cascade(const BusinessView& from, const BusinessView& to);
    // The process's cascade rows to the other process.
    void cascade(Process& from, Process& to, bool onSuccess, bool onFailure);
    // A notification step (its program of program type 6) that the process
    // links to on success, on failure, or both.
    BusinessView& notification(const char* name, Process& process, bool onSuccess, bool onFailure);

    // The POPULATE_PROCESS request for the process and edition, answered to
    // the test's queue.
    ZQKernelMessage request(const char* process, int edition = 0);
    // The request's job as the kernel's maker table makes it, with its reply channel.
    std::unique_ptr<ZQPopulateProcessJob> job(const char* process, int edition = 0);
    // Makes the job and starts it as the kernel does: the validation's result.
    ZQRC start(const char* process, int edition = 0);
    // The answer's code within the bound; -1 when none came.
    int answerCode(unsigned millis = 60000);
    // Whether every job has ended within the bound.
    static bool jobsEnded();

    // What a step job does at its end: the status (1 success, 2 failure) in
    // the process table, then the process's event.
    static void endStep(const char* process, const char* step, int status);
    // The requests of the command for the names, once `count` of them arrived.
    std::vector<KernelPort::Request> requestsOf(int command, std::size_t count);
    // The process editions of the process (bvType 6, stepgrouptype 17).
    long long processEditions(const char* process);
    // The highest of them; 0 for none.
    int newestEdition(const char* process);
    // A column of the edition row.
    long long editionColumn(int edition, const char* column);
    // Whether the process table still holds an entry of the process.
    static bool inProcessTable(const char* process);

    std::unique_ptr<KernelClient> requester;

private:
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<std::unique_ptr<BusinessView>> notifications_;
    std::string notificationProgram_;
    // The kernel's port, which the requests name (the recording kernel may be gone).
    unsigned kernelPort_ = 0;
};

}  // namespace proctest
