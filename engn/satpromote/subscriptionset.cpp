// One subscription set turned into its rows (request kind 49, and each
// member of kinds 50 and 51). First slice: the generator writes nothing
// yet and succeeds.
#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

int promoteSubscriptionSet(SQLHENV, SQLHDBC, ProcessedObjectList**, const char*, const char*, const char*,
                           const char* applyQualifier, const char*, const char* setName, const char*, const char*,
                           const char*, const char*, const char*, const char* whosOnFirst, const char*, const char*,
                           const char*, const char*, const char*, const char*, int32_t, const char*, char*,
                           PromoteScript*, PromoteScript*, PromoteScript*, PromoteScript*, StepCode&, sqlca&) {
    PromoteTrace trace(kFnSubscriptionSet);
    trace.data2(1, applyQualifier ? applyQualifier : "", setName ? setName : "");
    trace.data(2, whosOnFirst ? whosOnFirst : "");
    return trace.result(kOk);
}

}  // namespace satpromote
