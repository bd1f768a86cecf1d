// The table's correlation names (aliases) in steps, each a DRCorrelation
// tied to the table and to its step by relation rows.
#include <sqlext.h>

#include <string_view>
#include <vector>

#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "controlsql.h"
#include "drmodule.h"
#include "qmdfailure.h"

namespace {

// A new correlation of the table in the step; its id into newId. The step
// then recomputes whether one of its tables has several aliases.
ZQRC addCorrelation(DataResource* table, BusinessView* step, const ZQSTRING& newName, DIRId& newId) {
    // The alias is created before it is tied to the table and the step, and the step recomputes
    // last, when both ties exist. newId is written only when everything succeeded, so a caller's
    // id is unchanged after a failure.
    DRCorrelation alias;
    ZQRC rc = alias.setCorrelationName(newName);
    if (rc == 0) rc = alias.create(1);
    if (rc == 0) rc = alias.setDataResourceRel(table);
    if (rc == 0) rc = alias.setBusinessViewRel(step);
    if (rc == 0) rc = step->adjustMultiDRLink();
    if (rc == 0) newId = alias.getDIRId();
    return rc;
}

// Two placeholder texts count as no id. The string_view makes the comparison go by content and not
// by pointer.
bool isUnset(const DIRId& id) {
    const std::string_view text(id.getValue());
    return text == "0000000000" || text == "XXXXXXXXXX";
}

}  // namespace

// An empty result has two meanings, told apart by rc: 0 when the step has no alias for the table,
// otherwise the failure.
ZQSTRING DataResource::getCorrelationName(BusinessView* assocBV, ZQRC& rc) {
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kDRModule, "DataResource::getCorrelationName", {kDRClass, row.tableName});
        return {};
    }
    DRCorrelation alias;
    rc = alias.retrieveByDRBV(assocBV, this);
    if (isNotFound(rc)) rc = ZQRC();  // no alias in the step
    return rc == 0 && alias.isStored() ? alias.getCorrelationName() : ZQSTRING();
}

// The two lists run in parallel: the name and id of one alias are appended together. Both pointers
// must be valid, entries already in the lists stay, and a failure midway leaves those appended so
// far.
ZQRC DataResource::getCorrelationNamesList(BusinessView* assocBV, ZQLIST<ZQSTRING>* correlationNames,
                                           ZQLIST<DIRId>* correlationIds) {
    if (!stored)
        return qmd::failure(qmd::kNotStored, kDRModule, "DataResource::getCorrelationNamesList",
                            {kDRClass, row.tableName});
    DRCorrelation alias;
    ZQRC rc;
    for (rc = alias.listFirstByBVDR(assocBV, this); rc == 0; rc = alias.listNext()) {
        correlationNames->append(alias.getCorrelationName());
        correlationIds->append(alias.getDIRId());
    }
    return isNotFound(rc) ? ZQRC() : rc;
}

// Adds another alias each time and does not look for an existing one. The new id is dropped; the
// overload below hands it back.
ZQRC DataResource::setCorrelationName(BusinessView* assocBV, const ZQSTRING& newName) {
    if (!stored)
        return qmd::failure(qmd::kNotStored, kDRModule, "DataResource::setCorrelationName",
                            {kDRClass, row.tableName});
    DIRId added;
    return addCorrelation(this, assocBV, newName, added);
}

ZQRC DataResource::setCorrelationName(BusinessView* assocBV, const ZQSTRING& newName, DIRId& correlationId) {
    if (!stored)
        return qmd::failure(qmd::kNotStored, kDRModule, "DataResource::setCorrelationName",
                            {kDRClass, row.tableName});
    // An unset id asks for a new alias, whose id is written back to the caller; calling again with
    // that id then renames the same alias. On the renaming path assocBV is not used.
    if (isUnset(correlationId)) return addCorrelation(this, assocBV, newName, correlationId);
    DRCorrelation alias;
    ZQRC rc = alias.retrieveId(correlationId);
    if (rc == 0) rc = alias.setCorrelationName(newName);
    if (rc == 0) rc = alias.update();
    return rc;
}

// Removes the table's aliases in one step only; the overload without a step removes them in all
// steps.
ZQRC DataResource::destroyCorrelations(BusinessView* assoc) {
    // The ids first: the deletions do not run under the listing's cursor.
    std::vector<DIRId> doomed;
    DRCorrelation alias;
    ZQRC rc;
    for (rc = alias.listFirstByBVDR(assoc, this); rc == 0; rc = alias.listNext())
        doomed.push_back(alias.getDIRId());
    // Only a listing that ran to its end may lead to deletions. If it broke off, nothing has been
    // deleted yet.
    if (!isNotFound(rc)) return rc;
    for (DIRId& id : doomed)
        if (rc = DRCorrelation::destroyId(id, 1); rc != 0) return rc;
    return ZQRC();
}

ZQRC DataResource::destroyCorrelations() {
    constexpr const char* kMethod = "DataResource::destroyCorrelations";
    ZQOdbcConnect& c = qmd::controlConnection();
    // The names of both tables are resolved before the first deletion, so a failure here changes
    // nothing.
    ZQSTRING aliases, rel;
    ZQRC rc = qmd::controlTable(c, "correlation", aliases);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", rel);
    if (rc != 0) return rc.AddComment(kMethod);
    // Each statement below holds exactly one marker, either in this subselect or in its own
    // condition, which is why the loop can bind the table's id at position 1 for all of them.
    const ZQSTRING ofTable = "(select target_rztid from " + rel +
                             " where relation_name='DR_TO_Correlation' and source_rztid = ?)";
    // The table's own rows go last: the others are found through them.
    const ZQSTRING statements[] = {
        "DELETE FROM " + aliases + " where rztid in " + ofTable,
        "DELETE FROM " + rel + " where relation_name='BV_TO_Correlation' and target_rztid in " + ofTable,
        "DELETE FROM " + rel + " where relation_name='MAP_TO_Correlation' and target_rztid in " + ofTable,
        "DELETE FROM " + rel + " where relation_name='DR_TO_Correlation' and source_rztid = ?",
    };
    // Order counts: once the DR_TO_Correlation rows are gone, the subselect finds nothing, and the
    // alias rows and their step and map links would stay behind.
    for (const ZQSTRING& sql : statements) {
        qmd::Statement statement(c);
        rc = statement.prepare(sql);
        if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
        if (rc != 0) return rc.AddComment(kMethod);
        // A statement that matches no row is normal here, for instance when no map refers to an
        // alias, and must not stop the ones after it.
        if (rc = statement.executeIgnoreNDF(); rc != 0) return rc;
    }
    return ZQRC();
}
