// The FROM part of a step's SELECT, generated from its source tables and
// conditions (column links), and its GROUP BY list from its Attribute maps.
#include <algorithm>
#include <vector>

#include "AttributeLink.h"
#include "InformationResource.h"
#include "bvsql.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kMethod = "BusinessView::genSelectStatement";

// One join of the FROM part: equal when both tables and the kind are.
struct joinStruct {
    ZQSTRING leftTable, rightTable, joinKind, onCondition;
    bool sameJoin(const joinStruct& o) const {
        return leftTable == o.leftTable && rightTable == o.rightTable && joinKind == o.joinKind;
    }
};

// One side of a condition: its column's table and "table.column", or, with
// no column, the literal for both. required: a side with neither column
// nor literal fails with 3104.
ZQRC operand(AttributeLink& link, int side, bool required, bool needColumn, ZQSTRING& table, ZQSTRING& text) {
    ZQRC rc;
    Attribute* column = side == 1 ? link.getAttribute1(rc) : link.getAttribute2(rc);
    if (rc != 0) return rc;
    if (column) {
        ZQSTRING name;
        if ((rc = bvsql::qualified(column->getDRName(), kMethod, table)) != 0) return rc;
        if ((rc = bvsql::name(column->getName(), kMethod, name)) != 0) return rc;
        text = table + "." + name;
        return ZQRC();
    }
    if (needColumn) return bvsql::failure(qmd::kNotStored, kMethod);
    text = side == 1 ? link.getLiteral1(rc) : link.getLiteral2(rc);
    if (rc != 0) return rc;
    if (required && text.empty()) return bvsql::failure(qmd::kNotStored, kMethod);
    table = text;
    return ZQRC();
}

// The condition as first operand, operator, second operand.
ZQRC condition(AttributeLink& link, bool required, bool needColumns, joinStruct& join) {
    ZQSTRING first, second;
    ZQRC rc = operand(link, 1, required, needColumns, join.leftTable, first);
    if (rc == 0) rc = operand(link, 2, required, needColumns, join.rightTable, second);
    if (rc == 0) join.onCondition = first + link.getOperatorExp() + second;
    return rc;
}

