/*
 * Runs one node of the dependency graph by exchanging messages with the kernel. Populate prepares
 * the edition and sends the request; the tree job then feeds the replies in at the root, from
 * where they are passed down to the named step. The end of a run travels back up through
 * NfyCompletion, which starts waiting parents or fails them. State decides what each call may do,
 * and requestSent_ and releasedBy_ decide whether and when an edition is purged.
 */
#include "ZQabsDependencyToBePopulated.h"

#include <algorithm>
#include <string>

#include "ZQKernel.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// "<operation> for: <step>" at kernel trace level 4.
void traceFor(const char* method, const ZQSTRING& stepName) {
    if (kernelTraceLevel() > 3) kernelTidLine(std::string(method) + " for: " + stepName.toAscii());
}

FailureTokens stepAndEdition(const ZQSTRING& stepName, int edition) {
    return {stepName, ZQSTRING::number(static_cast<long>(edition))};
}

}  // namespace

ZQabsDependencyToBePopulated::ZQabsDependencyToBePopulated(const BusinessView* step, NodeEdition edition,
                                                           int replace, ZQSTRING parentId, int parentBVEdition,
                                                           int processStepEdition, int rowLimit)
    : ZQabsDependency(step),
      replace(replace),
      rowLimit(rowLimit),
      parentId(std::move(parentId)),
      parentBVEdition(parentBVEdition),
      processStepEdition(processStepEdition),
      edition_(std::move(edition)) {}

ZQabsDependencyToBePopulated::~ZQabsDependencyToBePopulated() {
    // Takes this node out of its children's parent lists, so that a child destroyed later does not
    // call forgetChild on a node that is gone. The base destructor does the same for the parents.
    for (ZQabsDependency* child : children) std::erase(child->parents, this);
}

void ZQabsDependencyToBePopulated::forgetChild(const ZQabsDependency* child) { std::erase(children, child); }

