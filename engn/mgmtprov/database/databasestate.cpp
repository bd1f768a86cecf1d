// The database class's state methods. Drop calls the engine as the client:
// an alias the engine does not know ends the call as not found, without
// ReturnValue; any other refusal stands in ReturnValue.
#include <cstring>

#include "databaseclass.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceDrop = 0x1BC0004D;

}  // namespace

HRESULT wmiDropDatabase(const char* alias, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDrop);
    trace.data(1, std::strlen(alias), alias);
    sqledrpd_api(alias, nullptr, &ca);
    if (ca.sqlcode == SQLE_RC_ALIAS_NOT_FOUND) {
        ca = {};
        return trace.result(WBEM_E_NOT_FOUND);
    }
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqledrpd", nullptr, ca);
    return trace.result(S_OK);
}
