// ZQJobTable: the process-wide list of running jobs, in the order they were
// added. A new job is checked against the running ones before it starts, it
// is added when it starts and removed when it ends; the kernel's cancel and
// the row-count job find running jobs in it, and a kernel that shuts down
// counts them. The table never owns a job: a job leaves the table before it
// is destroyed.
//
// Every access holds the named mutex "ZQJobTableMutex" (a recursive mutex
// from ZQabsFactory, made with the table). One that cannot be taken is
// reported as 7400, one that cannot be given back as 7401 (logRunTimeError,
// token 1 the mutex's name, the failure's code as secondary code); the
// operation then does what each says below.
//
// A job's CheckConflict, and the action that FindJob runs, run with the
// mutex held, so that no job leaves the table (and is destroyed) while they
// use it. Lock order: this mutex before the metadata lock and the control
// connection (a conflict check reports, a cancel writes its edition). An
// action may remove its job from the table (the mutex is recursive); it must
// not wait for another thread that uses the table.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsJob.h"
#include "ZQabsMutexSemaphore.h"

class ZQJobTable {
public:
    // The table, made on the first call with its mutex from the factory of
    // the moment. Takes the mutex once and gives it back, so that it waits
    // while another thread holds the table; a failure there is reported and
    // the table returned all the same.
    static ZQJobTable* Instance();
    // For tests only: the table goes, and the next Instance makes a new one
    // (with a new mutex), as in a new process. No other thread may use it.
    static void resetForTests();

    ZQJobTable(const ZQJobTable&) = delete;
    ZQJobTable& operator=(const ZQJobTable&) = delete;

    // Appends the job. 7400 (reported with the job's step and edition): the
    // job is not added and the failure returned. 7401 is reported, and the
    // result is success: the job is in the table and runs as registered.
    ZQRC AddJob(ZQabsJob* job);
    // Removes the entry that holds this very job object; nothing when there
    // is none. 7400: nothing is removed, the failure returned.
    ZQRC RemoveJob(ZQabsJob* job);
    // The new job's CheckConflict with each running job in table order; the
    // first conflict, or success. 7400: no check runs, the failure returned.
    ZQRC CheckConflicts(ZQabsJob* newJob);
    // Runs action on the first running job of that kind whose step name
    // equals stepName (exactly, case counts) and whose edition number is
    // editionNumber, with the mutex held. True when a job was found (and
    // action ran); false when none was or the mutex could not be taken.
    bool FindJob(int kind, const ZQSTRING& stepName, int editionNumber, const std::function<void(ZQabsJob&)>& action);
    // The dispatch keep of the running job whose own queue has the port;
    // null when there is none or the mutex cannot be taken.
    std::shared_ptr<DispatchReads> DispatchReadsOfJobAt(std::uint32_t queuePort);
    // The number of running jobs; 0 when the mutex cannot be taken.
    unsigned GetNumberOfJobs();

private:
    ZQJobTable();
    class Hold;

    std::vector<ZQabsJob*> jobs;
    std::unique_ptr<ZQabsMutexSemaphore> mutex;
};
