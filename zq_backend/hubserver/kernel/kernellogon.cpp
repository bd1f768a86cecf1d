// A client's log-on: the user id and password of the request against the
// warehouse users (logoncheck.h, with the lock-out). An accepted log-on
// carries back the control-database connection data that the server itself
// uses, which the client needs for a connection of its own; they travel in
// the reply, whose password is masked wherever a message is printed, and
// are never traced. A refusal is 7035 whatever failed (kernelproof.h), and
// its reply carries no password back.
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQUser.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "logoncheck.h"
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

ZQRC ZQKernel::AuthenticateUser(ZQKernelMessage& request, const ZQSTRING& sender) {
    KernelTrace trace(kMethod);
    const ZQSTRING user = request.GetUserid();
    logonTrace("\tGet CDB info for user.", user);
    ZQUser person;
    const LogonCheck::Outcome outcome = LogonCheck::instance().check(user, request.GetPassword(), person);
    if (outcome != LogonCheck::Accepted) {
        logonTrace("\tUnable to retrive CDB info for user.", user);
        wipePassword(request);
        return refuseProof(kMethod, request, sender, outcome);
    }
    logonTrace("\tOK, retrieved user info for user.", user);
    ZQRC rc;
    ZQSTRING values[4];
    if (!readConnectionData(values, rc)) return rc;
    request.Qualifier = values[0];
    request.Userid = values[1];
    request.Password = values[2];
    request.ControlDatabaseID = values[3];
    return rc;
}
