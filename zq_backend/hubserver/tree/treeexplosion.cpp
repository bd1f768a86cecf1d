// The explosion of a tree job's step into its dependency tree: a node for
// the step, a node below it for every step it depends on (its child steps,
// found through the data flow), one node for a step reached twice, a leaf
// that is only checked for a persistent child step, and the root's cascade
// list. A cycle among the child steps is refused (7012, the comment names
// the step that closes it): the nodes run children first and would never
// end. A child whose edition data cannot be gathered fails the tree too
// (7012, the gathering's code as secondary code), so that no step runs on
// data that its tree did not make.
#include <algorithm>

#include "DependencyTree.h"
#include "ZQAtomicDependencyToBePopulated.h"
#include "ZQCompositeDependencyToBePopulated.h"
#include "ZQPersistentChildDependency.h"
#include "ZQabsTreeJob.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kExplode = "ZQabsTreeJob::ExplodeDependencyTree";
constexpr const char* kExplodeChild = "ZQabsTreeJob::ExplodeChildDependencyTree";
constexpr int kReplaceKind = 3;

bool isProduction(const BusinessView& step) { return step.getStatus() == BusinessView::Production; }

}  // namespace

ZQabsDependencyToBePopulated& ZQabsTreeJob::addNode(const BusinessView& forStep, bool isRoot,
                                                    std::unique_ptr<ZQBusinessEdition> childEdition) {
    const int replace = isRoot && GetJobKind() == kReplaceKind ? 1 : 0;
    // Only the requested step is replaced, and only it has a row limit.
    NodeEdition nodeEdition = isRoot ? NodeEdition(edition) : NodeEdition(std::move(childEdition));
    const int limit = isRoot ? rowLimit : 0;
    if (forStep.isAtomic())
        return tree->add<ZQAtomicDependencyToBePopulated>(&forStep, std::move(nodeEdition), parentId, parentEdition,
                                                          processStepEdition, replace, limit);
    return tree->add<ZQCompositeDependencyToBePopulated>(&forStep, std::move(nodeEdition), parentId, parentEdition,
                                                         processStepEdition, replace, limit);
}

ZQRC ZQabsTreeJob::ExplodeDependencyTree() {
    KernelTrace trace(kExplode);
    tree = std::make_unique<DependencyTree>();
    root = &addNode(step, true, nullptr);
    root->failureRetried = [this](const ZQRC& code) { return retriesAfter(code); };
    std::vector<ZQSTRING> path{root->stepName()};
    if (ZQRC rc = explodeChildren(*root, path); rc != 0) return rc;
    return gatherCascades();
}

ZQRC ZQabsTreeJob::ExplodeChildDependencyTree(ZQCompositeDependencyToBePopulated& parent) {
    std::vector<ZQSTRING> path{parent.stepName()};
    return explodeChildren(parent, path);
}

ZQRC ZQabsTreeJob::ExplodeChildDependencyTree(ZQAtomicDependencyToBePopulated& parent) {
    std::vector<ZQSTRING> path{parent.stepName()};
    return explodeChildren(parent, path);
}

ZQRC ZQabsTreeJob::explodeChildren(ZQabsDependencyToBePopulated& parent, std::vector<ZQSTRING>& path) {
    KernelTrace trace(kExplodeChild);
    const ZQSTRING parentName = parent.stepName();
    BusinessView child;
    ZQRC rc = DIRBase::sync({kExplodeChild, DIRBase::SyncName::Replace},
                            [&] { return child.listFirstChildBV(parent.step.get()); });
    while (rc == 0) {
        const ZQSTRING childName = child.getName();
        if (ZQabsDependency* known = root->FindDependency(childName)) {
            // Linking an ancestor (or the step itself) below would close a cycle.
            if (std::find(path.begin(), path.end(), childName) != path.end()) {
                rc = ZQRC();
                rc.SetComment("the child steps form a cycle: " + childName + " depends on " + parentName +
                              ", which depends on it");
                logQMDError(rc, kExplodeChild, srvcode::kChildStepsNotListed, parentName, 0, {GetShortName()});
                return rc;
            }
            (void)parent.AddAsChild(*known);
        } else if (child.sync_isPersistent() != 0) {
            // Only checked, never run: its own children are not listed.
            (void)parent.AddAsChild(tree->add<ZQPersistentChildDependency>(&child));
        } else {
            auto childEdition = std::make_unique<ZQBusinessEdition>();
            if (ZQRC gathered = GatherBusinessEditionData(*childEdition, child); gathered != 0) {
                gathered.SetComment("the edition of child step " + childName + " could not be made");
                logQMDError(gathered, kExplodeChild, srvcode::kChildStepsNotListed, parentName, 0, {GetShortName()});
                return gathered;
            }
            ZQabsDependencyToBePopulated& node = addNode(child, false, std::move(childEdition));
            (void)parent.AddAsChild(node);
            path.push_back(childName);
            const ZQRC below = explodeChildren(node, path);
            path.pop_back();
            if (below != 0) return below;  // reported where it failed
        }
        rc = DIRBase::sync({kExplodeChild, DIRBase::SyncName::Replace}, [&] { return child.listNext(); });
    }
    if (DIRBase::isNotFound(rc)) return ZQRC();
    logQMDError(rc, kExplodeChild, srvcode::kChildStepsNotListed, parentName, 0, {GetShortName()});
    return rc;
}

ZQRC ZQabsTreeJob::gatherCascades() {
    if (!isProduction(step)) return ZQRC();
    ZQRC rc;
    std::vector<ZQCascade>& cascades = root->cascades;
    if (edition.getRetries() == 0) {
        // The first attempt of the run only.
        rc = DIRBase::sync({kExplode, DIRBase::SyncName::Replace}, [&] {
            ZQRC read;
            RelationCollection<BusinessView>* related = step.getPreCascadeToBVList();
            for (DIRBase* base = related->getFirstBase(read); base && read == 0; base = related->getNextBase(read)) {
                const auto* pre = static_cast<BusinessView*>(base);
                if (isProduction(*pre))
                    cascades.emplace_back(pre->getName(), ZQabsDependency::kCascadeAtStart,
                                          static_cast<int>(pre->getBVType()));
            }
            return read;
        });
        if (rc != 0) {
            logQMDError(rc, kExplode, srvcode::kPreCascadesNotRead, name, editionNumber, {GetShortName()});
            return rc;
        }
    }
    struct Side {
        ZQRC (BusinessView::*listFirst)(BusinessView*);
        ZQabsDependency::CascadeMoment moment;
        int failure;
    };
    constexpr Side kSides[] = {
        {&BusinessView::sync_listFirstByPostCascade, ZQabsDependency::kCascadeOnSuccess, srvcode::kPostCascadesNotListed},
        {&BusinessView::sync_listFirstByPostCascadeFail, ZQabsDependency::kCascadeOnFailure,
         srvcode::kFailurePostCascadesNotListed},
    };
    for (const Side& side : kSides) {
        BusinessView listed;
        for (rc = (listed.*side.listFirst)(&step); rc == 0; rc = listed.sync_listNext())
            if (isProduction(listed) && listed.sync_isPersistent() != 0)
                cascades.emplace_back(listed.getName(), side.moment, static_cast<int>(listed.getBVType()));
        if (!DIRBase::isNotFound(rc)) {
            logQMDError(rc, kExplode, side.failure, name, editionNumber, {GetShortName()});
            return rc;
        }
    }
    return ZQRC();
}
