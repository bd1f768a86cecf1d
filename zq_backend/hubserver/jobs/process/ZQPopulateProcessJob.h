// ZQPopulateProcessJob: runs one whole warehouse process (kernel command 45
// POPULATE_PROCESS, sent by clients, by the scheduler when a process edition
// falls due, and by a finished process for those that cascade from it). It
// runs no step itself: it enters every root step of the process in the
// process table (ZQProcessManager) and sends a POPULATE_BV request for it to
// the kernel's own port; the step jobs record each step's end in that table
// and set the process's completion event, on which the job waits until the
// table reports every step ended. Then it completes the run: the process
// edition ends with 4 or 5, the processes cascaded for that outcome start,
// the process leaves the process table and its notification steps run.
//
// Validate, on the kernel's thread:
//   the process by name (7002); its schedules activated (7329); a new
//   process edition (bvType 6, stepgrouptype 17, editionprocess 0) for
//   edition 0 (7050), else the requested one (7059); no other edition of the
//   process in progress (isProcessConflict: 7903, 7905) and no other
//   populate-process job of the process registered (7903). A conflict ends
//   the job's own edition with status 5.
// The second check closes a gap of the edition check alone: both Validates
// of two requests sent together run before either Run puts its edition in
// progress, and the two runs would then share the process's named event
// and its process-table entries.
//
// Run (the job's thread): the cascade list read (ExploreCascadeTree); the
// earlier process editions this run replaces; the edition read and put in
// progress; each root step in production entered and started
// (PopulateRootStep: 7165, 7172; one whose request fails leaves the table
// again); the wait and the completion (ProcessPopulateProcess). A process
// without a root step completes at once as successful; a root-step list
// that fails is 7083 and completes it as failed; a run in which no root step
// could be entered completes at once, as failed when a request could not be
// sent, since nothing would ever set the event. A failed wait, and a process
// that ended with a failed step, are 7070 (token 1 "5") to the requester; a
// server shutdown ends the wait and the run with 7500, completed as a
// cancelled run. The replaced editions are deleted after a successful run.
//
// The completion (processcompletion.cpp): HandleCompletion ends the edition
// (4 for result 0, else 5), starts the cascades of the outcome (kind 1 after
// success, kind 3 after a failure, none for 7500), removes the process from
// the process table and runs the notification steps (success or failure
// ones, and the unconditional ones in every case) through
// PopulateNotification, whose request carries process-step edition 0.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Process.h"
#include "ZQCascade.h"
#include "ZQLIST.h"
#include "ZQabsEventSemaphore.h"
#include "ZQabsJob.h"
#include "ZQabsMutexSemaphore.h"

class ZQPopulateProcessJob : public ZQabsJob {
public:
    // The fields of the maker's row (jobmakers.h): the row limit, parent id
    // and parent edition of a cascade's request are not used by a process run.
    ZQPopulateProcessJob(const ZQAddress& address, const ZQSTRING& processName, int editionNumber,
                         std::int32_t rowLimit, const ZQSTRING& parentId, std::int32_t parentEdition,
                         ZQRequest* request);
    ~ZQPopulateProcessJob() override;

    ZQRC Validate() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;

    // Waits until the process has ended (or the job lock failed, or the
    // server shuts down) and completes it; the lock's failure (7400, 7401),
    // else 7070 for a process that ended with a failed step, 7500 when the
    // server shut down, else success.
    ZQRC ProcessPopulateProcess(ZQBusinessEdition edition);
    // Sends the POPULATE_BV request of one root step (7165, 7172).
    ZQRC PopulateRootStep(const ZQSTRING& stepName);
    // Appends the processes that cascade from this one (kind 1 on success,
    // kind 3 on failure); the entries read before a failure (7081, 7082) stay.
    ZQRC ExploreCascadeTree();
    // Ends the run with the process result; always success.
    ZQRC HandleCompletion(ZQBusinessEdition edition, ZQRC processResult);
    // Sends the POPULATE_BV request of one notification step (7165, 7172).
    ZQRC PopulateNotification(const ZQSTRING& stepName);

    const ZQLIST<ZQCascade>& getCascades() const { return cascades; }
    const Process* getProcess() const { return process.get(); }

protected:
    ZQRC Run() override;

private:
    // The request of a root or notification step: command 1, edition 0, an
    // empty parent id, the process edition as parent edition, no reply.
    ZQRC sendStepRequest(const char* method, const ZQSTRING& stepName, int processStepEdition);
    // Enters and starts the root steps; how many were entered, and in
    // sendFailure the last failed request's code.
    int startRootSteps(const std::vector<std::pair<ZQSTRING, int>>& roots, ZQRC& sendFailure);
    // A conflict found by Validate: the job's edition ends with 5.
    ZQRC refuse(const ZQRC& conflict);
    // Whether the server shuts down, so that the wait must end.
    static bool serverEnding();

    // Shared with the process table's entries and the step ends that set it.
    std::shared_ptr<ZQabsEventSemaphore> completionEvent;
    std::unique_ptr<ZQabsMutexSemaphore> jobLock;
    ZQSTRING processKey;
    std::unique_ptr<Process> process;
    ZQLIST<ZQCascade> cascades;
};