ZQRC ZQabsDependencyToBePopulated::buildRequest(ZQKernelMessage& request, const ZQMessageQ& queue, int command,
                                                int replyNeeded) const {
    // The queue's port becomes the origin, which is what brings the reply back to the tree job's
    // wait. A failure is not logged here: each caller logs it with its own code.
    ZQRC rc = addressToKernel(request, queue.GetPort(), replyNeeded);
    if (rc != 0) return rc;
    request.SetBVName(stepName());
    request.SetBENumber(static_cast<std::uint32_t>(editionNumber()));
    request.SetCommand(command);
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::Populate(const ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::Populate";
    KernelTrace trace(kMethod);
    const ZQSTRING name = stepName();
    traceFor(kMethod, name);
    ZQRC rc;
    // Checked before the edition is touched, so a second call neither creates nor starts it again
    // and leaves the state as it is.
    if (state != kNotStarted) {
        logKernelError(rc, kMethod, srvcode::kNodeAlreadyStarted, name, editionNumber(),
                       stepAndEdition(name, editionNumber()));
        return rc;
    }
    // A step that could not be loaded has nothing to run: no request for it.
    // The node fails, and its parents with it, as when a run fails, so that
    // the tree still comes to its end.
    if (stepLoad != 0) {
        rc = stepLoad;
        logQMDError(rc, kMethod, srvcode::kStepNotRead, name, editionNumber(), {name});
        state = kFailed;
        returnCode = rc;
        for (ZQabsDependencyToBePopulated* parent : parents) (void)parent->NfyCompletion(rc, queue, *this);
        return rc;
    }
    // The root runs on the tree job's own edition, so only a child creates one here.
    if (!isRoot() && (rc = edition_->Create()) != 0) {
        logQMDError(rc, kMethod, srvcode::kJobEditionNotStored, name, editionNumber(), {name});
        return rc;
    }
    // A virtual step: an override can link the children's editions here, and its failure ends the
    // start before any request is sent.
    if ((rc = UpdateChildEditionNumbers()) != 0) return rc;
    ZQKernelMessage request;
    if ((rc = buildRequest(request, queue, replace ? REPLACE_BE : POPULATE_BE, 1)) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kPopulateNotAddressed, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
        return rc;
    }
    request.ParentID = parentId;
    request.ParentBVEdition = parentBVEdition;
    request.ProcessStepEdition = processStepEdition;
    request.RowLimit = rowLimit;
    // Comes before the send, so when the edition cannot be started the kernel has received nothing
    // for this node.
    if ((rc = edition_->StartPopulation()) != 0) {
        logQMDError(rc, kMethod, srvcode::kNodeEditionNotStarted, name, editionNumber(),
                    stepAndEdition(name, editionNumber()));
        return rc;
    }
    if ((rc = request.Send()) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kPopulateNotSent, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
        return rc;
    }
    // Set only after a successful send. The reply cannot be handled too early, because the same
    // thread reads the queue once Populate has returned.
    state = kPopulating;
    // Stays set after the run ends: CleanUp uses it to tell a node that failed in its own run from
    // one that failed because of a child.
    requestSent_ = true;
    const ZQSTRING stepId = step->getDIRId().toString();
    // The results are dropped: the node's own run is already under way and does not depend on
    // these steps starting.
    for (const ZQCascade& entry : cascades)
        if (entry.cascadeKind == kCascadeAtStart) (void)entry.Populate(stepId, editionNumber(), processStepEdition);
    return ZQRC();
}

ZQRC ZQabsDependencyToBePopulated::Cancel(const ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::Cancel";
    KernelTrace trace(kMethod);
    const ZQSTRING name = stepName();
    traceFor(kMethod, name);
    if (state != kPopulating) {
        if (kernelTraceLevel() > 3) kernelTidLine("\tStatus Not = populating, so nothing to cancel");
        return ZQRC();
    }
    ZQKernelMessage request;
    // No reply is asked for, and the state stays populating; the node ends through the reply to
    // its populate request.
    ZQRC rc = buildRequest(request, queue, CANCEL_BE, 0);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kCancelNotAddressed, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
    } else if ((rc = request.Send()) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kCancelNotSent, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
    }
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::CleanUp(const ZQMessageQ& queue, const ZQabsDependency* parent) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::CleanUp";
    KernelTrace trace(kMethod);
    traceFor(kMethod, stepName());
    // One release per parent: a parent that meets the node again along
    // another path of the graph does not count twice.
    if (!releasedBy_.insert(parent).second) return ZQRC();
    ++cleanUpCount;
    // With two parents, the first release brings the count to 1 and returns success without a
    // purge; the second brings it to 2 and goes on.
    if (cleanUpCount != static_cast<std::int32_t>(parents.size())) return ZQRC();
    if (state == kCompleted || state == kFailed) return requestSent_ ? sendPurge(queue) : ZQRC();
    ZQRC rc;
    logKernelError(rc, kMethod, srvcode::kNodeNotCompleted, stepName(), editionNumber(),
                   stepAndEdition(stepName(), editionNumber()));
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::sendPurge(const ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::CleanUp";
    const ZQSTRING name = stepName();
    ZQKernelMessage request;
    ZQRC rc = buildRequest(request, queue, PURGE_BE, 1);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kPurgeNotAddressed, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
    } else if ((rc = request.Send()) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kPurgeNotSent, name, editionNumber(),
                        stepAndEdition(name, editionNumber()));
    } else {
        // Moves on only when the request has gone out; HandlePurgeReply then turns 4 into 5.
        state = kPurgeRequested;
    }
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::HandlePurgeReply(const ZQSTRING& name) {
    KernelTrace trace("ZQabsDependencyToBePopulated::HandlePurgeReply");
    if (stepName() == name) {
        state = kPurged;
        return ZQRC();
    }
    ZQRC rc;
    for (ZQabsDependency* child : children)
        if ((rc = child->HandlePurgeReply(name)) != 0) break;
    return rc;
}

// The tree job calls this before HandleCompletion for the same reply, so the edition already has
// the figures when the end is handled.
void ZQabsDependencyToBePopulated::RecordMoved(const ZQSTRING& name, std::int32_t rows, std::int32_t bytes) {
    if (stepName() == name) {
        edition_->setMoved(rows, bytes);
        return;
    }
    for (ZQabsDependency* child : children) child->RecordMoved(name, rows, bytes);
}

ZQRC ZQabsDependencyToBePopulated::NfyCompletion(ZQRC completion, const ZQMessageQ& queue,
                                                 ZQabsDependency& notifying) {
    KernelTrace trace("ZQabsDependencyToBePopulated::NfyCompletion");
    ZQRC rc;
    if (state == kFailed) {
        (void)notifying.CleanUp(queue, this);
    } else if (completion != 0) {
        // Set before the children are dealt with. Example: child A failed, B completed, C is
        // populating. A and B are released at once, since isCompleted covers failure too, and C is
        // sent a cancel. When C ends and notifies this node, the state is already failed, so C is
        // just released.
        state = kFailed;
        returnCode = completion;
        for (ZQabsDependency* child : children)
            if (child->isCompleted() && (rc = child->CleanUp(queue, this)) != 0) break;
        for (std::size_t i = 0; rc == 0 && i < children.size(); ++i) rc = children[i]->Cancel(queue);
    } else if (state == kNotStarted) {
        // Only a node that has not started has children to look at again; one
        // already started (by an ancestor's look at its children) is left alone.
        rc = Populate(queue);
    }
    // Passes the same code on whatever happened here, so a failure climbs to the root. The
    // parents' results are dropped; the caller gets this node's own.
    for (ZQabsDependencyToBePopulated* parent : parents) (void)parent->NfyCompletion(completion, queue, *this);
    return rc;
}

