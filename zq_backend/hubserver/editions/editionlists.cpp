// The lists of editions that the scheduler and the purges work through:
// the scheduled editions in time order, and the completed editions beyond
// the newest that a step or process keeps.
#include "BusinessView.h"
#include "ControlWork.h"
#include "DataResource.h"
#include "ZQBusinessEdition.h"
#include "editionsql.h"
#include "kerneltrace.h"

namespace {

using Editions = ZQLIST<ZQBusinessEdition>;

// bvType of a step whose own editions are purged, not its table's.
constexpr std::uint32_t kOwnEditionsBVType = 3;

constexpr const char* kScheduledInOrder = " WHERE status = 1 ORDER BY schedulets";
constexpr const char* kOldestOfStep = " WHERE businessViewId = ? AND status in (4,12) ORDER BY schedulets DESC";
constexpr const char* kOldestOfTable = " WHERE targettableid = ? AND status in (4,12) ORDER BY schedulets DESC";
constexpr const char* kOldestOfProcess =
    " WHERE PROCESSNAME = ? AND BVTYPE = 6 AND STEPGROUPTYPE = 17 AND status in (4,12) ORDER BY schedulets DESC";

// Appends what the query selects beyond its first `keep` rows, in order;
// the rows fetched before a failure count.
ZQRC appendBeyond(const char* method, EditionSql& query, int keep, Editions& editions) {
    KernelTrace trace(method);
    Editions found;
    ZQRC rc;
    {
        ControlWork work(ControlWork::LockOnly);
        rc = work.start();
        if (rc == 0) rc = query.select(found);
    }
    for (std::size_t i = keep > 0 ? static_cast<std::size_t>(keep) : 0; i < found.entries(); ++i)
        editions.append(found[i]);
    return rc != 0 ? rc.AddComment(method) : rc;
}

}  // namespace

ZQRC ZQBusinessEdition::GetOldestEditions(BusinessView& step, int keep, Editions& editions) {
    static constexpr const char* kMethod = "ZQBusinessEdition::GetOldestEditions";
    if (step.getBVType() == kOwnEditionsBVType) {
        EditionSql query(kSelectList, "edition", kOldestOfStep);
        query.text(step.getDIRId().toString());
        return appendBeyond(kMethod, query, keep, editions);
    }
    // Every edition written to the step's table, whichever step wrote it.
    ZQRC rc;
    const DataResource* table = step.sync_getTargetResource(rc);
    if (!table) return rc.AddComment(kMethod);
    EditionSql query(kSelectList, "edition", kOldestOfTable);
    query.text(table->getDIRId().toString());
    return appendBeyond(kMethod, query, keep, editions);
}

ZQRC ZQBusinessEdition::GetOldestEditionsProcess(ZQSTRING process, int keep, Editions& editions) {
    EditionSql query(kSelectList, "edition", kOldestOfProcess);
    query.text(process);
    return appendBeyond("ZQBusinessEdition::GetOldestEditionsProcess", query, keep, editions);
}

ZQRC ZQBusinessEdition::GetScheduledEditions(Editions& editions) {
    EditionSql query(kSelectList, "edition", kScheduledInOrder);
    return appendBeyond("ZQBusinessEdition::GetScheduledEditions", query, 0, editions);
}
