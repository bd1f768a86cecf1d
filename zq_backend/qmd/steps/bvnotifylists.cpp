// The notification steps that a step cascades to: on success only, on
// failure only, and on both. A notification step's program (through its
// program instance) is of program type 6. The deletion of a step reads
// these lists too.
#include <string>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kSuccess = "BV_POSTCASCADE_TO_BV";
constexpr const char* kFailure = "BV_POSTCAS_TO_BVFAIL";

// The condition of a list: the targets of the step's rows of the outer
// cascade relation (parameter 1) with (both) or without a row of the other
// one (parameter 2) for the same pair, that are notification steps.
ZQSTRING notificationCondition(const char* outer, const char* other, bool both) {
    const ZQSTRING relationship = ZQConfiguration::getPrefix() + ".relationship";
    const ZQSTRING notifying =
        " target_rztid in (select source_rztid from " + relationship +
        " where relation_name='BV_TO_AggregFunc' and target_rztid in (select source_rztid from " + relationship +
        " where relation_name='UDP_TO_AggreFuncs' and target_rztid in (select source_rztid from " + relationship +
        " where relation_name='UDP_TO_ProgType' and target_rztid in (select rztid from " +
        ZQConfiguration::getPrefix() + ".progtype where prognum=6))))";
    const ZQSTRING head = " WHERE rztid in (select target_rztid from " + ZQConfiguration::getPrefix() +
                          ".RELATIONSHIP WHERE source_rztid = ? and relation_name = '" + outer + "' and target_rztid ";
    const ZQSTRING otherRows =
        "(select target_rztid from " + relationship + " where relation_name='" + other + "' and source_rztid=?";
    return both ? head + "in " + otherRows + " and " + notifying + "))"
                                   : head + "NOT IN " + otherRows + ") and " + notifying + ")";
}

}  // namespace

ZQRC BusinessView::notificationList(BusinessView* parentBV, const ZQSTRING& where, const char* member) {
    const std::string method = std::string("BusinessView::") + member;
    if (!parentBV) return qmd::failure(qmd::kNullObject, kBVModule, method.c_str(), {kBVClass, member});
    const std::string signature = method + "(BusinessView * parentBV)";
    const DIRId parent = parentBV->getDIRId();
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = where,
                     .ids = {parent, parent}});
}

ZQRC BusinessView::listFirstNotificationBVSuccess(BusinessView* parentBV) {
    return notificationList(parentBV, notificationCondition(kSuccess, kFailure, false),
                            "listFirstNotificationBVSuccess");
}

ZQRC BusinessView::listFirstNotificationBVFail(BusinessView* parentBV) {
    return notificationList(parentBV, notificationCondition(kFailure, kSuccess, false), "listFirstNotificationBVFail");
}

ZQRC BusinessView::listFirstNotificationBVUnconditional(BusinessView* parentBV) {
    return notificationList(parentBV, notificationCondition(kFailure, kSuccess, true),
                            "listFirstNotificationBVUnconditional");
}