ZQabsDependency* ZQabsDependencyToBePopulated::FindDependency(const ZQSTRING& name) {
    KernelTrace trace("ZQabsDependencyToBePopulated::FindDependency");
    if (stepName() == name) return this;
    for (ZQabsDependency* child : children)
        if (ZQabsDependency* found = child->FindDependency(name)) return found;
    return nullptr;
}

// Called on a child by linkChildEditions, with the edition number of the parent being started.
ZQRC ZQabsDependencyToBePopulated::UpdateParentEdition(int parentEdition) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::UpdateParentEdition";
    KernelTrace trace(kMethod);
    (void)edition_->SetParentEdition(parentEdition);
    ZQRC rc = edition_->Update();
    if (rc != 0)
        logQMDError(rc, kMethod, srvcode::kParentEditionNotLinked, stepName(), editionNumber(),
                    stepAndEdition(stepName(), editionNumber()));
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::UpdateChildEditionNumbers() {
    KernelTrace trace("ZQabsDependencyToBePopulated::UpdateChildEditionNumbers");
    return ZQRC();
}

ZQRC ZQabsDependencyToBePopulated::AddAsChild(ZQabsDependency& child) {
    KernelTrace trace("ZQabsDependencyToBePopulated::AddAsChild");
    // Link a pair once only: a second link would make parents.size() 2 while releasedBy_ counts
    // this parent once, so the purge would never be sent. All parents must be linked before the
    // first CleanUp for the same reason.
    children.push_back(&child);
    child.parents.push_back(this);
    if (kernelTraceLevel() > 1) kernelTidLine(child.stepName().toAscii() + "... is a child of " + stepName().toAscii());
    return ZQRC();
}

// With one child completed, one populating and one not started, the first is skipped, the second
// is waited for and the third is started; this node's request stays back. NfyCompletion calls
// Populate again as children end, until a pass finds none pending.
ZQRC ZQabsDependencyToBePopulated::populateChildrenFirst(const ZQMessageQ& queue) {
    ZQRC rc;
    bool pending = false;
    for (std::size_t i = 0; rc == 0 && i < children.size(); ++i) {
        ZQabsDependency& child = *children[i];
        if (child.isCompleted()) continue;
        if (!child.isPopulating()) rc = child.Populate(queue);
        // A child started just now counts as well: its Populate returning success means only that
        // the run has begun.
        pending = true;
    }
    // The qualified name bypasses virtual dispatch; a plain call could enter an override that
    // leads back here.
    if (rc == 0 && !pending) rc = ZQabsDependencyToBePopulated::Populate(queue);
    return rc;
}

ZQRC ZQabsDependencyToBePopulated::cancelWithChildren(const ZQMessageQ& queue) {
    // Cancel returns success for a node that is not populating, so the walk still reaches running
    // children below a node that has not started.
    ZQRC rc = ZQabsDependencyToBePopulated::Cancel(queue);
    for (std::size_t i = 0; rc == 0 && i < children.size(); ++i) rc = children[i]->Cancel(queue);
    return rc;
}

bool ZQabsDependencyToBePopulated::isCleanWithChildren() const {
    // Populating and purge requested are not clean because a reply is still due. Example: a failed
    // root with a child at 4 keeps the tree job waiting; the purge reply sets the child to 5 and
    // the wait can end. A completed child must still be purged, whereas a completed root keeps its
    // edition.
    const bool ownClean = state == kNotStarted || state == kFailed || state == kPurged ||
                          (state == kCompleted && isRoot());
    if (!ownClean) return false;
    return std::all_of(children.begin(), children.end(), [](const ZQabsDependency* c) { return c->isClean(); });
}

ZQRC ZQabsDependencyToBePopulated::linkChildEditions() {
    ZQRC rc;
    // Stops at the first child that cannot be linked and returns its failure.
    for (std::size_t i = 0; rc == 0 && i < children.size(); ++i) rc = children[i]->UpdateParentEdition(editionNumber());
    return rc;
}
