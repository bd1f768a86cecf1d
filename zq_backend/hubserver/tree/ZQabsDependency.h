// ZQabsDependency: one node of a tree job's dependency tree. A tree job runs
// a step together with the steps it depends on: each of those steps is a
// node, the steps it depends on are its children and the steps that depend
// on it its parents. A step that several steps depend on is one node with
// several parents, so the tree is a directed acyclic graph with one root
// (the job's own step, the node without parents).
//
// A node loads its own copy of the step it was built for. Its links to its
// parents (and, in ZQabsDependencyToBePopulated, to its children) never own
// the nodes: every node of a tree belongs to the tree (DependencyTree), so a
// node with several parents is destroyed once. A node that goes unlinks
// itself from its neighbours.
//
// Everything runs on the tree job's thread; a node takes no lock of its own.
// The queue of the operations is the tree job's: its port is the origin of
// every request a node sends, so that the kernel's replies reach that queue.
#pragma once

#include <memory>
#include <vector>

#include "BusinessView.h"
#include "ZQCascade.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQabsDependencyToBePopulated;

class ZQabsDependency {
public:
    // When the root starts an entry of its cascade list: once its own
    // request was sent, when its run succeeded, when its run failed (any
    // code but the cancelled run's 7500).
    enum CascadeMoment { kCascadeAtStart = 0, kCascadeOnSuccess = 1, kCascadeOnFailure = 3 };

    // Loads a new copy of the step by its name (none without a step). The
    // load's result is kept in stepLoad; a step that cannot be loaded keeps
    // the name, so that the node still answers to it.
    explicit ZQabsDependency(const BusinessView* step);
    virtual ~ZQabsDependency();
    ZQabsDependency(const ZQabsDependency&) = delete;
    ZQabsDependency& operator=(const ZQabsDependency&) = delete;

    virtual ZQRC Populate(const ZQMessageQ& queue) = 0;
    virtual ZQRC Cancel(const ZQMessageQ& queue) = 0;
    // A parent no longer needs this node's data; parent is the caller.
    virtual ZQRC CleanUp(const ZQMessageQ& queue, const ZQabsDependency* parent) = 0;
    // The kernel's reply to a populate or replace request: the run of the
    // named step ended with completion.
    virtual ZQRC HandleCompletion(const ZQSTRING& stepName, ZQRC completion, const ZQMessageQ& queue) = 0;
    // The kernel's reply to the purge request of the named step's edition.
    virtual ZQRC HandlePurgeReply(const ZQSTRING& stepName) = 0;
    // The rows and bytes that the run of the named step moved, from the
    // reply to its populate or replace request; kept with the node's edition
    // for the messages that announce its end. Nothing for a node without a run.
    virtual void RecordMoved(const ZQSTRING&, std::int32_t, std::int32_t) {}
    // Whether the data of the steps below may be used for the run of the
    // named step (the tree job's step and edition, passed down unchanged).
    virtual ZQRC isCurrent(const ZQSTRING& stepName, int editionNumber) = 0;
    virtual bool isPopulating() const = 0;
    virtual bool isCompleted() const = 0;
    virtual bool isClean() const = 0;
    // This node when its step has that name, else none.
    virtual ZQabsDependency* FindDependency(const ZQSTRING& stepName);
    // Links the node's edition to the edition of a parent.
    virtual ZQRC UpdateParentEdition(int parentEdition) = 0;

    bool isRoot() const { return parents.empty(); }
    // The step's name; empty for a node without a step.
    ZQSTRING stepName() const;

    std::unique_ptr<BusinessView> step;
    ZQRC stepLoad;  // the constructor's load of the step
    // A failure, or a success with the warning flag, with which the run ended.
    ZQRC returnCode;
    // The nodes that depend on this one, in the order they were linked.
    std::vector<ZQabsDependencyToBePopulated*> parents;
    // The steps the root starts itself (CascadeMoment); the tree job fills
    // it, the nodes only read it.
    std::vector<ZQCascade> cascades;

protected:
    // Writes the trace line "<given or ..>-><own step>" of a currency check.
    void traceCurrencyPath(const ZQSTRING& stepName) const;
};
