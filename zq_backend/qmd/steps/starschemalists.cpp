// The star schema's listings: all, those with a host database name, those
// holding a table, and the find lists that the table and column searches
// walk beside their own: one row per pair of a found table (column) and a
// star schema holding it (its table), by the found object's id, then the
// star schema's.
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

ZQRC StarSchema::openList(const ZQSTRING& where, DIRId* parameter, const char* method, unsigned markers) {
    std::vector<qmd::ListParameter> parameters;
    if (parameter) parameters.assign(markers, *parameter);
    return loadListed(listing.first(
        *this, starschemacol::table(), where, std::move(parameters),
        [](StarSchemaTableColumns& row, DIRSelect& select) {
            row.addTo(select);
            return ZQRC();
        },
        {.module = kStarModule, .method = method, .tokens = {kClass, name}}, method));
}

// The previous row's texts and relations are read afresh for the next.
ZQRC StarSchema::fetchNext(const char* method, bool tokens) {
    if (ZQRC rc = listing.checkOpen(kStarModule, method); rc != 0) return rc;
    longDescription.unload();
    graphicsData.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    qmd::ListEnd end{.module = kStarModule, .method = method};
    if (tokens) end.tokens = {kClass, name};
    return loadListed(listing.next(*this, end));
}

ZQRC StarSchema::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row());
    return rc;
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
