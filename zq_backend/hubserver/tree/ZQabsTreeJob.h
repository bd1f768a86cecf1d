// ZQabsTreeJob: the frame of the jobs that run a step together with the
// steps it depends on (the populate and replace tree jobs, kernel commands 1
// and 4). It carries the values that every node of the tree hands on in its
// edition requests: the row limit, the parent id (the object id of the step
// whose cascade started this one), the parent edition and the edition of the
// process step that waits for the tree (0 when no process run waits).
//
// Run: a job that the kernel started unregistered (its validation answered
// 7313) first waits out the conflict: while another job blocks it and the
// edition has retries left it registers itself for the wait (so that a
// cancel finds it), waits one retry delay (Retry) and looks again; then it
// registers for good. Then the tree: one attempt per ProcessTree, repeated
// after a retry delay while the attempt fails with a transient code and
// retries are left. A failed attempt that is retried starts no failure
// cascade: the step's run has not ended. A failed conflict wait completes the edition with 5 and
// releases a waiting process step; a cancelled one (7500) ends the job.
//
// ProcessTree: the tree is built (ExplodeDependencyTree: a node per step,
// shared steps one node, persistent children leaves that are only checked,
// the root's cascade list), its data checked (7257), the root started
// (7258), the kernel's replies pumped into the root until it is completed
// and clean (WaitForCompletion: 7182, 7261, 7262, 7186), then for a
// production step its triggered program run and the steps it triggers
// started (RunConditionalCascade). The tree goes after every attempt. An
// attempt that fails for good before the root's own run ended (a child's
// failure included) releases a waiting process step (a root whose run
// ended has told the process run itself). An attempt
// that is retried tells the process run nothing: its step has not ended, and
// a retry wait that a stop or a failed store ends releases it.
//
// Cancel (on the kernel's thread) cancels only a job that sleeps between
// attempts: the edition takes 6, the job leaves the job table at once, and
// the sleeping thread ends with 7500 when it wakes. Otherwise 7300. The
// edition and the waiting flag are shared by the two threads only under
// retryMutex; the job's thread writes the edition outside the wait only.
//
// A retry waits retry delay minutes on the runtime clock (ZQ_TIME_SCALE and
// the tests' manual clock apply); a stop of the job's thread (the server
// shuts down) ends the wait, and the job with 7500, leaving the edition
// waiting to retry (3) for the restart to settle.
//
// tellProcessRun is the one way a tree job tells a waiting process run that
// its step ended: the process step's edition row names the process, whose
// process-table entry for (source step, this step) takes the status, and
// whose event is posted. Nothing on that path is reported.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ZQabsJob.h"

class DependencyTree;
class TrigFunc;
class ZQAtomicDependencyToBePopulated;
class ZQCompositeDependencyToBePopulated;
class ZQabsDependencyToBePopulated;

class ZQabsTreeJob : public ZQabsJob {
public:
    ZQabsTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, std::int32_t rowLimit,
                 const ZQSTRING& parentId, std::int32_t parentEdition, std::int32_t processStepEdition,
                 ZQRequest* request);
    ~ZQabsTreeJob() override;

    // The job frame's copy, then the four values of the tree frame (never
    // the tree).
    ZQabsTreeJob& AssignmentOperator(const ZQabsJob& other) override;
    ZQRC Cancel() override;

    // Whether a failed attempt (or a conflict) may be waited out: retries
    // left, and a transient code (7169, 7174, 7180, 7190, 7229, 7313,
    // 7902-7907).
    bool isRetryable(const ZQRC& code) const;

    std::int32_t getRowLimit() const { return rowLimit; }
    const ZQSTRING& getParentId() const { return parentId; }
    std::int32_t getParentEdition() const { return parentEdition; }
    std::int32_t getProcessStepEdition() const { return processStepEdition; }

    // The process-table status of a step that ended with a failure.
    static constexpr int kProcessStepFailed = 2;
    // For tests: the real length of a retry delay's minute (a minute by
    // default; 0 or below restores it).
    static void setRetryMinuteForTests(std::int64_t milliseconds);

protected:
    ZQRC Run() override;
    // One attempt at the tree; its result.
    virtual ZQRC ProcessTree();
    // What a failed attempt records of its own edition (nothing here); it
    // runs before a waiting process run is told, so that the process never
    // ends while its step's edition still looks unfinished.
    virtual void recordFailedAttempt(const ZQRC& /*result*/) {}
    // Whether Run tries the tree again after a failure that isRetryable
    // accepts (a job that runs it once answers no).
    virtual bool repeatsFailedTree() const { return true; }
    // Whether this failed attempt is followed by another.
    bool retriesAfter(const ZQRC& code) const { return repeatsFailedTree() && isRetryable(code); }

    // The conflict wait of a job started unregistered; success once the
    // job is registered.
    ZQRC waitOutConflict();
    // One wait between attempts; 7500 after a cancel or a stop.
    ZQRC Retry();
    // The reply pump; the root's completion code.
    ZQRC WaitForCompletion();
    // Marks this step ended (status 2) in its process run and wakes the
    // process job.
    void RemoveFromProcessWait();
    // Tells the process run waiting on processStepEdition (when above 0)
    // that this step ended with status and result; traces at level 4.
    void tellProcessRun(int status, const ZQRC& result) const;

    // --- the explosion (treeexplosion.cpp) -------------------------------------------------
    // Builds the tree of this attempt into tree and root; a cycle of child
    // steps, a child whose edition data cannot be gathered or a failed
    // listing is 7012, a failed cascade relation 7013, 7014, 7044.
    ZQRC ExplodeDependencyTree();
    ZQRC ExplodeChildDependencyTree(ZQCompositeDependencyToBePopulated& parent);
    ZQRC ExplodeChildDependencyTree(ZQAtomicDependencyToBePopulated& parent);

    // --- the conditional cascade (conditionalcascade.cpp) ----------------------------------
    // Runs the triggered program on an agent, then starts the steps it
    // triggers on its success or its failure.
    ZQRC RunConditionalCascade(TrigFunc* program);
    ZQRC LaunchCascadedBVs(TrigFunc* program, bool succeeded);

    // The tree of the current attempt (none outside ProcessTree) and its root.
    std::unique_ptr<DependencyTree> tree;
    ZQabsDependencyToBePopulated* root = nullptr;
    std::int32_t rowLimit;
    ZQSTRING parentId;
    std::int32_t parentEdition;
    std::int32_t processStepEdition;

private:
    // The children of parent, below the chain of steps being expanded
    // (path, parent's own name last).
    ZQRC explodeChildren(ZQabsDependencyToBePopulated& parent, std::vector<ZQSTRING>& path);
    // A new populating node for the step (atomic or composite by its flag).
    ZQabsDependencyToBePopulated& addNode(const BusinessView& forStep, bool isRoot,
                                          std::unique_ptr<ZQBusinessEdition> childEdition);
    // The root's cascade entries (production steps only).
    ZQRC gatherCascades();
    // Sleeps until the runtime clock reaches until; false when woken by a
    // stop of the thread.
    static bool sleepUntil(std::chrono::system_clock::time_point until);

    // Guards the edition and waitingToRetry between Retry and Cancel.
    mutable std::mutex retryMutex;
    bool waitingToRetry = false;
};
