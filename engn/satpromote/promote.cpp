// promote: the stored procedure that turns a model satellite's replication
// set-up into statement scripts for a group of satellites. One call opens
// its own CLI environment and two connections with automatic commit off
// (A on the database it runs in, B for the control, source and target
// servers), reads its 25 parameters, runs the set-up step and the
// generators of the request kind, writes scripts, member index, step code
// and result into the parameters and its sqlca into the caller's, and
// rolls both connections back: the scripts are its only product. The
// outputs and the sqlca are written on every path, and only the handles
// that were allocated are rolled back, disconnected and freed.
#include <cstring>

#include "kvtexport.h"
#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr SQLINTEGER kAutocommit = 102;
constexpr SQLSMALLINT kRollback = 1;

// A failed call of the CLI set-up: the sqlca from the handle it failed on
// (none for the environment itself).
void cliSetupFailed(PromoteCall& call, const char* step, SQLHDBC failedOn) {
    call.code.set(step);
    if (call.env) fillSqlcaFromCli(call.env, failedOn, call.code, call.ca);
    call.result = kCliError;
}

bool allocateConnection(SQLHENV env, SQLHDBC& dbc) {
    if (SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) == SQL_SUCCESS) return true;
    dbc = SQL_NULL_HDBC;
    return false;
}

void openCli(PromoteCall& call) {
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &call.env) != SQL_SUCCESS) {
        call.env = SQL_NULL_HENV;
        return cliSetupFailed(call, "CLI006", SQL_NULL_HDBC);
    }
    // The promotion moves between the same few servers again and again: its
    // environment keeps their connections for the call (an optimisation, so
    // a refusal changes nothing).
    SQLSetEnvAttr(call.env, KVTCLI_ATTR_KEEP_CONNECTIONS, reinterpret_cast<SQLPOINTER>(1), 0);
    if (!allocateConnection(call.env, call.a) || !allocateConnection(call.env, call.b))
        return cliSetupFailed(call, "CLI005", SQL_NULL_HDBC);
    // Both switched off before either is checked.
    const SQLRETURN a = SQLSetConnectAttr(call.a, kAutocommit, nullptr, SQL_NTS);
    const SQLRETURN b = SQLSetConnectAttr(call.b, kAutocommit, nullptr, SQL_NTS);
    if (a != SQL_SUCCESS || b != SQL_SUCCESS) return cliSetupFailed(call, "CLI004", a != SQL_SUCCESS ? call.a : call.b);
    if (SQLConnect(call.a, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS) != SQL_SUCCESS)
        return cliSetupFailed(call, "CLI003", call.a);
    if (SQLGetInfo(call.a, KVTCLI_INFO_PRODUCT_ID, call.productId, kProductIdSize, nullptr) != SQL_SUCCESS)
        return cliSetupFailed(call, "CLI002", call.a);
    call.productId[kProductIdSize - 1] = '\0';
    if (kvtcliSetConnection(call.a) != SQL_SUCCESS) return cliSetupFailed(call, "CLI001", call.a);
}

// Request kind 48: the registrations of each table of the list, or of the
// one table the request names. They share the call's processed-object
// list, so that a change-data table is defined once per promotion.
void generateRegistrations(PromoteCall& call, const PromoteSteps& steps) {
    PromoteRequest& r = call.request;
    auto generate = [&] {
        call.result = steps.registrations(call.env, call.b, &call.processed, r.controlServerAlias.c_str(),
                                          r.registrationServer.c_str(), r.currentSchema.c_str(),
                                          r.currentTable.c_str(), call.productId, &call.scripts[0], call.code, call.ca);
    };
    const TableList& tables = call.tables;
    if (tables.count <= 1) {
        // One table found by the patterns is the request's table.
        if (tables.count == 1 && tables.entries) {
            (void)r.currentSchema.assign(tables.entries[0].schema);
            (void)r.currentTable.assign(tables.entries[0].table);
        }
        return generate();
    }
    for (int32_t i = 0; i < tables.count && call.result == kOk; ++i) {
        (void)r.currentSchema.assign(tables.entries[i].schema);
        (void)r.currentTable.assign(tables.entries[i].table);
        generate();
    }
}

