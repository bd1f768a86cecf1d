// A composite step's UPDATE of its target from its sources, with the
// subselect correlated with the target row, and the older SELECT generator
// of the control-database migration.
#include "AttributeLink.h"
#include "DRCorrelation.h"
#include "bvsql.h"
#include "qmdfailure.h"
#include "sqlcomments.h"

namespace {

// The blanks let the alias follow a table name directly. In a key match they give, for instance,
// "C1.ID =  T .CUST", which SQL reads as T.CUST.
constexpr const char* kTargetAlias = " T ";

// The position of " WHERE " (else "\nWHERE\n") in text, in any letter case
// and outside quoted literals and delimited identifiers; npos when absent.
std::size_t whereKeyword(const ZQSTRING& text) {
    // The whole text is searched for the blank form before the newline form is tried, so a later "
    // WHERE " wins over an earlier "\nWHERE\n". A quote that never closes hides the rest of the
    // text.
    for (const std::u16string_view keyword : {u" WHERE ", u"\nWHERE\n"}) {
        char16_t quote = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (quote) {
                if (c == quote) quote = 0;  // a doubled quote closes and opens again
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            if (ZQSTRING(text.subString(i, keyword.size())).compareTo(keyword, RWWString::ignoreCase) == 0) return i;
        }
    }
    return ZQSTRING::npos;
}

// The key match of one WHERE condition: the source column (by the map that
// writes the target column, its correlation and alias) = T.target column.
// A condition without two columns is no key match and gives nothing.
ZQRC keyMatch(BusinessView& step, AttributeLink& link, const char* method, ZQSTRING& out) {
    out = ZQSTRING();
    ZQRC rc;
    Attribute* source = link.getAttribute1(rc);
    Attribute* target = rc == 0 ? link.getAttribute2(rc) : nullptr;
    // A missing column leaves rc at 0 and out empty, which the caller takes as a condition to
    // skip.
    if (rc != 0 || !source || !target) return rc;
    ZQSTRING column = source->getName(), table = source->getDRName();
    Map map;
    rc = map.retrieveBVOutputAttr(&step, target);
    if (rc == 0) {
        const Attribute* input = map.getInputAttribute(rc);
        if (rc != 0) return rc;
        // The map's column name counts only if the map reads this very source attribute; a map fed
        // by another column must not lend its name to the key.
        if (input && input->getDIRId() == source->getDIRId() && !map.getIAttrCRELName().empty())
            column = map.getIAttrCRELName();
        DRCorrelation correlation;
        rc = correlation.retrieveByMap(&map);
        if (rc == 0 && !correlation.getCorrelationName().empty()) table = correlation.getCorrelationName();
    }
    // Not found is accepted: without a map or a correlation, the names set so far stand.
    if (rc != 0 && !DIRBase::isNotFound(rc)) return rc;
    ZQSTRING checkedTable, checkedColumn, targetColumn;
    rc = bvsql::qualified(table, method, checkedTable);
    if (rc == 0) rc = bvsql::name(column, method, checkedColumn);
    if (rc == 0) rc = bvsql::name(target->getName(), method, targetColumn);
    if (rc == 0) out = checkedTable + "." + checkedColumn + " = " + kTargetAlias + "." + targetColumn;
    return rc;
}

}  // namespace

// With userGenUpdateStmt set, the held text is returned as it is; otherwise each call generates it
// anew. A failed generation leaves the held text alone, while an empty result with rc 0, as for an
// atomic step, clears it.
ZQSTRING BusinessView::getUpdateStmt(ZQRC& rc) {
    if (row.userGenUpdateStmt == 0) {
        const ZQSTRING generated = genUpdateStmt(rc);
        if (rc != 0) return ZQSTRING();
        if (generated.empty())
            updateStmt.clear();
        else
            updateStmt.setValue(generated);
    }
    return updateStmt.getValue(rc);
}

