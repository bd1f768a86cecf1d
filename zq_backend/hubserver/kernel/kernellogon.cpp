// A client's log-on: the user id and password of the request against the
// warehouse users. An accepted log-on carries back the control-database
// connection data that the server itself uses, which the client needs for
// a connection of its own; they travel in the reply, whose password is
// masked wherever a message is printed, and are never traced.
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQUser.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMethod = "ZQKernel::AuthenticateUser";

void logonTrace(std::string_view text, const ZQSTRING& user) {
    if (kernelTraceLevel() > 1) traceDetail("ZQTrace: ts=", text, user.toAscii());
}

// The four rows of QMD in the order they are read; false with the report
// made when one is missing, the request unchanged.
bool readConnectionData(ZQSTRING (&values)[4], ZQRC& rc) {
    static constexpr const char* kRows[] = {"prefix", "userid", "password", "CONTROLDATABASEID"};
    for (int i = 0; i < 4; ++i) {
        values[i] = ZQConfiguration::getValueString(COMP_QMD, kRows[i], rc);
        if (rc != 0) {
            logRunTimeError(rc, kMethod, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kRows[i]});
            return false;
        }
    }
    return true;
}

}  // namespace

ZQRC ZQKernel::AuthenticateUser(ZQKernelMessage& request) {
    KernelTrace trace(kMethod);
    const ZQSTRING user = request.GetUserid();
    logonTrace("\tGet CDB info for user.", user);
    ZQUser person;
    ZQRC rc = person.sync_retrieveByUserID(user);
    if (rc != 0) {
        logonTrace("\tUnable to retrive CDB info for user.", user);
        logQMDError(rc, kMethod, srvcode::kUserNotRead, ZQSTRING(), 0, {user, request.GetOriginQueueHost()});
        return rc;
    }
    logonTrace("\tOK, retrieved user info for user.", user);
    // A locked-out user is refused as a wrong password is.
    if (person.getLockOutInd() != 0 || person.sync_verifyPassword(request.GetPassword()) != 1) {
        logKernelError(rc, kMethod, srvcode::kLogonRefused, ZQSTRING(), 0, {user, request.GetOriginQueueHost()});
        return rc;
    }
    ZQSTRING values[4];
    if (!readConnectionData(values, rc)) return rc;
    request.Qualifier = values[0];
    request.Userid = values[1];
    request.Password = values[2];
    request.ControlDatabaseID = values[3];
    return rc;
}
