// Deleting a step with what it owns, the removals it is made of, and the
// use checks.
#include <algorithm>

#include "AggreFunc.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "TrigFunc.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "historyrow.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kDestroyComment = "BusinessView::destroyId";

// "prefix.relationship", "prefix.progtype", ... through the dialect.
ZQSTRING tableOf(const char* table, ZQRC& rc) {
    ZQSTRING sql;
    if (rc == 0) rc = qmd::controlTable(qmd::controlConnection(), table, sql);
    return sql;
}

// One set deletion of what a step owns, its one marker bound to the
// step's id; finding no row is success. Which failures carry the method's
// comment: a failed bind always; a failed prepare and execution as marked.
struct CleanupStatement {
    ZQSTRING sql;
    bool commentPrepare = false;
    bool commentExecution = false;
};

ZQRC runCleanup(const CleanupStatement& s, const DIRId& id, const char* comment) {
    qmd::Statement statement(qmd::controlConnection());
    if (ZQRC rc = statement.prepare(s.sql); rc != 0) return s.commentPrepare ? rc.AddComment(comment) : rc;
    if (ZQRC rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength); rc != 0)
        return rc.AddComment(comment);
    ZQRC rc = statement.executeIgnoreNDF();
    if (rc != 0 && s.commentExecution) rc.AddComment(comment);
    return rc;
}

// The ids a collection holds, read anew from its rows.
ZQRC idsOf(RelationCollectionBase& collection, std::vector<DIRId>& ids) {
    ZQRC rc;
    for (RelationElement* e = collection.getFirstElement(rc); e; e = collection.getNextElement(rc))
        ids.push_back(e->getId());
    return rc;
}

// The ids of the steps of a list, walked to its end on a step of its own.
template <class Open>
ZQRC listedIds(Open open, std::vector<DIRId>& ids) {
    BusinessView walker;
    ZQRC rc;
    for (rc = open(walker); rc == 0; rc = walker.listNext()) ids.push_back(walker.getDIRId());
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// destroy(id, 1) for each id, the first failure returned.
template <class Destroy>
ZQRC destroyEach(const std::vector<DIRId>& ids, Destroy destroy) {
    for (DIRId id : ids)
        if (ZQRC rc = destroy(id); rc != 0) return rc;
    return ZQRC();
}

// The program of a single-target collection deleted with destroy.
template <class Destroy>
ZQRC destroyProgram(RelationCollectionBase& collection, Destroy destroy) {
    std::vector<DIRId> ids;
    if (ZQRC rc = idsOf(collection, ids); rc != 0) return rc;
    return ids.empty() ? ZQRC() : destroy(ids.front());
}

}  // namespace

ZQRC BusinessView::destroyId(DIRId& ID, int destroyRel) {
    QmdTrace trace("BusinessView::destroyId");
    std::vector<DIRId> visited;
    return destroyOnce(ID, destroyRel, visited);
}

ZQRC BusinessView::destroyOnce(DIRId& ID, int destroyRel, std::vector<DIRId>& visited) {
    // A notification step met again (its own, or in a cycle) is deleted already.
    if (std::find(visited.begin(), visited.end(), ID) != visited.end()) return ZQRC();
    visited.push_back(ID);
    auto fail = [](ZQRC rc) { return rc.AddComment(kDestroyComment); };
    BusinessView step;
    if (ZQRC rc = step.retrieveId(ID); rc != 0) return fail(rc);
    if (destroyRel != 0)
        if (ZQRC rc = step.destroyOwned(visited); rc != 0) return fail(rc);
    qmd::Statement statement(qmd::controlConnection());
    if (ZQRC rc = SQLDeleteId(bvcol::table(), ID, statement); rc != 0) return fail(rc);
    const ZQSTRING tag = "TYPE(RZTSAVU) NAME(" + qmd::historyTagName(step.name) + ") BVTYPE(" +
                         ZQSTRING::number(static_cast<long>(step.getBVType())) + ") FIDENT(" + ID.toString() +
                         ")";
    return qmd::writeHistoryRow(qmd::controlConnection(), ZQConfiguration::getPrefix(), tag, kDestroyComment);
}

