// The conditions of the column search: the find builder (findcondition.h)
// in the column form, so that the column search writes its conditions as
// every other find query does, with the same checks on what users type.
#include "Attribute.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "findcondition.h"

namespace {

FindConditionForm columnForm(int qualify) {
    return {.qmdClass = kAttrClass, .module = kAttrModule, .qualify = qualify != 0};
}

const SqlDialect& dialect() { return qmd::controlConnection().dialect(); }

}  // namespace

ZQSTRING Attribute::buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int /*caseSensitive*/,
                                      ZQRC& rc, int qualify) {
    return buildFindCondition(columnForm(qualify), dialect(), findList, AndSeparator, rc);
}

ZQSTRING Attribute::getNameSingleQ(const ZQSTRING& text) {
    ZQSTRING doubled;
    (void)DIRBase::getNameSingleQ(text, doubled);
    return doubled;
}

ZQRC Attribute::buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                             ZQSTRING& whereClause) {
    return ::buildWhereIn(columnForm(0), dialect(), newCompValue, KVTColumn, OperEx, whereClause);
}

ZQRC Attribute::buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                                  ZQSTRING& whereClause) {
    return ::buildWhereBetween(columnForm(0), dialect(), newCompValue, KVTColumn, OperEx, whereClause);
}
