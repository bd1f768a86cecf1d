// ZQKernel: the server's process-wide kernel, made on first use. It holds
// its own address, which the server's requests to itself go to (the
// scheduler's populate requests, cascades, the service stop), the scheduler
// of the editions in status 1, reached through Schedule and Unschedule and
// started and stopped through GetScheduler, and its run state. The address
// is set at start-up, before the kernel starts any thread of its own, and
// only read afterwards.
//
// Its run (Go, kernelrun.cpp): the start-up (Initialize), which waits for
// the logger, finds the kernel's address, opens the main queue on its port
// and starts the agent pool and the scheduler; the message loop
// (ProcessMessages, HandleMessage, kernelloop.cpp), which takes one kernel
// request at a time and dispatches it by its command code under the kernel
// mutex, each request that needs the control database refused (7239) while
// its connection is lost and being made again (ControlLink); and the end
// (Shutdown, Terminate, kernelshutdown.cpp), after which
// no request is left unanswered that wanted a reply.
//
// Its operations beside the message loop: a job command becomes a job
// (CreateJob), which is validated, registered and run on a thread of its own
// (StartJob) and destroyed there when it ends (CompleteJob); the editions
// that an earlier run left running are restarted or closed at start-up
// (RestartJobs, CleanUpOldJobs); a client's log-on (AuthenticateUser) and
// the configuration commands (FetchConfigParms, UpdateConfigParms). Each
// runs on the kernel's thread, one request at a time, except CompleteJob,
// which runs on the job's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ControlLink.h"
#include "ZQAddress.h"
#include "ZQBusinessEdition.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "ZQRequest.h"
#include "ZQScheduler.h"
#include "ZQabsJob.h"
#include "ZQabsMutexSemaphore.h"

struct ProvenSender;

class ZQKernel {
public:
    // The kernel, made on the first call (from any thread).
    static ZQKernel* Instance();
    // For tests only: the kernel goes (its scheduler's thread ended first),
    // and the next Instance makes a new one, as in a new process. Call it
    // while no other thread uses the kernel.
    static void resetForTests();

    ZQKernel(const ZQKernel&) = delete;
    ZQKernel& operator=(const ZQKernel&) = delete;
    ~ZQKernel();

    // --- the run (kernelrun.cpp) ---------------------------------------------------
    // The listen backlog of the main queue.
    static constexpr unsigned kMainQueueBacklog = 1000;

    // The whole life of the kernel: Initialize, the restart (automatic
    // schedule mode) or clean-up of the editions left running, the message
    // loop, and always Terminate. The result of the last of the first three
    // that ran. logStream: whether standard output is the server's log file
    // (the service form), which the loop keeps to ZQS_SERVER_LOG_MAX.
    ZQRC Go(bool logStream, const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
            const ZQSTRING& password);
    // The start-up: waits for the logger (7100 after the tries of
    // kernelsettings.h), finds the address (ResolveKernelAddress), sets the
    // trace levels, opens the main queue on the kernel's port (7154),
    // prepares the agent pool (7227), reads INITSCHEDULEMODE (7101; only
    // "AUTOMATIC" exactly is automatic) and starts the scheduler (7450).
    ZQRC Initialize(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                    const ZQSTRING& password);
    // The kernel trace level the program found (configuration or command
    // line); Initialize takes RTK's TRACELVL when it is 0.
    void SetTraceLevel(int level) { programTraceLevel = level; }
    int GetTraceLevel() const { return programTraceLevel; }
    // Whether the configured initial schedule mode is automatic.
    bool AutomaticScheduling() const { return automaticScheduling; }

    // --- the message loop (kernelloop.cpp) -----------------------------------------
    // Receives and handles requests while the kernel runs (runState 1); the
    // result of the last receive. A failed receive is reported (7181) and
    // the loop goes on. With a log stream, the log file starts again empty
    // once it has grown past $ZQS_SERVER_LOG_MAX bytes.
    ZQRC ProcessMessages(bool logStream);
    // Whether that loop takes requests: the start's restart or clean-up of
    // the editions is over. Tests that share the process's control
    // connection with the kernel wait for it before they use it.
    bool IsReceiving() const { return receiving.load(); }
    // Handles one request from sender (the dotted address it came from)
    // under the kernel mutex, and answers it at sender when it wants a
    // reply; see kernelloop.cpp for the command table. The reads left open
    // on the control connection are ended first, so that the request reads
    // what was committed up to now. A mutex that cannot be taken is reported
    // (7400) and, when a reply is wanted, answered.
    ZQRC HandleMessage(ZQKernelMessage& request, const ZQSTRING& sender);