// Everything the loaded step owns and every relation row it stands in.
ZQRC BusinessView::destroyOwned(std::vector<DIRId>& visited) {
    if (ZQRC rc = isInUse(); rc != 0) return rc;
    ZQRC rc;
    if (rel->preFrom.entries(rc) > 0) rc = removePreCascadeFromEntries();
    if (rc == 0 && rel->postFrom.entries(rc) > 0) rc = removePostCascadeFromEntries();
    if (rc == 0 && rel->postFailFrom.entries(rc) > 0) rc = removePostCascadeFromFailEntries();
    std::vector<DIRId> schedules;
    if (rc == 0) rc = idsOf(rel->schedules, schedules);
    if (rc == 0) rc = destroyEach(schedules, [](DIRId& s) { return BVSchedule::destroyId(s, 1); });
    // The notification steps it cascades to: on failure, on success, on both.
    for (auto list : {&BusinessView::listFirstNotificationBVFail, &BusinessView::listFirstNotificationBVSuccess,
                      &BusinessView::listFirstNotificationBVUnconditional}) {
        std::vector<DIRId> followers;
        if (rc == 0) rc = listedIds([&](BusinessView& walker) { return (walker.*list)(this); }, followers);
        if (rc == 0)
            rc = destroyEach(followers, [&](DIRId& f) { return destroyOnce(f, 1, visited); });
    }
    if (rc == 0) rc = removeMapObjects();
    std::vector<DIRId> aliases, links;
    if (rc == 0) rc = idsOf(rel->aliases, aliases);
    if (rc == 0) rc = destroyEach(aliases, [](DIRId& a) { return BVAlias::destroyId(a, 1); });
    if (rc == 0) rc = idsOf(rel->links, links);
    if (rc == 0) rc = destroyEach(links, [](DIRId& l) { return AttributeLink::destroyId(l, 1); });
    if (rc == 0 && rel->correlations.entries(rc) > 0) rc = destroyCorrelations();
    if (rc == 0) rc = destroyProgram(rel->aggreFunc, [](DIRId& p) { return AggreFunc::destroyId(p, 1); });
    if (rc == 0) rc = destroyProgram(rel->trigFunc, [](DIRId& p) { return TrigFunc::destroyId(p, 1); });
    if (rc == 0) rc = removeLongValues();
    if (rc == 0) rc = destroyRelations(id);
    return rc;
}

ZQRC BusinessView::isInUse() {
    if (valid) return ZQRC();
    return qmd::failure(qmd::kNotStored, kBVModule, "BusinessView::isInUse", {kBVClass, name});
}

int BusinessView::isRecursive(relationType settype) {
    using Pair = std::pair<RelationCollection<BusinessView>*, RelationCollection<BusinessView>*>;
    Pair pair;
    switch (settype) {
        case PreToPost: pair = {&rel->preTo, &rel->postTo}; break;
        case PreFromPostFrom: pair = {&rel->preFrom, &rel->postFrom}; break;
        case PostToPre: pair = {&rel->postTo, &rel->preTo}; break;
        case PostFromPreFrom: pair = {&rel->postFrom, &rel->preFrom}; break;
        default: return 0;
    }
    int result = 0;
    for (RelationCollection<BusinessView>* c : {pair.first, pair.second}) {
        ZQRC rc;
        for (RelationElement* e = c->getFirstElement(rc); e; e = c->getNextElement(rc))
            if (e->getId() == id) result = 1;
    }
    return result;
}

namespace {

ZQRC removeCascadeTo(const char* relation, const DIRId& id, const char* comment) {
    ZQRC rc;
    const ZQSTRING relTable = tableOf("relationship", rc);
    if (rc != 0) return rc.AddComment(comment);
    return runCleanup({.sql = "DELETE FROM " + relTable + " where relation_name='" + relation +
                              "' and target_rztid =? ",
                       .commentPrepare = true},
                      id, comment);
}

}  // namespace

