// The star schema's listings: all, those with a host database name, those
// holding a table, and the find lists that the table and column searches
// walk beside their own: one row per pair of a found table (column) and a
// star schema holding it (its table), by the found object's id, then the
// star schema's.
#include <sqlext.h>

#include "StarSchema.h"
#include "controlsql.h"
#include "findcondition.h"
#include "qmdfailure.h"
#include "starschemacolumns.h"

namespace {

constexpr const char* kClass = "StarSchema";

ZQSTRING rel() { return qmd::prefixedTable("relationship"); }

// The star schemas joined with the pairs the subquery gives as (ssid, foundid).
ZQSTRING joinedWith(const ZQSTRING& pairs) {
    return " st join (" + pairs + ") f on f.ssid = st.rztid order by f.foundid, st.rztid";
}

}  // namespace

void StarSchema::closeList() {
    listCursor.reset();  // before the buffers it binds
    listSelect.reset();
    listColumns.reset();
}

ZQRC StarSchema::openList(const ZQSTRING& where, DIRId* parameter, const char* method, unsigned markers) {
    closeList();
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    listColumns = std::make_unique<StarSchemaTableColumns>();
    listSelect = std::make_unique<DIRSelect>(starschemacol::table(), where);
    ZQRC rc;
    if (parameter) {
        listParameter = *parameter;
        for (unsigned number = 1; rc == 0 && number <= markers; ++number)
            rc = listSelect->addParm(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                     listParameter.getValue(), DIRId::kLength, nullptr);
    }
    listColumns->addTo(*listSelect);
    if (rc == 0) rc = SQLSelect(*listSelect, *listCursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listColumns);
        return rc;
    }
    if (rc != 0) return rc;  // the listing stays open
    closeList();
    return qmd::failure(qmd::kNotFound, kStarModule, method, {kClass, name});
}

// The previous row's texts and relations are read afresh for the next.
ZQRC StarSchema::fetchNext(const char* method, bool tokens) {
    if (!listCursor) return qmd::failure(qmd::kNoListing, kStarModule, method);
    if (!listColumns) return qmd::failure(qmd::kNoListCursorBuffer, kStarModule, method);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kStarModule, method);
    longDescription.unload();
    graphicsData.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listColumns);
        return rc;
    }
    if (rc != 0) return rc;
    closeList();
    if (!tokens) return qmd::failure(qmd::kNotFound, kStarModule, method);
    return qmd::failure(qmd::kNotFound, kStarModule, method, {kClass, name});
}

ZQRC StarSchema::listFirst() { return openList("", nullptr, "StarSchema::listFirst"); }

ZQRC StarSchema::listFirstOneDatabase() {
    return openList(" where hostdbname <> '' ", nullptr, "StarSchema::listFirstOneDatabase");
}

ZQRC StarSchema::listFirstByDR(DIRId& inputDRID) {
    return openList(" where rztid in (select source_rztid from " + rel() +
                        " where relation_name='StarSchema_TO_DR' and target_rztid=?) ",
                    &inputDRID, "StarSchema::listFirstByDR");
}

ZQRC StarSchema::listNext() { return fetchNext("StarSchema::listNext", false); }

// The condition is the one the table search built over dr2; its marker, if
// any, takes the id of the object it names.
ZQRC StarSchema::listFirstByDRFind(const SearchCondition& whereClauseDR) {
    DIRId marked = whereClauseDR.marked() ? whereClauseDR.marked()->getDIRId() : DIRId();
    return openList(joinedWith("select source_rztid as ssid, target_rztid as foundid from " + rel() +
                               " where relation_name='StarSchema_TO_DR' and target_rztid in (select"
                               " dr2.rztid from " + qmd::prefixedTable("dataresource") + " dr2 " +
                               whereClauseDR.text() + ")"),
                    whereClauseDR.marked() ? &marked : nullptr, "StarSchema::listFirstByDRFind");
}

// The condition is the one the column search built, its columns qualified by
// a; one restricted to a star schema keeps that star schema alone, its id
// in the condition's marker and in a second one.
ZQRC StarSchema::listFirstByAttributeFind(const SearchCondition& whereClauseAttr) {
    DIRId marked = whereClauseAttr.marked() ? whereClauseAttr.marked()->getDIRId() : DIRId();
    const bool owner = whereClauseAttr.owner() != nullptr;
    return openList(joinedWith("select s.source_rztid as ssid, c.target_rztid as foundid from " + rel() +
                               " s, " + rel() +
                               " c where s.relation_name='StarSchema_TO_DR' and"
                               " c.relation_name='DR_TO_Attr_Rel' and c.source_rztid = s.target_rztid"
                               " and c.target_rztid in (select a.rztid from " +
                               qmd::prefixedTable("attribute") + " a " + whereClauseAttr.text() + ")" +
                               (owner ? " and s.source_rztid = ?" : "")),
                    whereClauseAttr.marked() ? &marked : nullptr, "StarSchema::listFirstByAttributeFind",
                    owner ? 2 : 1);
}

ZQRC StarSchema::listNextByDRFind() { return fetchNext("StarSchema::listNextByDRFind", true); }
