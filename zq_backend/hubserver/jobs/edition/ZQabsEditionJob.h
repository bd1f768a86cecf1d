// ZQabsEditionJob: what the populate and replace edition jobs share. Each
// populates one existing edition of a step with the list that fits the step
// (its subclass chooses), on an agent that it alone takes, and tidies the
// editions that the step no longer keeps.
//
// Run, on the job's thread:
//   1. the run type (below);
//   2. the editions the step no longer keeps (GetEditionsToBeDeleted);
//   3. the list, given those editions unless the run type keeps them out of
//      it (populate: 2 to 5; replace: 3), then built (7253);
//   4. the editions given are marked as being purged (status 10, their
//      status saved); should one fail, those marked already get their status
//      back and the run ends;
//   5. an agent for the site that the build chose, the list executed on the
//      job's queue (7255), the agent released on every path once it was taken;
//   6. after success every collected edition is deleted, after a failure
//      every marked one gets its saved status back (CleanUpEditionTable).
// No edition is ever left in status 10 by a failed run: the next automatic
// start of the server would purge it, deleting completed data.
//
// The run type: 3 for a step of type 3; else the step's kernel step type
// when it creates its target table; else 0 for a step of type 2 that keeps
// a maximum of editions above 0; else the step type.
//
// Cancel runs on the kernel's thread while the job runs on its own: it puts
// a CANCEL_BE kernel message on the job's own queue, where the agent command
// that waits takes it and cancels itself (the list then ends with 7500), and
// puts the job's edition in status 9. A second Cancel is 7502. The cancelled
// flag is atomic, as another thread writes it. A cancelled run that fails
// ends with 7500 (its failure the secondary code), whatever the agent
// answered for the cancel it carried out (success, its own cancel code, or
// its end): the same end through the bare job and the tree, and never a
// transient failure that a tree would retry. A cancel that comes after the
// last command leaves a run that succeeded successful.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ZQabsBVCommandList.h"
#include "ZQabsJob.h"
#include "editionjoblists.h"
#include "jobconflicts.h"

class ZQabsEditionJob : public ZQabsJob {
public:
    ZQRC Cancel() override;
    ZQRC CheckConflict(ZQabsJob& running) override;
    ZQabsEditionJob& AssignmentOperator(const ZQabsJob& other) override;

    // The run type of the job's step (read by Validate).
    int RunType();
    bool isCancelled() const { return cancelled.load() != 0; }

    // The list for the editions to delete; none, with the failure reported
    // (the program of the step or its type cannot be read: 7025, 7040; a
    // list that this build does not have: 7253).
    virtual std::unique_ptr<ZQabsBVCommandList> GetCommandListType(const EditionList& editions, ZQRC& rc) = 0;

protected:
    using ZQabsJob::ZQabsJob;

    ZQRC Run() override;

    // The class name of the reports ("ZQPopulateBEJob").
    virtual const char* className() const = 0;
    virtual EditionConflictRule conflictRule() const = 0;
    // Whether the list is given no edition and none is marked.
    virtual bool keepsEditionsOutOfList(int runType) const = 0;
    // Called when the editions to delete cannot be read (reported already).
    virtual void collectFailed(ZQRC& /*rc*/) {}

    // "Class::operation"
    std::string method(const char* operation) const { return std::string(className()) + "::" + operation; }
    // The program of the step and its type, read under the metadata lock:
    // success with none when the step has no program; 7025 or 7040 reported.
    ZQRC programTypeOf(std::optional<int>& type, const char* operation);
    // A list that the build does not have: 7253, with the class named in the comment.
    std::unique_ptr<ZQabsBVCommandList> listOrReport(std::string_view className, const EditionListValues& values,
                                                     ZQRC& rc, const char* operation);

    std::atomic<int> cancelled{0};

private:
    // The rows and bytes the list's data command moved (its agent's reply):
    // into the edition, and into the reply to the request when one waits.
    void keepMoved(const ZQabsBVCommandList& list);
};