ZQRC BusinessView::removeMapObjects() {
    constexpr const char* kComment = "Called from BusinessView::removeMapObjects";
    ZQRC rc;
    const ZQSTRING relTable = tableOf("relationship", rc);
    const ZQSTRING strings = tableOf("rztstrings", rc);
    const ZQSTRING maps = tableOf("map", rc);
    if (rc != 0) return rc;
    // The step's maps are found through their "BV_TO_Map" rows, so those go last.
    const ZQSTRING stepMaps =
        "(select source_rztid from " + relTable + " where relation_name='BV_TO_Map' and target_rztid = ?)";
    const ZQSTRING stepMapsTab =
        "\t( select  source_rztid from " + relTable + " where relation_name='BV_TO_Map' and target_rztid =?)";
    const CleanupStatement statements[] = {
        {.sql = "DELETE FROM " + relTable + " where relation_name='Attr_TO_MapOut_Rel' and source_rztid in " +
                stepMaps},
        {.sql = "DELETE FROM " + relTable + " where relation_name='Attr_TO_MapIn_Rel' and source_rztid in " +
                stepMaps},
        {.sql = "delete from " + strings + " where rztid in" + stepMapsTab + " and name='MAPexpression'"},
        {.sql = "delete from " + maps + " where rztid in" + stepMapsTab, .commentExecution = true},
        {.sql = "DELETE FROM " + relTable + " where relation_name='BV_TO_Map' and target_rztid = ?"},
    };
    for (const CleanupStatement& statement : statements)
        if (rc = runCleanup(statement, id, kComment); rc != 0) return rc;
    return rc;
}

ZQRC BusinessView::removePreCascadeFromEntries() {
    return removeCascadeTo("BV_PRECASCADE_TO_BV", id, "Called from BusinessView::removePreCascadeFromEntries");
}

ZQRC BusinessView::removePostCascadeFromEntries() {
    return removeCascadeTo("BV_POSTCASCADE_TO_BV", id, "Called from BusinessView::removePostCascadeFromEntries");
}

ZQRC BusinessView::removePostCascadeFromFailEntries() {
    return removeCascadeTo("BV_POSTCAS_TO_BVFAIL", id,
                           "Called from BusinessView::removePostCascadeFromFailEntries");
}

ZQRC BusinessView::destroyCorrelations() {
    constexpr const char* kComment = "BusinessView::destroyCorrelations";
    ZQRC rc;
    const ZQSTRING relTable = tableOf("relationship", rc);
    const ZQSTRING strings = tableOf("rztstrings", rc);
    const ZQSTRING correlations = tableOf("correlation", rc);
    if (rc != 0) return rc.AddComment(kComment);
    // The step's correlations are found through its "BV_TO_Correlation"
    // rows, so those go last. Finding no row is success in every statement:
    // the step's deletion must not stop on correlations already gone.
    const ZQSTRING own = "(select target_rztid from " + relTable +
                         " where relation_name='BV_TO_Correlation' and source_rztid = ?)";
    const CleanupStatement statements[] = {
        {.sql = "DELETE FROM " + correlations + " where rztid in " + own, .commentPrepare = true,
         .commentExecution = true},
        {.sql = "DELETE FROM " + relTable + " where relation_name='DR_TO_Correlation' and target_rztid in " + own,
         .commentPrepare = true},
        {.sql = "DELETE FROM " + relTable + " where relation_name='MAP_TO_Correlation' and target_rztid in " + own,
         .commentPrepare = true},
        // Their long descriptions, which would otherwise outlive them.
        {.sql = "DELETE FROM " + strings + " where name='DRCorrelationDesc' and rztid in " + own,
         .commentPrepare = true},
        {.sql = "DELETE FROM " + relTable + " where relation_name='BV_TO_Correlation' and source_rztid = ?",
         .commentPrepare = true},
    };
    for (const CleanupStatement& statement : statements)
        if (rc = runCleanup(statement, id, kComment); rc != 0) return rc;
    rel->correlations.unload();
    return rc;
}
