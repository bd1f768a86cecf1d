// A step's SELECT list and INSERT, generated from its column maps over the
// target's columns, and its maps in select-list order.
#include "bvsql.h"
#include "qmdfailure.h"
#include "sqlcomments.h"

// Returns the address of the step's own sortedMaps, never null: a later call clears and refills
// the same list under anyone who still holds it. The pointer comes back on failure too, so the
// caller has to look at rc.
ZQPSORTEDLIST<Map>* BusinessView::getSortedMapList(ZQRC& rc) {
    sortedMaps.clear();
    (void)rel->maps.entries(rc);
    if (rc != 0) {
        rc.AddComment("BusinessView::genSelectStmt");
        return &sortedMaps;
    }
    rel->maps.unload();  // read afresh
    // The order comes from the sorted insert, not from the order of reading. A failure midway ends
    // the loop with rc set and the maps read so far in the list.
    for (Map* map = rel->maps.getFirst(rc); rc == 0 && map; map = rel->maps.getNext(rc)) sortedMaps.insert(map);
    return &sortedMaps;
}

namespace {

// The expression of a Token or Literal map, after the separator.
ZQRC appendExpression(Map& map, ZQSTRING& stmt, ZQSTRING& sep) {
    // The separator changes only once an expression was added, so the first item of the list has
    // none before it and a failed read leaves both stmt and sep as they were.
    ZQRC rc;
    const ZQSTRING expression = map.getExpression(rc);
    if (rc == 0) {
        stmt += sep + expression;
        sep = ", ";
    }
    return rc;
}

}  // namespace

// Writes one item for each target column that has a value, in the order of listFirstDR, and the
// FROM part last. compositeList makes the same choice for each column, so that the INSERT's column
// list and this list agree position by position; a changed rule in one needs the same change in
// the other.
ZQSTRING BusinessView::genAutoSelectStmt(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::genAutoSelectStmt";
    DataResource* target = getTargetResource(rc);
    if (rc == 0 && !target) rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
    // The Token case below depends on row.atomicFlag, so the flag is adjusted before the list is
    // built.
    if (rc == 0) rc = adjustAtomicFlag();
    if (rc != 0) return ZQSTRING();
    ZQSTRING stmt = row.selectDistinct != 0 ? "SELECT  DISTINCT " : "SELECT ", sep;
    bvsql::TypeInfoWalk walk(*this);
    bvsql::LiteralDefaults defaults(*this);
    // attributeColumn takes the names from the walk's current row, not from the map. The two are
    // paired by count alone: the first attribute map met in the loop uses the first row, the
    // second map the second row.
    if ((rc = walk.open(true)) != 0) return ZQSTRING();
    Attribute column;
    for (rc = column.listFirstDR(target); rc == 0; rc = column.listNext()) {
        if (column.getIsEditionCol() == 1) {
            stmt += sep + "&cur_edtn";
            sep = ", ";
            continue;
        }
        Map map;
        rc = map.retrieveBVOutputAttr(this, &column);
        // An unmapped column is left out unless it needs a literal. With A mapped, B unmapped with
        // getIsNull 1, and C unmapped with getIsNull 0 and no default in the CREATE TABLE text,
        // the list holds A's expression and C's literal.
        if (DIRBase::isNotFound(rc)) {
            bool applies = false;
            ZQSTRING literal;
            if ((rc = defaults.applies(column, applies, literal)) != 0) return ZQSTRING();
            if (applies) {
                stmt += sep + literal;
                sep = ", ";
            }
            continue;
        }
        if (rc != 0) return ZQSTRING();
        switch (map.getTypeOfMap()) {
        case Map::Token:
            // An atomic step's INSERT writes the token in its VALUES list.
            if (row.atomicFlag == 0) rc = appendExpression(map, stmt, sep);
            break;
        case Map::Literal:
            rc = appendExpression(map, stmt, sep);
            break;
        case Map::AttributeMap: {
            ZQSTRING text;
            rc = bvsql::attributeColumn(map, walk, true, kMethod, text);
            if (rc == 0) {
                stmt += sep + text;
                sep = ", ";
                // Only an attribute map uses up a row of the walk. Advancing for a Token or
                // Literal map as well would give the later attribute maps the wrong columns.
                rc = walk.advance();
            }
            break;
        }
        default:
            rc = bvsql::unknownMapKind(kMethod);
        }
        if (rc != 0) return ZQSTRING();
    }
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    const ZQSTRING from = getFromPartOfSelect(rc);
    return rc == 0 ? stmt + " " + from : ZQSTRING();
}

