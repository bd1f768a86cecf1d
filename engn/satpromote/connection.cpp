// The connection step of the promotion and the sqlca of a failed CLI call.
// A connection goes to the local database when no server alias is given,
// with user and password when both are given, with the server alone
// otherwise; it then becomes the thread's current connection, on which
// the static statements that follow run.
#include <cstring>

#include "promotesteps.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

// The server said the connection exists already: nothing is wrong.
constexpr const char* kAlreadyConnected = "58004";
constexpr int kMaxDiagnosticRecords = 256;

SQLCHAR* chars(char* text) { return reinterpret_cast<SQLCHAR*>(text); }

// Copies a value into a buffer of N characters (an absent one is empty).
template <size_t N>
void copyInto(char (&buffer)[N], const char* value) {
    buffer[0] = '\0';
    if (value) strncat(buffer, value, N - 1);
}

// A failed call of the connect or the current-connection call: the sqlca
// from the CLI; the "already connected" state is forgiven.
int failedConnect(SQLHENV env, SQLHDBC dbc, const char* prefix, SQLRETURN rc, StepCode& code, sqlca& ca) {
    code.set(prefix, rc);
    fillSqlcaFromCli(env, dbc, code, ca);
    if (memcmp(ca.sqlstate, kAlreadyConnected, 5) != 0) return kCliError;
    ca.sqlcode = 0;
    memcpy(ca.sqlstate, "00000", 5);
    return kOk;
}

}  // namespace

int connectServer(SQLHENV env, SQLHDBC dbc, const char* alias, const char* user, const char* password, char* productId,
                  StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnConnectServer);
    char server[12], userBuffer[32], passwordBuffer[32];
    copyInto(server, alias);
    copyInto(userBuffer, user);
    copyInto(passwordBuffer, password);
    trace.data(1, server);
    SQLRETURN rc;
    if (!*server)
        rc = SQLConnect(dbc, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS);
    else if (*userBuffer && *passwordBuffer)
        rc = SQLConnect(dbc, chars(server), SQL_NTS, chars(userBuffer), SQL_NTS, chars(passwordBuffer), SQL_NTS);
    else
        rc = SQLConnect(dbc, chars(server), SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS);
    explicit_bzero(passwordBuffer, sizeof passwordBuffer);
    int result = kOk;
    if (rc != SQL_SUCCESS) {
        result = failedConnect(env, dbc, "CON0", rc, code, ca);
    } else if ((rc = kvtcliSetConnection(dbc)) != SQL_SUCCESS) {
        result = failedConnect(env, dbc, "CON1", rc, code, ca);
    }
    if (productId && result == kOk) {
        rc = SQLGetInfo(dbc, KVTCLI_INFO_PRODUCT_ID, productId, kProductIdSize, nullptr);
        if (rc != SQL_SUCCESS) {
            code.set("CON2", rc);
            fillSqlcaFromCli(env, dbc, code, ca);
            result = kCliError;
        } else {
            trace.data(2, productId, strnlen(productId, kProductIdSize));
        }
    }
    trace.data(3, code.view());
    return trace.result(result);
}

int fillSqlcaFromCli(SQLHENV env, SQLHDBC dbc, StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnFillSqlca);
    trace.data(1, code.view());
    memset(&ca, 0, sizeof ca);
    const SQLRETURN rc = kvtcliGetSqlca(env, dbc, SQL_NULL_HSTMT, &ca);
    if (rc != SQL_SUCCESS) {
        code.set("GETSCA");
        return trace.result(rc);
    }
    if (ca.sqlcode == 0) {
        // The records of the diagnostics: the first with a code tells.
        SQLCHAR state[6];
        SQLINTEGER native = 0;
        SQLCHAR message[1025];
        SQLSMALLINT length = 0;
        // Bounded, so that a CLI that never says "no more" cannot hold the call.
        for (int records = 0; records < kMaxDiagnosticRecords &&
                              SQLError(env, dbc, SQL_NULL_HSTMT, state, &native, message, sizeof message, &length) ==
                                  SQL_SUCCESS;
             ++records) {
            if (ca.sqlcode != 0) continue;
            ca.sqlcode = native;
            memcpy(ca.sqlstate, state, 5);
        }
    }
    trace.data(2, ca.sqlcode);
    return trace.result(kOk);
}

}  // namespace satpromote