// The source tables that no join touches, after " ".
ZQRC unjoinedTables(BusinessView& step, bool older, ZQSTRING& text, ZQSTRING& sep) {
    DataResource table;
    DIRId stepId = step.getDIRId();
    ZQRC rc;
    for (rc = table.listFirstBVDRNOJOIN(stepId); rc == 0; rc = table.listNext()) {
        const InformationResource* source = table.getInformationResource(rc);
        if (rc != 0) return rc;
        if (!source) return bvsql::failure(qmd::kNotStored, kMethod);
        ZQSTRING name;
        if (source->getSubdbType() == IR_SDBTYPE_FFREMOTE) {
            name = "&FTPfileName";  // the transferred file, named per run
        } else if (older && source->getSubdbType() == IR_SDBTYPE_FFLOCAL) {
            // A local file's path without its enclosing characters, in backquotes.
            const ZQSTRING path = table.getName();
            const ZQSTRING inner = path.size() >= 2 ? path.subString(1, path.size() - 2) : ZQSTRING();
            if (inner.find(u'`') != ZQSTRING::npos) return bvsql::failure(qmd::kNameRefused, kMethod, {path});
            name = "`" + inner + "`";
        } else if ((rc = table.getGeneratedName(kMethod, name)) != 0) {
            return rc;
        }
        text += sep + name;
        sep = ",";
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// The special joins in condition order, a join that gains a condition moved
// to the end with " AND " and the condition added.
ZQRC specialJoins(BusinessView& step, bool older, ZQSTRING& text, ZQSTRING& sep) {
    std::vector<joinStruct> joins;
    AttributeLink link;
    ZQRC rc;
    for (rc = link.listFirstSpecialJoin(&step); rc == 0; rc = link.listNext()) {
        joinStruct join;
        if ((rc = condition(link, false, older, join)) != 0) return rc;
        join.joinKind = link.getName();
        for (auto it = joins.begin(); it != joins.end(); ++it) {
            if (!it->sameJoin(join)) continue;
            join.onCondition = it->onCondition + " AND " + join.onCondition;
            joins.erase(it);
            break;
        }
        joins.push_back(join);
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    for (const joinStruct& j : joins) {
        text += sep + j.leftTable + " " + j.joinKind + " JOIN " + j.rightTable + " ON ( " + j.onCondition + " )";
        sep = " , ";
    }
    return ZQRC();
}

// The conditions that first opens after keyword: row expressions of
// rowType, conditions of the kinds in conditionTypes (needColumns: over two
// columns), the others only setting the connector.
template <class First>
ZQRC conditions(First first, const char* keyword, attLinkType rowType, std::initializer_list<attLinkType> conditionTypes,
                bool needColumns, ZQSTRING& text) {
    AttributeLink link;
    ZQSTRING sep;
    ZQRC rc;
    for (rc = first(link); rc == 0; rc = link.listNext()) {
        if (sep.empty()) text += ZQSTRING(keyword);
        const attLinkType type = link.getLinkType();
        if (type == rowType) {
            const ZQSTRING expression = link.getRowExpression(rc);
            if (rc != 0) return rc;
            text += sep + expression;
        } else if (std::find(conditionTypes.begin(), conditionTypes.end(), type) != conditionTypes.end()) {
            joinStruct written;
            if ((rc = condition(link, true, needColumns, written)) != 0) return rc;
            text += sep + written.onCondition;
        }
        sep = link.getUseANDSep() != 0 ? " AND " : " OR ";
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace

namespace bvsql {

ZQSTRING fromPart(BusinessView& step, bool older, ZQRC& rc) {
    ZQSTRING text = " FROM ", sep = " ";
    if ((rc = unjoinedTables(step, older, text, sep)) != 0) return ZQSTRING();
    if ((rc = specialJoins(step, older, text, sep)) != 0) return ZQSTRING();
    const auto where = [&](AttributeLink& l) { return l.listFirstWhere(&step); };
    const auto having = [&](AttributeLink& l) { return l.listFirstHaving(&step); };
    if (older)
        rc = conditions(where, " WHERE ", FREE_EXPRESSION, {JOIN}, true, text);
    else
        rc = conditions(where, " WHERE ", FREE_EXPRESSION, {JOIN, EXPRESSION}, false, text);
    if (rc != 0) return ZQSTRING();
    if (step.getGroupBy() != 0) {
        const ZQSTRING list = older ? step.getGroupByClause(rc) : step.getGeneratedGroupByClause(rc);
        if (rc != 0) return ZQSTRING();
        text += " GROUP BY " + list;
    }
    if (older)
        rc = conditions(having, " HAVING ", FREE_EXPRESSION_HAVING, {}, true, text);
    else
        rc = conditions(having, " HAVING ", FREE_EXPRESSION_HAVING, {EXPRESSION_HAVING}, false, text);
    return rc == 0 ? text : ZQSTRING();
}

}  // namespace bvsql

ZQSTRING BusinessView::generateFromPartOfSelect(ZQRC& rc) { return bvsql::fromPart(*this, false, rc); }

ZQRC BusinessView::genGroupByClause() {
    constexpr const char* kGroupBy = "BusinessView::genGroupByClause";
    bvsql::TypeInfoWalk walk(*this);
    if (ZQRC rc = walk.open(false); rc != 0) return rc;
    ZQSTRING clause, sep;
    Map map;
    ZQRC rc;
    for (rc = map.listFirstSeqOrder(this); rc == 0; rc = map.listNext()) {
        if (map.getTypeOfMap() != Map::AttributeMap) continue;
        ZQSTRING column;
        if ((rc = bvsql::attributeColumn(map, walk, false, kGroupBy, column)) != 0) return rc;
        clause += sep + column;
        sep = ", ";
        if ((rc = walk.advance()) != 0) return rc;
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    if (clause.empty())
        groupByClause.clear();
    else
        groupByClause.setValue(clause);
    return ZQRC();
}

ZQSTRING BusinessView::getGeneratedGroupByClause(ZQRC& rc) {
    rc = genGroupByClause();
    return rc == 0 ? groupByClause.getValue(rc) : ZQSTRING(" ");
}
