// The object, its storing, loading, relations and removal.
#include "DRCorrelation.h"

#include <sqlext.h>

#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "ZQConfiguration.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "correlationsql.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

// Registration happens as a side effect of static initialisation. The constructor mentions the
// constant so that it counts as used.
const bool registered = DIRBase::registerKind<DRCorrelation>(DIRBase::DRCorrelationType);

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".Correlation"; }

}  // namespace

namespace correlationsql {

// Each relation adds one subquery with one ? marker, the first opened by " WHERE" and later ones
// by " and". Two relations thus give two markers, and the caller must supply the source ids in the
// same order as the relation names. An empty list gives an empty string, which restricts nothing.
// The names go into the SQL text unquoted by any helper, so pass literals.
ZQSTRING byRelations(std::initializer_list<const char*> relations) {
    const ZQSTRING rel = ZQConfiguration::getPrefix() + ".relationship";
    ZQSTRING where;
    for (const char* relation : relations)
        where += ZQSTRING(where.empty() ? " WHERE" : " and") +
                 " rztid in (select target_rztid from " + rel + " where relation_name='" +
                 relation + "' and source_rztid = ?)";
    return where;
}

ZQSTRING listTable() { return ZQConfiguration::getPrefix() + ".correlation"; }

}  // namespace correlationsql

DRCorrelation::DRCorrelation() {
    (void)registered;
    type = DRCorrelationType;
    longDescription.setName("DRCorrelationDesc");
    buildCollections();
    // The count is kept per kind, so type has to be set before this line and must still be the
    // same when the destructor takes the count back.
    ++instCounter[type];
}

DRCorrelation::~DRCorrelation() {
    --instCounter[type];
}

// The correlation is the target of every row; each relation holds one source.
void DRCorrelation::buildCollections() {
    businessViewRel = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_Correlation",
                                                                         1, BusinessViewType, 1);
    dataResourceRel = std::make_unique<RelationCollection<DataResource>>(this, "DR_TO_Correlation",
                                                                         1, DataResourceType, 1);
    mapRel = std::make_unique<RelationCollection<Map>>(this, "MAP_TO_Correlation", 1, MapType, 1);
}

ZQRC DRCorrelation::setCorrelationName(const ZQSTRING& input) {
    // Both tests run before the assignment, so a refused name leaves the old one in place. A name
    // of 128 characters passes and one of 129 fails; text that cannot be stored is reported with
    // the same code as text that is too long.
    if (input.size() > kNameChars || !qmd::isStorableText(input)) return qmd::failure(qmd::kTooLong, kCorrelationModule);
    correlationName = input;
    return ZQRC();
}

// --- storing ---------------------------------------------------------------------------

namespace {

// The one own column, bound for insert and update.
struct WrittenName {
    // The parameter is a member so that the value handed to the insert lives as long as this
    // object, which create and update keep until their statement has run.
    explicit WrittenName(const ZQSTRING& name) : parameter(name) {}
    ZQRC addTo(DIRInsert& insert) {
        return insert.add("correlationName", parameter, SQL_VARCHAR, 128);
    }
    WideParameter parameter;
};

}  // namespace

ZQRC DRCorrelation::create(int isNew) {
    constexpr const char* kMethod = "DRCorrelation::create";
    DIRInsert insert(table());
    WrittenName written(correlationName);
    (void)written.addTo(insert);  // recording the column cannot fail
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLInsert(isNew, insert, statement);
    // duplicateKey receives the class and the name so that an id already taken is reported as 3105
    // for this object. The object's stored flag is not touched on this path.
    if (rc != 0)
        return qmd::duplicateKey(rc, kCorrelationModule, kMethod, {kCorrelationClass, name});
    stored = 1;  // only once the row and its long description are
    return rc;
}

ZQRC DRCorrelation::update() {
    constexpr const char* kMethod = "DRCorrelation::update";
    // Only an object that was loaded or created has a row to write back, so this is refused before
    // a statement is opened.
    if (!stored)
        return qmd::failure(qmd::kNotStored, kCorrelationModule, kMethod,
                            {kCorrelationClass, name});
    DIRInsert insert(table());
    WrittenName written(correlationName);
    (void)written.addTo(insert);
    qmd::Statement statement(qmd::controlConnection());
    return SQLUpdate(insert, statement);
}

// --- loading ---------------------------------------------------------------------------

ZQRC DRCorrelation::addColumnsSelect(DIRSelect& select, CorrelationTableColumns& row) {
    // The select delivers the name into row, so the caller has to keep row alive until the fetch
    // is done.
    ZQRC rc = select.addCol("correlationName", row.correlationName);
    if (rc != 0) rc.AddComment("DRCorrelation::addColumnsSelect");
    return rc;
}

void DRCorrelation::populateProxy(CorrelationTableColumns& row) {
    // The stored flag is not set here; each caller sets it once its fetch has succeeded.
    correlationName = row.correlationName.value();  // empty for NULL, as a new correlation has it
    // One object can be loaded with several rows in turn. Unloading drops the previous row's
    // description so that it is not taken for that of the new one.
    longDescription.unload();
}