namespace {

// The atomic INSERT's column and VALUES lists: the mapped output columns in
// map order, then the unmapped columns that get the edition or a literal.
ZQRC atomicLists(BusinessView& step, DataResource& target, bvsql::LiteralDefaults& defaults, ZQSTRING& stmt,
                 ZQSTRING& values) {
    constexpr const char* kMethod = "BusinessView::genInsertStmt";
    // The opening bracket serves as the first separator of both lists, and genInsertStmt adds the
    // closing ones. An attribute map to A and a Token map T to B give "(A, B" and "(?, T".
    ZQSTRING sep = "(";
    // Both lists grow in the same call under one separator, so a column and its value keep the
    // same position. A refused name changes neither list.
    auto add = [&](const ZQSTRING& column, const ZQSTRING& value) {
        ZQSTRING checked;
        ZQRC rc = bvsql::name(column, kMethod, checked);
        if (rc == 0) {
            stmt += sep + checked;
            values += sep + value;
            sep = ", ";
        }
        return rc;
    };
    Attribute output;
    Map map;
    ZQRC rc = output.listFirstOutputMapSeqOrder(&step);
    if (rc != 0) return rc;  // no mapped output column: no INSERT
    ZQRC maps;
    for (maps = map.listFirstSeqOrder(&step); maps == 0; maps = map.listNext()) {
        if (rc != 0)  // the maps went on after the output columns ended
            return DIRBase::isNotFound(rc) ? bvsql::failure(qmd::kMapWithoutOutput, kMethod) : rc;
        // Literal and attribute maps become parameter markers, whose values come when the INSERT
        // is executed. A Token's expression stands in the text itself, which is why
        // genAutoSelectStmt leaves it out for an atomic step.
        ZQSTRING value = "?";
        if (map.getTypeOfMap() == Map::Token) value = map.getExpression(rc);
        else if (map.getTypeOfMap() != Map::Literal && map.getTypeOfMap() != Map::AttributeMap)
            rc = bvsql::unknownMapKind(kMethod);
        if (rc == 0) rc = add(output.getName(), value);
        if (rc != 0) return rc;
        // The code of this read is judged only later: not found is the normal end if no map
        // follows, but two maps over one output column fail with kMapWithoutOutput on the second
        // pass.
        rc = output.listNextMapSeqOrder();
    }
    if (!DIRBase::isNotFound(maps)) return maps;
    if (rc != 0 && !DIRBase::isNotFound(rc)) return rc;
    Attribute column;
    for (rc = column.listFirstDRNoMap(&target, &step); rc == 0; rc = column.listNext()) {
        bool applies = column.getIsEditionCol() == 1;
        ZQSTRING value = "&cur_edtn";
        // The edition column keeps the preset value and skips the lookup; for other columns
        // applies decides, and puts the literal in place of the preset.
        if (!applies && (rc = defaults.applies(column, applies, value)) != 0) return rc;
        if (applies && (rc = add(column.getName(), value)) != 0) return rc;
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// The composite INSERT's column list: every target column that the SELECT
// writes (mapped, the edition column, or one with a literal default).
ZQRC compositeList(BusinessView& step, DataResource& target, bvsql::LiteralDefaults& defaults, ZQSTRING& stmt) {
    constexpr const char* kMethod = "BusinessView::genInsertStmt";
    ZQSTRING sep = "(";
    Attribute column;
    ZQRC rc;
    for (rc = column.listFirstDR(&target); rc == 0; rc = column.listNext()) {
        bool written = column.getIsEditionCol() == 1;
        if (!written) {
            Map map;
            rc = map.retrieveBVOutputAttr(&step, &column);
            if (rc == 0) {
                const Map::MAPTYPEN kind = map.getTypeOfMap();
                // Only the column's name is written here, yet the kind is checked so that no name
                // enters the list for a map that genAutoSelectStmt would refuse.
                if (kind != Map::Token && kind != Map::Literal && kind != Map::AttributeMap)
                    return bvsql::unknownMapKind(kMethod);
                written = true;
            } else if (DIRBase::isNotFound(rc)) {
                ZQSTRING literal;
                if ((rc = defaults.applies(column, written, literal)) != 0) return rc;
            } else {
                return rc;
            }
        }
        if (!written) continue;
        ZQSTRING checked;
        if ((rc = bvsql::name(column.getName(), kMethod, checked)) != 0) return rc;
        stmt += sep + checked;
        sep = ", ";
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    stmt += ZQSTRING(")");
    return ZQRC();
}

}  // namespace

// An atomic step gets column and VALUES lists, another step a column list followed by a SELECT.
// insertStmt is set only after all parts succeeded, so a failure leaves its earlier text; unlike
// genDeleteStmt, this method does not call store.
ZQRC BusinessView::genInsertStmt() {
    constexpr const char* kComment = "BusinessView::genInsertStmt";
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return rc.AddComment(kComment);
    if (!target) return bvsql::failure(qmd::kStepWithoutTarget, "BusinessView::genInsertStatement");
    ZQSTRING table;
    if ((rc = target->getGeneratedName(kComment, table)) != 0) return rc.AddComment(kComment);
    if ((rc = adjustAtomicFlag()) != 0) return rc.AddComment(kComment);
    ZQSTRING stmt = "INSERT INTO " + table;
    bvsql::LiteralDefaults defaults(*this);
    if (row.atomicFlag != 0) {
        ZQSTRING values = " VALUES";
        if ((rc = atomicLists(*this, *target, defaults, stmt, values)) != 0) return rc.AddComment(kComment);
        stmt += ")" + values + ")";
    } else {
        if ((rc = compositeList(*this, *target, defaults, stmt)) != 0) return rc.AddComment(kComment);
        const long generated = getBLOBDATALength(rc);
        if (rc != 0) return rc.AddComment(kComment);
        // A length of 1 or more has the SELECT generated afresh, in step with compositeList; below
        // 1 the text of getSelectStmt is used without its comments. The bracket that closes the
        // column list is the only thing before it, as in "INSERT INTO T(A, B)SELECT ...".
        const ZQSTRING select = generated < 1 ? qmd::removeSQLComments(getSelectStmt(rc)) : genAutoSelectStmt(rc);
        if (rc != 0) return rc.AddComment(kComment);
        stmt += select;
    }
    insertStmt.setValue(stmt);
    return ZQRC();
}

// Not a plain read: each call generates the statement again and replaces the text in insertStmt.
ZQSTRING BusinessView::getInsertStmt(ZQRC& rc) {
    rc = genInsertStmt();
    return rc == 0 ? insertStmt.getValue(rc) : ZQSTRING();
}
