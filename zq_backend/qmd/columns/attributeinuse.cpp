// Whether a column may be removed or changed: the relations that use it,
// the texts of steps that name it, and the flag words of the maps that
// read it.
#include <sqlext.h>

#include "Attribute.h"
#include "DataResource.h"
#include "Map.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kInUse = "Attribute::isInUse";

// Whether a map of another step than bvID reads the column; a failed read
// is in rc.
bool readByOtherStep(const DIRId& column, const DIRId& bvID, ZQRC& rc) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING maps, relationship;
    rc = qmd::controlTable(c, "map", maps);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    // A map is the source of its BV_TO_Map row, its step the target.
    qmd::Statement statement(c);
    if (rc == 0)
        rc = statement.prepare(
            "SELECT rztid FROM " + maps + " where rztid in (select source_rztid from " +
            relationship + " where relation_name='Attr_TO_MapIn_Rel' and target_rztid = ?) and rztid not in"
            " (select source_rztid from " + relationship +
            " where relation_name='BV_TO_Map' and target_rztid = ?)");
    char found[DIRId::kLength + 1] = {};
    SQLLEN foundLength = 0;
    if (rc == 0) rc = qmd::bindChars(statement, 1, column.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 2, bvID.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &foundLength);
    return rc == 0 && statement.fetch(rc) == 1 && rc == 0;
}

// The names of the steps (or maps' steps) that a listing delivers, into names;
// its end (3142) is success.
template <class T, class Open, class Name>
ZQRC collect(Open open, Name nameOf, std::vector<ZQSTRING>& names) {
    T walker;
    ZQRC rc;
    for (rc = open(walker); rc == 0; rc = walker.listNext()) names.push_back(nameOf(walker));
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC Attribute::isInUse(int byPassInUse) {
    QmdTrace trace("Attribute::isInUse(const ZQBOOL byPassInUse)");
    DIRId unset;
    return isInUse(unset, byPassInUse);
}

ZQRC Attribute::isInUse(DIRId& bvID, int byPassInUse) {
    QmdTrace trace("Attribute::isInUse(DIRId & bvID,const ZQBOOL byPassInUse)");
    if (!stored) return qmd::failure(qmd::kNotStored, kAttrModule, kInUse);
    // Each count reads the relation; the first failed read is the answer.
    ZQRC rc;
    const auto has = [&rc](RelationCollectionBase& relation) { return relation.entries(rc) > 0; };
    if (has(*mapInputList)) {
        const bool otherSteps = byPassInUse == 0 || bvID.isUnset() || readByOtherStep(id, bvID, rc);
        if (rc != 0) return rc;
        if (otherSteps) return qmd::failure(qmd::kColumnMapped, kAttrModule, kInUse, {row.largeName});
    }
    if (rc != 0) return rc;
    if (has(*attributeLink1Rel)) return qmd::failure(qmd::kColumnFirstInLink, kAttrModule, kInUse);
    if (rc != 0) return rc;
    if (has(*attributeLink2Rel)) return qmd::failure(qmd::kColumnSecondInLink, kAttrModule, kInUse);
    if (rc != 0 || byPassInUse != 0) return rc;
    if (has(*primaryKeyMapRel)) return qmd::failure(qmd::kColumnPrimaryKeyPair, kAttrModule, kInUse);
    if (rc != 0) return rc;
    if (has(*foreignKeyMapRel)) return qmd::failure(qmd::kColumnForeignKeyPair, kAttrModule, kInUse);
    return rc;
}

ZQRC Attribute::isInUseTargetList() {
    QmdTrace trace("Attribute::isInUseTargetList()");
    stepsByRelation.clear();
    stepsByName.clear();
    if (!stored) return qmd::failure(qmd::kNotStored, kAttrModule, kInUse);
    const auto stepName = [](BusinessView& bv) { return bv.getName(); };
    const auto byRelation = [&](RelationCollectionBase& relation,
                                ZQRC (BusinessView::*open)(DIRId&)) {
        ZQRC rc;
        if (relation.entries(rc) == 0 || rc != 0) return rc;
        return collect<BusinessView>([&](BusinessView& bv) { return (bv.*open)(id); }, stepName,
                                     stepsByRelation);
    };
    ZQRC rc;
    if (mapInputList->entries(rc) > 0 && rc == 0)
        rc = collect<Map>([&](Map& m) { return m.listFirstInputAttr(id); },
                          [](Map& m) { return m.getBVName(); }, stepsByRelation);
    if (rc == 0) rc = byRelation(*attributeLink1Rel, &BusinessView::listFirstByJoinAttr1);
    if (rc == 0) rc = byRelation(*attributeLink2Rel, &BusinessView::listFirstByJoinAttr2);
    if (rc == 0) rc = byRelation(*primaryKeyMapRel, &BusinessView::listFirstByForeignKey);
    if (rc != 0) return rc;
    // The steps that read the column's table and name it in a text.
    DataResource* table = getDataResource(rc);
    if (rc != 0) return rc;
    for (auto open : {&BusinessView::listFirstBySourceDR, &BusinessView::listFirstByMapLiteral,
                      &BusinessView::listFirstManualSelect}) {
        if (!table) break;
        rc = collect<BusinessView>([&](BusinessView& bv) { return (bv.*open)(table, row.largeName); },
                                   stepName, stepsByName);
        if (rc != 0) return rc;
    }
    constexpr const char* kMethod = "Attribute::isInUseTargetList";
    if (!stepsByRelation.empty() && !stepsByName.empty())
        return qmd::failure(qmd::kColumnUsedBothWays, kAttrModule, kMethod);
    if (!stepsByRelation.empty()) return qmd::failure(qmd::kColumnUsedByRelation, kAttrModule, kMethod);
    if (!stepsByName.empty()) return qmd::failure(qmd::kColumnNamedInSteps, kAttrModule, kMethod);
    return ZQRC();
}

ZQRC Attribute::isInUseReplication(std::uint32_t attrFlags) {
    QmdTrace trace("Attribute::isInUseReplication(ZQULONG attrFlags)");
    if (!stored) return qmd::failure(qmd::kNotStored, kAttrModule, "Attribute::isInUseReplication");
    Map reader;
    ZQRC rc;
    for (rc = reader.listFirstInputAttr(id); rc == 0; rc = reader.listNext())
        if ((attrFlags & reader.getAttr1Flags()) != 0)
            return qmd::failure(qmd::kColumnMapped, kAttrModule, kInUse, {row.largeName});
    return isNotFound(rc) ? ZQRC() : rc;
}
