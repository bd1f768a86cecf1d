// ZQabsDependencyToBePopulated: a node whose step this run populates (or
// replaces). It sends its requests to the kernel's own address with the tree
// job's queue as origin:
//
//   Populate   POPULATE_BE (REPLACE_BE with replace set), reply wanted, with
//              ParentID, ParentBVEdition, ProcessStepEdition and the row limit
//   Cancel     CANCEL_BE, no reply
//   CleanUp    PURGE_BE, reply wanted
//
// States:
//   0 not started        1 populating (the request was sent)
//   2 completed (possibly with a warning)      3 failed
//   4 purge requested    5 purged
//
// A completion travels up: a child that has ended tells each parent
// (NfyCompletion). A failure makes every ancestor fail with the child's
// code, purge the children that had completed and cancel the others; a
// success makes each ancestor that has not started look at its children
// again and start once none is pending. A child's edition is purged once
// every parent has released it (CleanUp from each distinct parent); the
// root (no parents) keeps its edition.
//
// A node handles its own completion once: a reply that reaches it again
// along another path of the graph, or after it has ended, changes nothing.
// A node whose request was never sent (it failed because a child did) has
// no edition row, so releasing it sends no purge request. Inside a process
// run only the root records its step's end in the process table: a child's
// step is no step of the process run.
//
// The concrete nodes are ZQCompositeDependencyToBePopulated and
// ZQAtomicDependencyToBePopulated; they share the children-first forms
// below. Every metadata read holds the metadata lock (DIRBase::semaphore).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "ZQBusinessEdition.h"
#include "ZQKernelMessage.h"
#include "ZQabsDependency.h"

// The edition of a node's run: the tree job's own for the root (borrowed: it
// belongs to the job), a child's own record (owned: it goes with the node).
class NodeEdition {
public:
    NodeEdition(ZQBusinessEdition& borrowed) : edition_(&borrowed) {}  // NOLINT: implicit by design
    NodeEdition(std::unique_ptr<ZQBusinessEdition> owned)               // NOLINT: implicit by design
        : owned_(std::move(owned)), edition_(owned_.get()) {}
    ZQBusinessEdition& operator*() const { return *edition_; }
    ZQBusinessEdition* operator->() const { return edition_; }

private:
    std::unique_ptr<ZQBusinessEdition> owned_;
    ZQBusinessEdition* edition_;
};

class ZQabsDependencyToBePopulated : public ZQabsDependency {
public:
    enum State : std::int32_t {
        kNotStarted = 0,
        kPopulating = 1,
        kCompleted = 2,
        kFailed = 3,
        kPurgeRequested = 4,
        kPurged = 5,
    };

    ZQabsDependencyToBePopulated(const BusinessView* step, NodeEdition edition, int replace, ZQSTRING parentId,
                                 int parentBVEdition, int processStepEdition, int rowLimit);
    ~ZQabsDependencyToBePopulated() override;

    // Sends this node's own request: 7259 when the node has started already,
    // 7050 when a child's edition row cannot be written, 7165, 7052, 7172; a
    // node that fails so stays at 0. A node whose step could not be loaded
    // sends nothing and fails (7000, the load's code as secondary code):
    // state 3, and its parents are told as of a failed run.
    ZQRC Populate(const ZQMessageQ& queue) override;
    // Sends the cancel request when the node is populating; the state stays.
    ZQRC Cancel(const ZQMessageQ& queue) override;
    // Once each parent has called: the purge request when the node has
    // ended (4 after the send), 7260 when it has not.
    ZQRC CleanUp(const ZQMessageQ& queue, const ZQabsDependency* parent) override;
    // 5 on the node of the step, else passed to the children.
    ZQRC HandlePurgeReply(const ZQSTRING& stepName) override;
    void RecordMoved(const ZQSTRING& stepName, std::int32_t rows, std::int32_t bytes) override;
    // Asks the children when isCurrentCheckedNeeded says so.
    ZQRC isCurrent(const ZQSTRING& stepName, int editionNumber) override;
    bool isPopulating() const override { return state == kPopulating; }
    bool isCompleted() const override { return state == kCompleted || state == kFailed; }
    // This node or the first match below it, depth first in child order.
    ZQabsDependency* FindDependency(const ZQSTRING& stepName) override;
    // The edition relation row, then the edition's row rewritten (7064).
    ZQRC UpdateParentEdition(int parentEdition) override;
    // Links the children's editions to this node's; here nothing.
    virtual ZQRC UpdateChildEditionNumbers();

    // Links child below this node (at the end of both lists). Always success.
    ZQRC AddAsChild(ZQabsDependency& child);
    // A child (notifying) learnt that a run below this node ended.
    ZQRC NfyCompletion(ZQRC completion, const ZQMessageQ& queue, ZQabsDependency& notifying);
    // Whether the run of the named step needs its persistent children to be
    // current: no when it cannot be read; yes when its BV type is not 2;
    // else yes when another step that writes its target table (before the
    // first one in development) has a BV type other than 2.
    static bool isCurrentCheckedNeeded(const ZQSTRING& stepName);

    ZQBusinessEdition& edition() const { return *edition_; }
    int editionNumber() const { return edition_->getEditionNumber(); }

    std::int32_t state = kNotStarted;
    int replace;
    std::int32_t cleanUpCount = 0;
    std::int32_t rowLimit;
    ZQSTRING parentId;
    std::int32_t parentBVEdition;
    std::int32_t processStepEdition;
    // Set on the root by its tree job: whether the job runs the tree again
    // after this failure. Such an attempt's end is not the step's end, so a
    // process run keeps waiting for the step.
    std::function<bool(const ZQRC&)> failureRetried;
    // Set when this node's own run ended and was recorded in its process
    // run; a root that failed because a child did was not, and its tree
    // job tells the process run instead.
    bool toldProcessRun = false;
    // The nodes this one depends on, in the order they were added.
    std::vector<ZQabsDependency*> children;

protected:
    // What the composite and atomic nodes share:
    // every child not completed is pending, and one neither completed nor
    // populating is started; this node's request goes when none is pending.
    ZQRC populateChildrenFirst(const ZQMessageQ& queue);
    // This node's cancel, then its children's.
    ZQRC cancelWithChildren(const ZQMessageQ& queue);
    // Clean: own state 0, 3 or 5 (2 on the root), and every child clean.
    bool isCleanWithChildren() const;
    // Each child's edition linked to this node's.
    ZQRC linkChildEditions();
    // The completion of a run; keepFirstFailure: a failure already held
    // stays (composite), else the latest failure replaces it (atomic).
    ZQRC handleCompletion(const ZQSTRING& stepName, ZQRC completion, const ZQMessageQ& queue, bool keepFirstFailure);

private:
    friend class ZQabsDependency;
    struct ProcessContext;

    // The request with routing (origin the queue's port, the kernel's
    // address), step name, edition number and command; the routing's failure.
    ZQRC buildRequest(ZQKernelMessage& request, const ZQMessageQ& queue, int command, int replyNeeded) const;
    ZQRC sendPurge(const ZQMessageQ& queue);
    void startCascades(const ZQRC& completion, const ProcessContext& context, bool& stepAdded) const;
    void recordInProcess(const ProcessContext& context, bool stepAdded, const ZQRC& recorded);
    void forgetChild(const ZQabsDependency* child);

    NodeEdition edition_;
    bool requestSent_ = false;                       // the node's run was started
    std::set<const ZQabsDependency*> releasedBy_;  // the parents that called CleanUp
};