// Request kind 49: one subscription set, once or, for whos-on-first "%"
// with two set rows, twice ("S" then "F").
void generateSubscriptionSet(PromoteCall& call, const PromoteSteps& steps) {
    PromoteRequest& r = call.request;
    const bool both = r.whosOnFirst == "%";
    TextField<kWhosOnFirstSize> whos;
    (void)whos.assign(both && call.members.count == 1 ? "S" : r.whosOnFirst.str());
    auto generate = [&] {
        call.result = steps.subscriptionSet(
            call.env, call.b, &call.processed, r.controlServerAlias.c_str(), r.controlAlias.c_str(),
            r.controlServer.c_str(), r.applyQualifier.c_str(), r.writtenApplyQualifier.c_str(), r.setName.c_str(),
            r.partnerSetName.c_str(), r.sourceServer.c_str(), r.sourceAlias.c_str(), r.targetServer.c_str(),
            r.targetAlias.c_str(), whos.c_str(), r.sourceUser.c_str(), r.sourcePassword.c_str(), r.targetUser.c_str(),
            r.targetPassword.c_str(), r.controlUser.c_str(), r.controlPassword.c_str(), 0, nullptr, call.productId,
            nullptr, nullptr, &call.scripts[2], nullptr, call.code, call.ca);
    };
    generate();
    if (call.result != kOk || call.members.count != 2) return;
    if (both) (void)whos.assign("F");
    generate();
}

void generate(PromoteCall& call, const PromoteSteps& steps) {
    switch (call.request.kind) {
        case 48: generateRegistrations(call, steps); break;
        case 49: generateSubscriptionSet(call, steps); break;
        default: call.result = steps.memberLoop(call);
    }
    if (call.result != kOk) return;
    PromoteRequest& r = call.request;
    call.result = steps.appVersion(call.env, call.b, &call.processed, r.controlServerAlias.c_str(),
                                   r.memberTargetAlias.c_str(), r.targetUser.c_str(), r.targetPassword.c_str(),
                                   r.groupNumber, r.appVersion.c_str(), call.productId, &call.scripts[1],
                                   &call.scripts[3], call.code, call.ca);
}

// Steps 1 to 7: the CLI, the parameters, the set-up and the generators;
// the first failing step ends them.
void run(PromoteCall& call, sqlda* da) {
    const PromoteSteps steps = promoteSteps();
    openCli(call);
    if (call.result != kOk) return;
    call.result = steps.readParameters(*da, call.request, call.tables, call.members, call.scripts, call.code);
    if (call.result != kOk) return;
    call.result = steps.prepare(call.env, call.b, call.request, call.tables, call.members, call.ca, call.code);
    if (call.result != kOk) return;
    call.processed = newProcessedObjectList();
    if (!call.processed) {
        call.code.set("TABMEM");
        call.result = kNoMemory;
        return;
    }
    call.processed->subscription = call.request.kind >= 50 ? 1 : 0;
    generate(call, steps);
}

// Step 11: nothing of the call stays in any database.
void closeCli(PromoteCall& call) {
    for (SQLHDBC dbc : {call.b, call.a}) {
        if (!dbc) continue;
        SQLTransact(call.env, dbc, kRollback);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (call.env) SQLFreeHandle(SQL_HANDLE_ENV, call.env);
}

}  // namespace

}  // namespace satpromote

extern "C" KVT_EXPORT int promote(void* /*reserved1*/, void* /*reserved2*/, sqlda* da, sqlca* ca) {
    using namespace satpromote;
    PromoteTrace trace(kFnPromote);
    // The server's own connection stays the thread's current one after the call.
    const SQLHDBC callers = kvtcliCurrentConnection();
    PromoteCall call;
    if (da) run(call, da);
    freeProcessedObjectList(call.processed);
    call.processed = nullptr;
    if (call.warning && call.result == kOk) call.result = kWarning;
    if (da)
        writePromoteResults(*da, call.request.kind, call.scripts, call.request.memberIndex, call.code, call.result);
    if (ca) memcpy(ca, &call.ca, sizeof call.ca);
    closeCli(call);
    if (callers) kvtcliSetConnection(callers);
    trace.data(1, call.code.view());
    trace.data(2, call.result);
    return trace.result(1);
}