ZQSTRING BusinessView::genUpdateStmt(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::genUpdateStmt";
    DataResource* target = getTargetResource(rc);
    if (rc == 0 && !target) rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
    ZQSTRING table;
    if (rc == 0) rc = target->getGeneratedName(kMethod, table);
    // This writes the step's row when the computed flag differs from the held one, so asking for
    // the text can fail on that update. It must run before the flag is tested.
    if (rc == 0) rc = adjustAtomicFlag();
    if (rc != 0 || row.atomicFlag != 0) return ZQSTRING();  // an atomic step has no UPDATE
    ZQSTRING stmt = "UPDATE " + table + kTargetAlias + " " + "\nSET ", sep = "(";
    Attribute column;
    // SET pairs columns and values by position. This walk and the one in genAutoSelectStmtUpdate
    // must therefore visit the target's columns in the same order and skip the same unmapped ones.
    for (rc = column.listFirstDR(target); rc == 0; rc = column.listNext()) {
        Map map;
        rc = map.retrieveBVOutputAttr(this, &column);
        if (DIRBase::isNotFound(rc)) continue;  // the SELECT does not write it
        ZQSTRING name;
        if (rc == 0) rc = bvsql::name(column.getName(), kMethod, name);
        if (rc != 0) return ZQSTRING();
        stmt += sep + name;
        sep = ", ";
    }
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    stmt += ZQSTRING(")=\n(\n");
    const long generated = getBLOBDATALength(rc);
    if (rc != 0) return ZQSTRING();
    ZQSTRING select;
    if (generated < 1) {
        // The text is embedded in a longer statement, where a trailing "--" comment would swallow
        // the parenthesis that closes EXISTS on the same line.
        select = qmd::removeSQLComments(getSelectStmt(rc));
        stmt += select;
    } else {
        ZQSTRING where, values;
        int hasAttributeMap = 0;
        select = genAutoSelectStmtUpdate(rc, where, hasAttributeMap, values);
        // Without an attribute map the bare values do: columns A and B with literals 1 and 2 give
        // (A, B)=( 1, 2 ). The full SELECT is still needed for EXISTS below.
        stmt += hasAttributeMap ? select : values;
    }
    if (rc != 0) return ZQSTRING();
    stmt += ZQSTRING(" \n) ");
    AttributeLink link;
    rc = link.listFirstWhere(this);
    // Without this, target rows that match no source row would be set to nulls or to the bare
    // literals. A step without key conditions gets no WHERE, so its UPDATE covers every target
    // row.
    if (rc == 0) stmt += "\nWHERE EXISTS (  " + select + " ) ";
    else if (DIRBase::isNotFound(rc)) rc = ZQRC();
    else return ZQSTRING();
    updateStmt.setValue(stmt);
    return stmt;
}

