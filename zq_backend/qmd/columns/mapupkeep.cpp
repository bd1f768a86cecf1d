// Map: keeping the maps consistent when a source table, a correlation or the
// target table leaves a step, and one map's output and correlation links.
// The static operations work on the control tables with one statement per
// step over all maps concerned; a statement that finds nothing to delete is
// success, and no relation row or expression of a deleted map stays.
#include <sqlext.h>

#include <deque>
#include <variant>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "Map.h"
#include "controlsql.h"
#include "mapsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

constexpr const char* kModule = "QMDPMAP";
constexpr const char* kClass = "Map";

using Parm = std::variant<const DIRId*, ZQSTRING>;

ZQSTRING rel() { return qmd::prefixedTable("relationship"); }

// " term OR term ..." with one term per id.
ZQSTRING orChain(std::size_t count, const char* term) {
    ZQSTRING chain;
    for (std::size_t i = 0; i < count; ++i) chain += ZQSTRING(i == 0 ? " " : " OR ") + term;
    return chain;
}

// Runs one statement with its parameters in order; deleting or updating no
// row is success.
ZQRC run(const ZQSTRING& sql, const std::vector<Parm>& parms) {
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = statement.prepare(sql);
    std::deque<WideParameter> texts;  // live until the statement has run
    unsigned number = 0;
    for (const Parm& p : parms) {
        if (rc != 0) break;
        ++number;
        if (const DIRId* const* id = std::get_if<const DIRId*>(&p)) {
            rc = qmd::bindChars(statement, number, (*id)->getValue(), DIRId::kLength);
        } else {
            texts.emplace_back(std::get<ZQSTRING>(p));
            rc = texts.back().bind(statement, number, SQL_VARCHAR);
        }
    }
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

std::vector<Parm> idParms(const std::vector<DIRId>& ids) {
    std::vector<Parm> parms;
    for (const DIRId& id : ids) parms.emplace_back(&id);
    return parms;
}

// The ids of the listed maps; false for a missing map.
bool listedIds(ZQLIST<Map*>& maps, std::vector<DIRId>& ids) {
    for (std::size_t i = 0; i < maps.entries(); ++i) {
        if (!maps[i]) return false;
        ids.push_back(maps[i]->getDIRId());
    }
    return true;
}

// Every relation row, expression and long description of the maps.
ZQRC forgetMaps(const std::vector<DIRId>& ids) {
    const std::vector<Parm> parms = idParms(ids);
    ZQRC rc = run("DELETE FROM " + rel() +
                      " where relation_name in ('Attr_TO_MapIn_Rel','Attr_TO_MapOut_Rel','BV_TO_Map',"
                      "'MAP_TO_Correlation') and (" + orChain(ids.size(), "source_rztid = ?") + ")",
                  parms);
    if (rc == 0)
        rc = run("DELETE FROM " + qmd::prefixedTable("rztstrings") +
                     " where name in ('MAPexpression','MAPLDesc') and (" + orChain(ids.size(), "rztid = ?") + ")",
                 parms);
    return rc;
}

}  // namespace

