// The group's application-version row and the foreign keys of the promoted
// replicas, the last step of every successful promotion. First slice: the
// generator writes nothing yet and succeeds.
#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

int promoteAppVersionAndForeignKeys(SQLHENV, SQLHDBC, ProcessedObjectList**, const char* serverName, const char* alias,
                                    const char*, const char*, int32_t group, const char*, char*, PromoteScript*,
                                    PromoteScript*, StepCode&, sqlca&) {
    PromoteTrace trace(kFnAppVersion);
    trace.data2(1, serverName ? serverName : "", alias ? alias : "");
    trace.data(2, group);
    return trace.result(kOk);
}

}  // namespace satpromote
