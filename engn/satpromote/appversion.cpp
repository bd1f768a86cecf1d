// The last step of every successful promotion: the satellite group's
// application-version row into the group text, then, on a connection to the
// replicas' server, the foreign keys of the replica tables promoted in this
// run (processed tables of object kind 7) into the foreign-key text. Only a
// key whose parent table was promoted too is written; a key left out makes
// the result -2. A script the request kind does not return (not created)
// receives nothing.
#include <cstring>
#include <string>
#include <vector>

#include "promotecall.h"
#include "promoreg.sqm.h"
#include "promotetext.h"
#include "promotetrace.h"
#include "staticstatement.h"

namespace satpromote {

namespace {

constexpr ModuleRecords kPromoReg{kvtsql_PROMOREG::kModuleRecord, kvtsql_PROMOREG::kRuntimeRecord};
constexpr SQLSMALLINT kRollback = 1;
constexpr int16_t kReplica = 7;

bool returned(const PromoteScript* script) { return script && script->data; }

// A varying text of the section's host variables.
template <size_t N>
struct Varying {
    uint16_t length = 0;
    char data[N] = {};
    void set(std::string_view text) {
        length = static_cast<uint16_t>(text.size() < N ? text.size() : N);
        memcpy(data, text.data(), length);
    }
    std::string_view view() const { return {data, length < N ? length : N}; }
    sqla_host_var var() { return {&length, nullptr, SQLA_TYPE_VARCHAR, N}; }
};

struct ForeignKeyRow {
    Varying<128> parentSchema, parentTable;
    char deleteRule[2] = {}, updateRule[2] = {};
    Varying<640> columns;
};

// A name of the catalog up to its first blank.
std::string firstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

struct KeyState {
    bool skipped = false;  // a key whose parent was not promoted
    bool written = false;
};

// The foreign keys of one promoted replica (section 3).
int writeForeignKeys(const ProcessedObject& child, ProcessedObjectList* list, PromoteScript* text, KeyState& keys,
                     sqlca& local, StepCode& code, sqlca& ca) {
    Varying<128> owner, table;
    owner.set(child.schema);
    table.set(child.name);
    const sqla_host_var in[] = {owner.var(), table.var()};
    if (int rc = openCursor(kPromoReg, local, 3, in); rc != kOk) {
        ca = local;
        code.set("FIF001");
        return rc;
    }
    for (;;) {
        ForeignKeyRow row;
        const sqla_host_var out[] = {row.parentSchema.var(), row.parentTable.var(),
                                     {row.deleteRule, nullptr, SQLA_TYPE_CHAR, 1},
                                     {row.updateRule, nullptr, SQLA_TYPE_CHAR, 1}, row.columns.var()};
        if (fetchCursor(kPromoReg, local, 3, out) != kOk) {
            ca = local;
            code.set("FIF002");
            return kBadInput;
        }
        if (noMoreRows(local)) break;
        const std::string parentSchema = firstWord(row.parentSchema.view());
        const std::string parentTable = firstWord(row.parentTable.view());
        const int32_t parent = findProcessedObject(child.server, parentSchema.c_str(), parentTable.c_str(), nullptr, list);
        if (parent == kTableSpaceKnown || parent == kNotProcessed) {
            // Only this key is left out.
            keys.skipped = true;
            continue;
        }
        keys.written = true;
        const std::string statement = foreignKeyStatement(child.schema, child.name, row.columns.view(), parentSchema,
                                                          parentTable, row.deleteRule[0], row.updateRule[0]);
        if (int rc = writeScriptLine(statement.c_str(), *text); rc != kOk) {
            code.set("FIF004");
            return rc;
        }
    }
    if (int rc = closeCursor(kPromoReg, local, 3); rc != kOk) {
        ca = local;
        code.set("FIF003");
        return rc;
    }
    return kOk;
}

}  // namespace

int promoteAppVersionAndForeignKeys(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* serverName,
                                    const char* alias, const char* user, const char* password, int32_t group,
                                    const char* appVersion, char* productId, PromoteScript* foreignKeyText,
                                    PromoteScript* groupText, StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnAppVersion);
    const char* server = serverName ? serverName : "";
    trace.data2(1, server, alias ? alias : "");
    trace.data(2, group);
    sqlca local = cleanSqlca();
    RowValues row("INSERT INTO SATADMIN.GROUP_APPVER_PARMS(GROUP,APP_VERSION,PROMOTE_REPL_CS,"
                  "PROM_REPL_CS_TYPE, REPLICATION_CS, REPLICATION_CS_TYP) VALUES (");
    row.number(group).text(appVersion ? appVersion : "").text(server).text("D").text(server).text("D");
    if (returned(groupText))
        if (int rc = writeScriptLine(row.finish().c_str(), *groupText); rc != kOk) {
            ca = local;
            code.set("FIF010");
            return trace.result(rc);
        }
    if (SQLRETURN rc = SQLTransact(env, dbc, kRollback); rc != SQL_SUCCESS) {
        code.set("FIL0", rc);
        fillSqlcaFromCli(env, dbc, code, ca);
        return trace.result(kCliError);
    }
    if (SQLRETURN rc = SQLDisconnect(dbc); rc != SQL_SUCCESS) {
        code.set("FIL1", rc);
        fillSqlcaFromCli(env, dbc, code, ca);
        return trace.result(kCliError);
    }
    if (int rc = connectServer(env, dbc, alias, user, password, productId, code, ca); rc != kOk)
        return trace.result(rc);
    ProcessedObjectList* list = processed ? *processed : nullptr;
    KeyState keys;
    // The entries as they stand now: none is added while the keys are read.
    // A request kind that returns no foreign-key text reads none.
    const int32_t count = list && list->entries && returned(foreignKeyText) ? list->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const ProcessedObject& entry = list->entries[i];
        if (entry.type != 'T' || entry.kind != kReplica) continue;
        if (int rc = writeForeignKeys(entry, list, foreignKeyText, keys, local, code, ca); rc != kOk)
            return trace.result(rc);
    }
    trace.data(3, (keys.skipped ? 1 : 0) | (keys.written ? 2 : 0));
    return trace.result(keys.skipped ? kForeignKeysLeftOut : kOk);
}

}  // namespace satpromote
