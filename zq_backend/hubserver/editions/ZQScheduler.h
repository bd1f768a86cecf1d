// ZQScheduler: the editions in status 1 (scheduled), as copies kept in a
// list sorted by schedule time, earliest first; among equal times the one
// scheduled later comes first. The kernel owns one; ZQBusinessEdition's
// ChangeStatus puts an edition in (through ZQKernel::Schedule) when it
// enters status 1 and takes it out when it leaves it. A copy keeps the
// fields the edition had when it was scheduled: its status field may still
// hold the status before 1.
//
// Its thread (StartScheduleThread) sleeps until the first edition falls
// due, takes it out of the list and sends a populate request for it to the
// kernel's own port, without waiting for a reply: the kernel handles it as a
// client's request. Start reloads the list from the edition table and
// starts the thread; the thread always runs once started, and the initial
// mode decides only its first pass: automatic (1) starts the editions whose
// time has passed, otherwise (0) they are completed as failed (status 5)
// and reported (7068).
//
// The list is read and changed only under its lock (listMutex, recursive:
// completing an overdue edition on the thread takes it again). The thread
// holds it except while it waits, and waits for a change count under it:
// a new first edition and a Stop bump the count, so neither is lost between
// computing the wait and waiting. Waits run on the runtime's clock.
// Lock order: the list, then the client list, then the control database
// and the metadata lock; the thread never waits for a job while it holds
// the list, and a job's Unschedule waits at most for one send.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "RuntimeClock.h"
#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQabsMutexSemaphore.h"

class ZQScheduler {
public:
    // The longest wait, in milliseconds: the thread wakes at least once a day.
    static constexpr int kDayMillis = 86400000;

    ZQScheduler();
    // Stops the thread and waits for it to end.
    virtual ~ZQScheduler();
    ZQScheduler(const ZQScheduler&) = delete;
    ZQScheduler& operator=(const ZQScheduler&) = delete;

    // Stores the initial mode (1 automatic); while the thread runs nothing
    // else. Otherwise waits for a thread that is still finishing, reloads
    // the list (GetScheduledEditions; 7063, no thread) and starts the
    // thread (7454 when it cannot). Both failures are reported.
    ZQRC Start(int initialMode);
    // Asks the thread to end after its current iteration; always 0. A due
    // edition that it finds then is still started.
    ZQRC Stop();

    // Inserts a copy before the first listed edition whose time is not
    // earlier; wakes the thread when the copy is the first. 7400 when the
    // list's lock cannot be taken (nothing inserted), 7401 when it cannot
    // be given back; each reported.
    ZQRC Schedule(const ZQBusinessEdition& edition);
    // Removes the first copy of the same edition number; none is no change.
    // 7400 and 7401 as Schedule.
    ZQRC Unschedule(const ZQBusinessEdition& edition);

    // A copy of the list as it stands, in its order (empty when the lock
    // cannot be taken).
    ZQLIST<ZQBusinessEdition> Scheduled() const;
    // Whether Start has started a thread that Stop has not asked to end.
    bool Running() const { return isRunning != 0; }
    // The scheduler threads that have not ended yet (0 or 1).
    int LiveThreads() const;

private:
    friend std::uint32_t StartScheduleThread(void* scheduler);

    // The lock of the list, as a condition wait takes it.
    class ListLock {
    public:
        explicit ListLock(ZQabsMutexSemaphore& mutex) : mutex_(mutex) {}
        void lock() { (void)mutex_.Acquire(); }
        void unlock() { (void)mutex_.Release(); }

    private:
        ZQabsMutexSemaphore& mutex_;
    };

    // The thread's loop (list locked, as the four below need it).
    void ProcessSchedules();
    // The wait until the first edition falls due, 0 to kDayMillis.
    int CalculateTimeToWait();
    // When a wait of that many milliseconds from now ends: at the first
    // edition's instant at the latest.
    RuntimeClock::TimePoint waitEnd(int wait) const;
    // The first pass in manual mode: editions whose time has passed are
    // completed as failed and reported. Returns the next wait.
    int HandleOverDueEditions();
    // Takes the first edition out and sends its populate request.
    ZQRC PopulateEdition();
    // Clears the list and loads the scheduled editions of the table.
    ZQRC reload();
    // The thread has left its loop: the scheduler is idle again.
    void threadEnded();

    // Takes and gives back the list's lock, reporting a failure under the
    // caller's name.
    ZQRC lock(const char* method) const;
    ZQRC unlock(const char* method) const;
    // Between two starts: a thread waiting for the list gets it before the
    // next send, so that a job's Unschedule waits for at most one send.
    void letWaitersIn(std::unique_lock<ListLock>& held);

    ZQLIST<ZQBusinessEdition> scheduledEditions;
    std::atomic<int> isRunning{0};
    std::atomic<int> overdueHandled{0};
    std::condition_variable_any wakeEvent;
    std::unique_ptr<ZQabsMutexSemaphore> listMutex;
    std::uint64_t changes = 0;  // under listMutex: a new first edition, a Stop
    mutable std::atomic<int> lockWaiters{0};          // threads waiting in lock()
    mutable std::atomic<std::uint64_t> lockPasses{0};  // locks taken through lock()

    // Start, Stop and the thread's end, in turn.
    mutable std::mutex lifeMutex;
    std::condition_variable lifeChanged;
    int liveThreads = 0;  // under lifeMutex
};

// The scheduler thread's routine: ProcessSchedules of the scheduler given;
// an exception ends it with 7454, reported.
std::uint32_t StartScheduleThread(void* scheduler);