int DRCorrelation::selectFirst(DIRSelect& select, ZQOdbcCursor& cursor,
                               CorrelationTableColumns& row, std::vector<DIRId>& ids, ZQRC& rc) {
    // Parameters count from 1 in the order of ids, which must be the order of the markers that
    // byRelations wrote. After a failed binding the rest of the loop and the later steps are
    // skipped.
    unsigned number = 1;
    for (DIRId& id : ids)
        if (rc == 0)
            rc = select.addParm(number++, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                id.getValue(), DIRId::kLength, nullptr);
    if (rc == 0) rc = addColumnsSelect(select, row);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return 0;
    // No row and a failed fetch both give 0, and only rc tells them apart. The object has not been
    // changed at this point, which the callers rely on.
    if (SQLFetch(select, cursor, rc) != 1) return 0;
    populateProxy(row);
    return 1;
}

ZQRC DRCorrelation::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "DRCorrelation::retrieveId";
    // Cleared first so that every failing path below leaves the object marked as not stored, even
    // when it held a correlation before.
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    CorrelationTableColumns row;
    ZQRC rc = addColumnsSelect(select, row);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        // A failed fetch keeps its own code; only a fetch that succeeded without a row becomes the
        // not-found failure.
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kCorrelationModule, kMethod,
                            {kCorrelationClass, ID.toString()});
    }
    populateProxy(row);
    stored = 1;
    return rc;
}

// Unlike retrieveId, this does not clear stored up front, so a search without a match leaves a
// loaded object as it was. The ids come by value, which gives the bindings buffers of their own
// for the length of the call.
ZQRC DRCorrelation::retrieveBy(const ZQSTRING& where, std::vector<DIRId> ids, const char* method) {
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(correlationsql::listTable(), where);
    CorrelationTableColumns row;
    ZQRC rc;
    if (selectFirst(select, cursor, row, ids, rc) == 1) {
        stored = 1;
        return rc;
    }
    if (rc != 0) return rc.AddComment(method);
    return qmd::failure(qmd::kNotFound, kCorrelationModule, method, {kCorrelationClass, name});
}

ZQRC DRCorrelation::retrieveByDRBV(BusinessView* ibv, DataResource* idr) {
    constexpr const char* kMethod = "DRCorrelation::retrieveByDRBV";
    // Checked here because both pointers are dereferenced for their ids below.
    if (!ibv || !idr) return qmd::failure(qmd::kNotStored, kCorrelationModule, kMethod);
    // The two lists must run in parallel: the first marker belongs to BV_TO_Correlation and takes
    // the step's id, the second to DR_TO_Correlation and takes the table's id. Swapping one list
    // alone would look for the wrong sources.
    return retrieveBy(correlationsql::byRelations({"BV_TO_Correlation", "DR_TO_Correlation"}),
                      {ibv->getDIRId(), idr->getDIRId()}, kMethod);
}

ZQRC DRCorrelation::retrieveByMap(Map* imap) {
    constexpr const char* kMethod = "DRCorrelation::retrieveByMap";
    if (!imap) return qmd::failure(qmd::kNotStored, kCorrelationModule, kMethod);
    return retrieveBy(correlationsql::byRelations({"MAP_TO_Correlation"}), {imap->getDIRId()},
                      kMethod);
}

// --- relations and removal ----------------------------------------------------------

ZQRC DRCorrelation::setRelated(RelationCollectionBase& relation, DIRBase* related,
                               const char* method) {
    // A relationship row refers to this correlation by its id, so the correlation's own row has to
    // exist first. This test comes before the one for null, so an unstored object given no partner
    // reports 3104, not 3106.
    if (!stored)
        return qmd::failure(qmd::kNotStored, kCorrelationModule, method, {kCorrelationClass, name});
    if (!related)
        return qmd::failure(qmd::kNullObject, kCorrelationModule, method,
                            {kCorrelationClass, name});
    return relation.addDB(related, 0);
}

ZQRC DRCorrelation::setBusinessViewRel(BusinessView* ibv) {
    return setRelated(*businessViewRel, ibv, "DRCorrelation::setBusinessViewRel");
}

ZQRC DRCorrelation::setDataResourceRel(DataResource* idr) {
    return setRelated(*dataResourceRel, idr, "DRCorrelation::setDataResourceRel");
}

ZQRC DRCorrelation::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "DRCorrelation::destroyId";
    // A local object is loaded for the id because the relations and the long description are
    // reached through an object. It has to live to the end of the method, since step points into
    // it.
    DRCorrelation doomed;
    if (ZQRC rc = doomed.retrieveId(ID); rc != 0) return rc.AddComment(kMethod);
    ZQRC rc;
    // The step must be found before the relations are destroyed, as the relationship row is what
    // leads to it.
    BusinessView* step = doomed.businessViewRel->getFirst(rc);  // owned by doomed's collection
    if (rc != 0) return rc.AddComment(kMethod);
    // With 0 this method leaves the relationship rows in place for the caller to handle.
    if (destroyRel != 0)
        if (rc = doomed.destroyRelations(ID); rc != 0) return rc.AddComment(kMethod);
    // The long description goes with the row: an object stored later under
    // the same id must not inherit it.
    if (rc = doomed.longDescription.removeDB(); rc != 0) return rc.AddComment(kMethod);
    qmd::Statement statement(qmd::controlConnection());
    if (rc = SQLDeleteId(table(), ID, statement); rc != 0) return rc;
    // A correlation tied to no step has no flag to recompute, so the deletion alone is the whole
    // job.
    if (!step) return rc;
    // Runs after the delete so that the step no longer finds the removed row: with two aliases of
    // one table before, one is left. A failure here comes when the deletes have already run, so
    // the caller has to roll back its unit of work to undo them.
    if (rc = step->adjustMultiDRLink(); rc != 0) return rc.AddComment(kMethod);
    return rc;
}