// The caller passes hasAttributeMap as 0 and values empty, since neither is reset here. On return
// where holds the FROM part from its own WHERE keyword on, or is unchanged if there is none.
ZQSTRING BusinessView::genAutoSelectStmtUpdate(ZQRC& rc, ZQSTRING& where, int& hasAttributeMap, ZQSTRING& values) {
    constexpr const char* kMethod = "BusinessView::genAutoSelectStmtUpdate";
    DataResource* target = getTargetResource(rc);
    if (rc == 0 && !target) rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
    if (rc != 0) return ZQSTRING();
    ZQSTRING stmt = row.selectDistinct != 0 ? "SELECT \n DISTINCT " : "SELECT \n", sep = " ";
    bvsql::TypeInfoWalk walk(*this);
    if ((rc = walk.open(true)) != 0) return ZQSTRING();
    Attribute column;
    for (rc = column.listFirstDR(target); rc == 0; rc = column.listNext()) {
        Map map;
        rc = map.retrieveBVOutputAttr(this, &column);
        if (DIRBase::isNotFound(rc)) continue;
        if (rc != 0) return ZQSTRING();
        const Map::MAPTYPEN kind = map.getTypeOfMap();
        if (kind == Map::Literal || (kind == Map::Token && row.atomicFlag == 0)) {
            const ZQSTRING expression = map.getExpression(rc);
            if (rc != 0) return ZQSTRING();
            stmt += sep + expression;
            // After an attribute map this can begin with a comma, as sep is shared with stmt;
            // genUpdateStmt uses values only when no such map was met.
            values += sep + expression;
            sep = ", \n ";
        } else if (kind == Map::AttributeMap) {
            hasAttributeMap = 1;
            ZQSTRING text;
            if ((rc = bvsql::attributeColumn(map, walk, true, kMethod, text)) != 0) return ZQSTRING();
            stmt += sep + text;
            sep = ", \n ";
            // Only attribute maps move the walk on; advancing for a literal would put it out of
            // step with the next attribute map.
            if ((rc = walk.advance()) != 0) return ZQSTRING();
        } else if (kind != Map::Token) {
            rc = bvsql::unknownMapKind(kMethod);
            return ZQSTRING();
        }
    }
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    stmt += ZQSTRING("\n");
    const ZQSTRING from = getFromPartOfSelect(rc);
    if (rc != 0) return ZQSTRING();
    AttributeLink link;
    rc = link.listFirstWhere(this);
    if (DIRBase::isNotFound(rc)) {
        rc = ZQRC();
        return stmt + from;
    }
    if (rc != 0) return ZQSTRING();
    // The FROM part as written, its own WHERE conditions in parentheses.
    const std::size_t p = whereKeyword(from);
    if (p == ZQSTRING::npos) {
        stmt += " " + from + " \n WHERE ";
        sep = " ";
    } else {
        // p is the blank or newline before the keyword, so 6 passes it and the five letters: in "
        // FROM A WHERE X = 1" p is 7 and q is 13.
        const std::size_t q = p + 6;
        where = from.subString(p);
        // AND binds tighter than OR: without the parentheses, "X = 1 OR Y = 2" would apply the key
        // match to Y = 2 alone.
        stmt += " " + from.subString(0, q) + " ( " + from.subString(q) + " ) ";
        sep = " AND \n ";
    }
    for (; rc == 0; rc = link.listNext()) {
        ZQSTRING match;
        if ((rc = keyMatch(*this, link, kMethod, match)) != 0) return ZQSTRING();
        if (match.empty()) continue;
        stmt += sep + match;
        sep = " AND \n ";
    }
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    rc = ZQRC();
    return stmt;
}

// Follows the step's maps in sequence order, not the target's columns, and passes over map kinds
// it does not handle, where genAutoSelectStmtUpdate fails on an unknown one.
ZQSTRING BusinessView::genAutoSelectStmtOLD(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::genSelectStatement";
    if ((rc = adjustAtomicFlag()) != 0) return ZQSTRING();
    bvsql::TypeInfoWalk walk(*this);
    if ((rc = walk.open(false)) != 0) return ZQSTRING();
    ZQSTRING stmt = row.selectDistinct != 0 ? "SELECT  DISTINCT " : "SELECT ", sep;
    Map map;
    for (rc = map.listFirstSeqOrder(this); rc == 0; rc = map.listNext()) {
        const Map::MAPTYPEN kind = map.getTypeOfMap();
        ZQSTRING text;
        if (kind == Map::AttributeMap) {
            if ((rc = bvsql::attributeColumn(map, walk, false, kMethod, text)) == 0) rc = walk.advance();
        } else if (kind == Map::Literal || (kind == Map::Token && row.atomicFlag == 0)) {
            text = map.getExpression(rc);
        } else {
            continue;
        }
        if (rc != 0) return ZQSTRING();
        stmt += sep + text;
        sep = ", ";
    }
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    const ZQSTRING from = bvsql::fromPart(*this, true, rc);
    return rc == 0 ? stmt + from : ZQSTRING();
}
