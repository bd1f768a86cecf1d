// SearchCriteria: one condition of the find dialog, as the GUI builds it: the
// display name of a search attribute, an operator and the value to compare
// with, as the user typed it. It is never stored; the find queries of the
// metadata classes turn a list of them into the condition of their select
// (findcondition.h).
#pragma once

#include "DIRBase.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class SearchCriteria : public DIRBase {
public:
    SearchCriteria() = default;
    ~SearchCriteria() override = default;

    ZQRC setAttributeName(const ZQSTRING& text) { return set(attributeName_, text); }
    ZQRC setOperatorExp(const ZQSTRING& text) { return set(operatorExp_, text); }
    ZQRC setComparisonValue(const ZQSTRING& text) { return set(comparisonValue_, text); }
    ZQSTRING getAttributeName() const { return attributeName_; }
    ZQSTRING getOperatorExp() const { return operatorExp_; }
    ZQSTRING getComparisonValue() const { return comparisonValue_; }

private:
    static ZQRC set(ZQSTRING& field, const ZQSTRING& text) {
        field = text;
        return ZQRC();
    }

    ZQSTRING attributeName_;
    ZQSTRING operatorExp_;
    ZQSTRING comparisonValue_;
};
