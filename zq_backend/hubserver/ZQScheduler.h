// ZQScheduler: the editions in status 1 (scheduled), as copies kept in a
// list sorted by schedule time, earliest first; among equal times the one
// scheduled later comes first. The kernel owns one; ZQBusinessEdition's
// ChangeStatus puts an edition in (through ZQKernel::Schedule) when it
// enters status 1 and takes it out when it leaves it. A copy keeps the
// fields the edition had when it was scheduled: its status field may still
// hold the status before 1.
//
// The list is read and changed only under its lock (listMutex, recursive).
// Lock order: the scheduler's list, then the client list, then the
// metadata lock; nothing here takes another lock while holding the list's.
// Schedule signals wakeEvent when a copy becomes the first, for the thread
// that starts the due editions.
#pragma once

#include <memory>

#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQabsEventSemaphore.h"
#include "ZQabsMutexSemaphore.h"

class ZQScheduler {
public:
    ZQScheduler();
    virtual ~ZQScheduler();
    ZQScheduler(const ZQScheduler&) = delete;
    ZQScheduler& operator=(const ZQScheduler&) = delete;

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

private:
    // Takes and gives back the list's lock, reporting a failure under the
    // caller's name.
    ZQRC lock(const char* method) const;
    ZQRC unlock(const char* method) const;

    ZQLIST<ZQBusinessEdition> scheduledEditions;
    std::unique_ptr<ZQabsEventSemaphore> wakeEvent;
    std::unique_ptr<ZQabsMutexSemaphore> listMutex;
};