    // --- the end (kernelshutdown.cpp) ------------------------------------------------
    // Stops the scheduler (7451) and ends the loop after the current request.
    ZQRC Shutdown();
    // Shuts the agents down (7228), closes the main queue (7156) after
    // answering with 7314 every request still arriving or queued that wants
    // a reply, sends the stop event 12002 and answers the kept shutdown
    // request. Each step runs whatever the one before gave.
    ZQRC Terminate();
    // The kept shutdown request, from the loop.
    bool HasShutdownRequest() const { return shutdownRequest != nullptr; }
    // Whether Terminate has run: the kernel has ended (after a shutdown, or
    // a failed start-up) and listens no more.
    bool HasEnded() const { return ended.load(); }

    // The main queue: the kernel's port while it runs.
    ZQMessageQ& GetMainQueue() { return mainQueue; }
    // For tests only: the mutex that HandleMessage takes.
    void ReplaceMutexForTests(std::unique_ptr<ZQabsMutexSemaphore> mutex) { kernelMutex = std::move(mutex); }

    // Finds the kernel's own address: the port of the services entry that
    // the configuration row KERNELSERVICENAME (component RTK) names, the
    // local host's canonical name and its first address as dotted text,
    // then checks the configured host (VerifyHost). Reported failures:
    // 7150 (no local host name), 7101 (no KERNELSERVICENAME), 7152 (not in
    // the services file); a host without an address is warning 7206, and
    // the address text stays empty.
    ZQRC ResolveKernelAddress();
    // Compares the configuration row KERNELHOSTNAME with the host name (case
    // counts). Another name is warning 7106, and the row is set to the host
    // name in memory (7104 on failure) and stored (7105); the result is
    // that of the correction. 7101 when the row is missing.
    ZQRC VerifyHost(const ZQSTRING& hostName);
    // A copy under the address's lock: the service's stop may ask for it
    // from the control thread while the kernel's start still sets it.
    ZQAddress GetKernelAddress() const {
        std::lock_guard lock(addressMutex);
        return kernelAddress;
    }
    // The host at which the programs that the kernel starts reach it (an
    // agent's replies, the replication step handler): where this process
    // listens (listenaddress.h), or its own address when that is every
    // interface.
    ZQSTRING ReachableHost() const;

    // The scheduler's Schedule and Unschedule, with their results.
    ZQRC Schedule(const ZQBusinessEdition& edition);
    ZQRC Unschedule(const ZQBusinessEdition& edition);

    // The scheduler itself, for those that drive it.
    ZQScheduler& GetScheduler() { return scheduler; }

    // 0 starting, 1 running, 2 shutting down: written by the kernel's
    // thread, read by the job threads.
    static constexpr int kShuttingDown = 2;
    int GetRunState() const { return runState.load(); }
    void SetRunState(int state) { runState.store(state); }

    // --- jobs --------------------------------------------------------------------
    // The job of a job command (kerneljobs.cpp), built by its row of the
    // maker table (jobmakers.h) from the kernel's address for jobs, the
    // request's fields and, when the request wants a reply, a reply channel
    // to sender (the address the request came from), which the job owns.
    // Null when the command has no job, when ZQS_MAX_JOBS jobs run already,
    // or when a request of an external trigger is refused; only that path
    // writes rc (its checks and their reports, externaltrigger.cpp).
    std::unique_ptr<ZQabsJob> CreateJob(const ZQAddress& address, const ZQKernelMessage& request,
                                        const ZQSTRING& sender, ZQRC& rc);
    // Validates the job and starts it on a thread of its own (jobstart.cpp).
    // Success: the thread owns the job (job is empty now). Otherwise the
    // caller keeps it, destroys it and answers the requester with the
    // result: the job's refusal (a populate or replace of a step that waits
    // out a conflict, 7313, starts unregistered with its conflict-wait
    // flag), the job table's 7400, or 7252 for a thread that cannot start or
    // a validation or start that ended on an exception.
    ZQRC StartJob(std::unique_ptr<ZQabsJob>& job);
    // Destroys the ended job on its thread; when the kernel shuts down and
    // no job is left in the table, sends TERMINATE_KERNEL_JOB to the
    // kernel's own port (7168, 7177). The result carries the warning flag.
    ZQRC CompleteJob(ZQabsJob* job, int warning);
    // The jobs started and not yet completed.
    unsigned RunningJobs() const { return runningJobs.load(); }

    // --- editions left running (editionrestart.cpp) ------------------------------
    // Automatic schedule mode: restarts the populations and purges that an
    // earlier run left running, closes the cancels (9 to 11).
    ZQRC RestartJobs();
    // Manual schedule mode: closes them all with status 11.
    ZQRC CleanUpOldJobs();

