// The notification steps that a step or a process cascades to: on success
// only, on failure only, and on both. A notification step's program
// (through its program instance) is of program type 6; steps of the system
// processes are listed as well. The deletion of a step and the server's
// process job read these lists.
#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "ZQConfiguration.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kSuccess = "BV_POSTCASCADE_TO_BV";
constexpr const char* kFailure = "BV_POSTCAS_TO_BVFAIL";
constexpr const char* kProcessSuccess = "Process_TO_BVPOSTCAS";
constexpr const char* kProcessFailure = "Process_TO_BVPOSTCAF";

// The condition of a list: the targets of the argument's rows of the outer
// cascade relation (parameter 1) with (both) or without a row of the other
// one (parameter 2, compared as sourceIs spells it) for the same pair, that
// are notification steps.
ZQSTRING notificationCondition(const char* outer, const char* other, bool both,
                               const char* sourceIs = "source_rztid=?") {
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
        "(select target_rztid from " + relationship + " where relation_name='" + other + "' and " + sourceIs;
    return both ? head + "in " + otherRows + " and " + notifying + "))"
                : head + "NOT IN " + otherRows + ") and " + notifying + ")";
}

constexpr const char* kStep = "BusinessView * parentBV";
constexpr const char* kProcess = "Process * iprocess";

}  // namespace

ZQRC BusinessView::listFirstNotificationBVSuccess(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstNotificationBVSuccess", kStep,
                        notificationCondition(kSuccess, kFailure, false), 2);
}

ZQRC BusinessView::listFirstNotificationBVFail(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstNotificationBVFail", kStep,
                        notificationCondition(kFailure, kSuccess, false), 2);
}

ZQRC BusinessView::listFirstNotificationBVUnconditional(BusinessView* parentBV) {
    return listByObject(parentBV, qmd::kNoDefinitionToList, "listFirstNotificationBVUnconditional", kStep,
                        notificationCondition(kFailure, kSuccess, true), 2);
}

ZQRC BusinessView::listFirstNotificationBVSuccessProcess(Process* iprocess) {
    return listByObject(iprocess, qmd::kNoDefinitionToList, "listFirstNotificationBVSuccessProcess", kProcess,
                        notificationCondition(kProcessSuccess, kProcessFailure, false), 2);
}

ZQRC BusinessView::listFirstNotificationBVFailProcess(Process* iprocess) {
    // This list's failures have always named it with the "l" missing; the
    // text stays as those reading the comments know it.
    return listByObject(iprocess, qmd::kNoDefinitionToList, "listFirstNotificationBVFailProcess", kProcess,
                        notificationCondition(kProcessFailure, kProcessSuccess, false), 2,
                        "Called from BusinessView::listFirstNotificationBVFaiProcess");
}

ZQRC BusinessView::listFirstNotificationBVUnconditionalProcess(Process* iprocess) {
    return listByObject(iprocess, qmd::kNoDefinitionToList, "listFirstNotificationBVUnconditionalProcess", kProcess,
                        notificationCondition(kProcessFailure, kProcessSuccess, true, " source_rztid = ?"), 2);
}
