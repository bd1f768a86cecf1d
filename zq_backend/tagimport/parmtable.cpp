/*
 * Holds the two decisions applyParm makes around a setter: whether a value is skipped, and which
 * tokens a too-long failure carries.
 */
#include "parmtable.h"

#include "qmdfailure.h"

ZQRC namingParm(ZQRC rc, const ZQSTRING& parmName) {
    if (rc.GetCode() != qmd::kTooLong) return rc;
    const ZQSTRING column = rc.token(0).empty() ? parmName : rc.token(0);
    rc.SetZQMessage(parmName, column);
    return rc;
}

bool skipsValue(ValueForm form, bool onlyWhenGiven, bool keepsDefaultName, const ZQSTRING& value) {
    // An empty Text value in a plain row is not skipped, so it reaches the setter.
    if (value.empty()) return onlyWhenGiven || form == ValueForm::LongText;
    return keepsDefaultName && value == ZQSTRING(kAbsentValue);
}