    // --- client commands -----------------------------------------------------------
    // A client's log-on from sender (kernellogon.cpp): the user id and
    // password of the request checked against the warehouse users, with the
    // lock-out (logoncheck.h); accepted, the request carries the server's
    // control-database connection data. Refused: 7035 whatever failed, the
    // password taken out of the request; 7101 leaves it as it came.
    ZQRC AuthenticateUser(ZQKernelMessage& request, const ZQSTRING& sender);
    // The configuration held in memory as the request's list; the row
    // "password" of QMD with an empty text (kernelconfig.cpp).
    ZQRC FetchConfigParms(ZQKernelMessage& request);
    // The request's rows set in memory and stored, in list order up to the
    // first failure; a row that a client may not change (clientMayChange of
    // configurationrows.h: one that names a program, a command line, a
    // library, a folder, a file, a host, a service or a data source, and the
    // server's own connection rows) is refused (7047).
    ZQRC UpdateConfigParms(const ZQKernelMessage& request);
    // Whether a request from sender (dotted address) may run (kernelproof.h):
    // one that needs a proof runs only from an allowed peer (AcceptPeer),
    // with a valid proof (7035) and the right the command needs (7207); who
    // proved it in who. The request's password is wiped whatever the outcome.
    ZQRC AcceptRequest(ZQKernelMessage& request, const ZQSTRING& sender, ProvenSender& who);
    // Whether sender (dotted address) is a peer of the allow-list
    // (peerallowlist.h) for requests that start, cancel, promote, demote,
    // purge or change anything; a refusal is 7208, reported with the sender
    // and the command code alone.
    ZQRC AcceptPeer(const ZQKernelMessage& request, const ZQSTRING& sender);

    // Runs the replication step handler for the step in direction "1"
    // (promotion to test) or "0" (demotion to development) and waits for its
    // end (replstephandler.cpp); the result's code is its exit status. 7152
    // when KERNELSERVICENAME is missing: nothing is launched.
    ZQRC RunReplStepHandeler(const ZQAddress& address, const ZQSTRING& stepName, const ZQSTRING& direction);

private:
    ZQKernel();

    // The proof of a warehouse user and the user's right (kernelproof.cpp).
    ZQRC ProveUser(ZQKernelMessage& request, const ZQSTRING& sender, ProvenSender& who);
    // The handling of one command under the kernel mutex (kernelloop.cpp).
    ZQRC Dispatch(ZQKernelMessage& request, const ZQSTRING& sender);
    ZQRC HandleJobCommand(const ZQKernelMessage& request, const ZQSTRING& sender, const ProvenSender& who);
    ZQRC CancelJob(const ZQKernelMessage& request);
    ZQRC ToggleScheduleMode(const ZQKernelMessage& request);
    // The logger wait of Initialize.
    ZQRC AwaitLogger(const ZQSTRING& database, const ZQSTRING& userId);
    void SetTraceLevels();
    // Answers with 7314 what reaches or waits on the main queue during the
    // end, until the queue has been quiet for quietMs (at most boundMs).
    void RefuseWhileEnding(unsigned quietMs, unsigned boundMs);

    // The external-trigger path of CreateJob (externaltrigger.cpp).
    std::unique_ptr<ZQabsJob> CreateTriggeredJob(const ZQAddress& address, const ZQKernelMessage& request,
                                                 ZQRequest* reply, ZQRC& rc);
    // Promotion (7) or demotion (8) of a step that an external trigger asks for.
    std::unique_ptr<ZQabsJob> CreateStatusChangeJob(const ZQAddress& address, const ZQKernelMessage& request,
                                                    BusinessView& step, ZQRequest* reply, ZQRC& rc);
    // Starts the thread of a validated job; see StartJob.
    ZQRC StartJobOnThread(std::unique_ptr<ZQabsJob>& job, bool registered);
    // The restart of one edition left running.
    void RestartEdition(const ZQBusinessEdition& edition, ZQRC& result);
    void CleanUpEdition(ZQBusinessEdition edition);

    // Written once by the start (under addressMutex); the kernel's own
    // thread and the threads it starts read it directly.
    ZQAddress kernelAddress;
    mutable std::mutex addressMutex;
    ZQMessageQ mainQueue;
    std::unique_ptr<ZQRequest> shutdownRequest;
    std::unique_ptr<ZQabsMutexSemaphore> kernelMutex;
    ZQScheduler scheduler;
    // Its connection to the control database, asked before each request
    // that needs it (a lost one is made again; ControlLink.h).
    ControlLink controlLink;
    bool automaticScheduling = false;
    bool queueOpen = false;
    int programTraceLevel = 0;
    std::atomic<int> runState{0};
    std::atomic<bool> receiving{false};
    std::atomic<unsigned> runningJobs{0};
    std::atomic<bool> ended{false};
};

// Answers the request at sender with result when it wants a reply.
void answerRequest(const ZQKernelMessage& request, const ZQSTRING& sender, ZQRC result);

// The routine of a job's thread: runs the job and completes it; its exit
// code is the job's result code (7252 for a job that ended on an exception,
// and without job).
std::uint32_t StartJobThread(void* job);
