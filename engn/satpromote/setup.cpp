// The set-up step of a promotion: the lists prepared by request kind, the
// credentials from the connection information, connection B on the
// control server alias, and the objects of the request read with the
// static statements of module PROMOTE: the registered source tables that
// match the patterns (kind 48), the aliases and row count of one
// subscription set (kind 49), the members of every set of an apply
// qualifier (kinds 50 and 51, members.cpp). Any non-zero result ends the
// step at once; the step's sqlca reaches the caller on every path.
#include <cstring>

#include "promote.sqm.h"
#include "promotesetup.h"
#include "promotetrace.h"

namespace satpromote {

namespace {

constexpr ModuleRecords kPromote{kvtsql_PROMOTE::kModuleRecord, kvtsql_PROMOTE::kRuntimeRecord};
constexpr int16_t kNull = -1;

// The registered source tables of the patterns into the table list: section
// 4 with both patterns, 5 with the schema's alone, 6 with the table's alone.
int readTables(PromoteRequest& request, TableList& tables, sqlca& ca, StepCode& code) {
    if (!tables.schemaPattern && !tables.tablePattern) {
        (void)request.currentSchema.assign(request.schemaPattern.str());
        (void)request.currentTable.assign(request.tablePattern.str());
        return kOk;
    }
    const uint16_t section = tables.schemaPattern && tables.tablePattern ? 4 : tables.schemaPattern ? 5 : 6;
    char schemaPattern[kSchemaSize] = {}, tablePattern[kNameSize] = {};
    strcpy(schemaPattern, request.schemaPattern.c_str());
    strcpy(tablePattern, request.tablePattern.c_str());
    const sqla_host_var in[] = {{schemaPattern, nullptr, SQLA_TYPE_CSTRING, sizeof schemaPattern},
                                {tablePattern, nullptr, SQLA_TYPE_CSTRING, sizeof tablePattern}};
    if (int rc = openCursor(kPromote, ca, section, in); rc != kOk) return rc;
    for (;;) {
        char schema[kSchemaSize] = {}, table[kNameSize] = {};
        int16_t indicators[2] = {};
        const sqla_host_var out[] = {{schema, &indicators[0], SQLA_TYPE_CSTRING + 1, sizeof schema},
                                     {table, &indicators[1], SQLA_TYPE_CSTRING + 1, sizeof table}};
        if (int rc = fetchCursor(kPromote, ca, section, out); rc != kOk) return rc;
        if (noMoreRows(ca)) break;
        if (indicators[0] == kNull || indicators[1] == kNull) {
            code.set("SPP006");
            return kNothing;
        }
        TableEntry& entry = tables.entries[tables.count];
        copyTrimmed(entry.schema, schema, 0);
        copyTrimmed(entry.table, table, 0);
        if (++tables.count == tables.capacity)
            if (int rc = growTableList(&tables, code); rc != kOk) return rc;
    }
    return closeCursor(kPromote, ca, section);
}

// The aliases and row count of one subscription set.
int readSet(PromoteRequest& request, MemberList& members, sqlca& ca, StepCode& code) {
    char qualifier[kNameSize] = {}, setName[kNameSize] = {};
    strcpy(qualifier, request.applyQualifier.c_str());
    strcpy(setName, request.setName.c_str());
    const sqla_host_var in[] = {{qualifier, nullptr, SQLA_TYPE_CSTRING, sizeof qualifier},
                                {setName, nullptr, SQLA_TYPE_CSTRING, sizeof setName}};
    if (int rc = openCursor(kPromote, ca, 1, in); rc != kOk) return rc;
    char first[kAliasSize] = {}, second[kAliasSize] = {};
    int16_t rows = 0;
    int16_t indicators[3] = {};
    const sqla_host_var out[] = {{first, &indicators[0], SQLA_TYPE_CSTRING + 1, sizeof first},
                                 {second, &indicators[1], SQLA_TYPE_CSTRING + 1, sizeof second},
                                 {&rows, &indicators[2], SQLA_TYPE_SMALLINT + 1, sizeof rows}};
    if (int rc = fetchCursor(kPromote, ca, 1, out); rc != kOk) return rc;
    if (noMoreRows(ca) || indicators[0] == kNull || indicators[1] == kNull || indicators[2] == kNull) {
        code.set("SPP002");
        return kNothing;
    }
    char trimmed[kAliasSize];
    copyTrimmed(trimmed, second, 0);
    (void)request.memberTargetAlias.assign(trimmed);
    copyTrimmed(trimmed, first, 0);
    (void)request.memberSourceAlias.assign(trimmed);
    if (rows != 1 && rows != 2) {
        code.set("SPP003");
        return kNothing;
    }
    // The set rows promote generates: both only when both were asked for
    // ("%"); one "F" or "S" asked for is one, whatever the set holds.
    members.count = members.allSets ? rows : 1;
    if (int rc = closeCursor(kPromote, ca, 1); rc != kOk) return rc;
    return readConnectionInfo(request, &members, code);
}

// The lists as the request kind needs them.
int prepareLists(int32_t kind, TableList& tables, MemberList& members, StepCode& code) {
    switch (kind) {
        case 48:
            if (tables.schemaPattern || tables.tablePattern) return growTableList(&tables, code);
            tables.count = 1;
            return kOk;
        case 49:
            if (members.allSets == 0) members.count = 1;
            return kOk;
        case 50:
        case 51: return growMemberList(&members, code);
        default: code.set("SPP001"); return kNothing;
    }
}

int runSetup(SQLHENV env, SQLHDBC dbc, PromoteRequest& request, TableList& tables, MemberList& members, sqlca& ca,
             StepCode& code) {
    if (int rc = prepareLists(request.kind, tables, members, code); rc != kOk) return rc;
    if (int rc = readConnectionInfo(request, nullptr, code); rc != kOk) return rc;
    if (int rc = connectServer(env, dbc, request.controlServerAlias.c_str(), request.controlUser.c_str(),
                               request.controlPassword.c_str(), nullptr, code, ca);
        rc != kOk) {
        fillSqlcaFromCli(env, dbc, code, ca);
        return rc;
    }
    if (request.kind == 48) return readTables(request, tables, ca, code);
    if (request.kind == 49) return readSet(request, members, ca, code);
    return readSubscriptionMembers(request, members, ca, code);
}

}  // namespace

int preparePromotion(SQLHENV env, SQLHDBC dbc, PromoteRequest& request, TableList& tables, MemberList& members,
                     sqlca& out, StepCode& code) {
    PromoteTrace trace(kFnPreparePromotion);
    sqlca ca = cleanSqlca();
    const int rc = runSetup(env, dbc, request, tables, members, ca, code);
    out = ca;
    trace.data(1, code.view());
    return trace.result(rc);
}

}  // namespace satpromote
