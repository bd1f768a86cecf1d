// The registrations of one source table (request kind 48). First slice:
// the generator writes nothing yet and succeeds.
#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

int promoteRegistrations(SQLHENV, SQLHDBC, ProcessedObjectList**, const char*, const char*, const char* owner,
                         const char* table, char*, PromoteScript*, StepCode&, sqlca&) {
    PromoteTrace trace(kFnRegistrations);
    trace.data2(1, owner ? owner : "", table ? table : "");
    return trace.result(kOk);
}

}  // namespace satpromote