ZQRC Map::removeTargetMapsBVDR(BusinessView* assocBV, DataResource* srcRes, ZQLIST<Map*>* mapsrcL) {
    constexpr const char* kMethod = "Map::removeTargetMapsBVDR";
    std::vector<DIRId> listed;
    if (!assocBV || !srcRes || !mapsrcL || mapsrcL->entries() == 0 || !listedIds(*mapsrcL, listed))
        return qmd::failure(qmd::kNotStored, kModule, kMethod);
    const DIRId step = assocBV->getDIRId(), table = srcRes->getDIRId();
    // The step's maps that read the table, as listFirstBVDR lists them.
    ZQRC rc = run("DELETE FROM " + qmd::prefixedTable("map") + mapsql::readsTable(),
                  {assocBV->getName(), &table, &step, &table, &step, srcRes->getName()});
    const ZQSTRING listedOutputs = "select target_rztid from " + rel() +
                                   " where relation_name='Attr_TO_MapOut_Rel' and (" +
                                   orChain(listed.size(), "source_rztid = ?") + ")";
    // The listed maps' target columns leave their tables.
    if (rc == 0)
        rc = run("DELETE FROM " + rel() + " where relation_name='DR_TO_Attr_Rel' and target_rztid in (" +
                     listedOutputs + ")",
                 idParms(listed));
    // Every other map, of any step, that writes one of those columns.
    std::vector<DIRId> all = listed;
    if (rc == 0) {
        Map finder;
        for (rc = finder.listFirstOtherBVMaps(mapsrcL); rc == 0; rc = finder.listNext())
            all.push_back(finder.getDIRId());
        if (isNotFound(rc)) rc = ZQRC();
    }
    if (rc == 0)
        rc = run("DELETE FROM " + qmd::prefixedTable("map") +
                     " where rztid in (select source_rztid from " + rel() +
                     " where relation_name='Attr_TO_MapOut_Rel' and target_rztid in(" + listedOutputs + "))",
                 idParms(listed));
    if (rc == 0)
        rc = run("DELETE FROM " + qmd::prefixedTable("attribute") + " where rztid in (" + listedOutputs + ")",
                 idParms(listed));
    if (rc == 0) rc = forgetMaps(all);
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQRC Map::removeTargetMapsCOR(DIRId correlationId) {
    const ZQSTRING ofCorrelation = "(select source_rztid from " + rel() +
                                   " where relation_name='MAP_TO_Correlation' and target_rztid = ?)";
    const std::vector<Parm> parms{&correlationId};
    ZQRC rc = run("DELETE FROM " + qmd::prefixedTable("map") + " where rztid in " + ofCorrelation, parms);
    if (rc == 0)
        rc = run("DELETE FROM " + rel() +
                     " where relation_name in ('Attr_TO_MapIn_Rel','Attr_TO_MapOut_Rel','BV_TO_Map')"
                     " and source_rztid in " + ofCorrelation,
                 parms);
    if (rc == 0)
        rc = run("DELETE FROM " + qmd::prefixedTable("rztstrings") +
                     " where name in ('MAPexpression','MAPLDesc') and rztid in " + ofCorrelation,
                 parms);
    // Last: the statements before find the maps through these rows.
    if (rc == 0)
        rc = run("DELETE FROM " + rel() + " where relation_name='MAP_TO_Correlation' and target_rztid = ?",
                 parms);
    if (rc != 0) rc.AddComment("Map::removeTargetMapsCOR");
    return rc;
}

ZQRC Map::unlinkTargetMaps(BusinessView* assocBV) {
    constexpr const char* kMethod = "Map::unlinkTargetMaps";
    if (!assocBV) return qmd::failure(qmd::kNotStored, kModule, kMethod);
    const DIRId step = assocBV->getDIRId();
    ZQRC rc = run("DELETE FROM " + rel() +
                      " where relation_name='Attr_TO_MapOut_Rel' and source_rztid in (select source_rztid"
                      " from " + rel() + " where relation_name='BV_TO_Map' and target_rztid=?)",
                  {&step});
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQRC Map::removeOutputAttribute() {
    constexpr const char* kMethod = "Map::removeOutputAttribute";
    if (!isvalid) return qmd::failure(qmd::kNotStored, kModule, kMethod, {kClass, name});
    ZQRC rc;
    Attribute* output = getOutputAttribute(rc);
    if (rc != 0 || !output) return rc;
    Attribute fresh;
    DIRId id = output->getDIRId();
    if (rc = fresh.retrieveId(id); rc != 0) return rc;
    return outputRel.destroyDB(&fresh);
}

ZQRC Map::setCorrelationName(DIRId icorrelId) {
    constexpr const char* kMethod = "Map::setCorrelationName";
    if (!isvalid) return qmd::failure(qmd::kNotStored, kModule, kMethod, {kClass, name});
    DRCorrelation correlation;
    if (ZQRC rc = correlation.retrieveId(icorrelId); rc != 0) return rc;
    const ZQRC rc = correlationRel.addDB(&correlation, 0);
    correlationRel.unload();  // it must not keep the local object; the next read finds the row
    return rc;
}

ZQRC Map::removeCorrelationName() {
    constexpr const char* kMethod = "Map::removeCorrelationName";
    if (!isvalid) return qmd::failure(qmd::kNotStored, kModule, kMethod, {kClass, name});
    ZQRC rc;
    DRCorrelation* current = getCorrelationObject(rc);
    if (rc != 0 || !current) return rc;
    DRCorrelation fresh;
    DIRId id = current->getDIRId();
    if (rc = fresh.retrieveId(id); rc != 0) return rc;
    return correlationRel.destroyDB(&fresh);
}
