// The registrations of one source table (request kind 48): a connect line
// for the source server, then per registration row of the table in the
// local database its INSERT, the definition of its change-data table and,
// on a server of the product's own family, the statement that makes that
// table volatile. The rows are read with module PROMOREG.
#include <cstring>

#include "promotecall.h"
#include "promoreg.sqm.h"
#include "promotetext.h"
#include "promotetrace.h"
#include "registerrow.h"
#include "staticstatement.h"

namespace satpromote {

namespace {

constexpr ModuleRecords kPromoReg{kvtsql_PROMOREG::kModuleRecord, kvtsql_PROMOREG::kRuntimeRecord};
constexpr SQLSMALLINT kRollback = 1;
constexpr int16_t kChangeDataTable = 2;
constexpr const char* kChangeDataVersion = "SQL0201";

// A failed static statement: its step code and sqlca.
int failed(int rc, const char* step, const sqlca& local, StepCode& code, sqlca& ca) {
    code.set(step);
    ca = local;
    return rc;
}

struct TableKey {
    char owner[kSchemaSize] = {};
    char table[kNameSize] = {};
    std::array<sqla_host_var, 2> inputs() {
        return {{{owner, nullptr, SQLA_TYPE_CSTRING, sizeof owner}, {table, nullptr, SQLA_TYPE_CSTRING, sizeof table}}};
    }
};

// The number of registrations of the table (section 1), at least 1.
int countRegistrations(TableKey& key, int16_t& count, sqlca& local, StepCode& code, sqlca& ca) {
    const auto in = key.inputs();
    if (int rc = openCursor(kPromoReg, local, 1, in); rc != kOk) return failed(rc, "REG009", local, code, ca);
    const sqla_host_var out[] = {{&count, nullptr, SQLA_TYPE_SMALLINT, 2}};
    if (int rc = fetchCursor(kPromoReg, local, 1, out); rc != kOk) return failed(rc, "REG010", local, code, ca);
    if (int rc = closeCursor(kPromoReg, local, 1); rc != kOk) return failed(rc, "REG011", local, code, ca);
    // Without a registration the rows end with "NO_ROW".
    if (count <= 0) count = 1;
    return kOk;
}

// One registration: its INSERT, its change-data table's definition and
// the volatile statement.
int writeRegistration(const RegisterRow& row, ProcessedObjectList** processed, const char* sourceServer,
                      const char* productId, PromoteScript* script, StepCode& code, sqlca& ca) {
    const std::string statement = registrationStatement(row, RegisterNulls::kTableRegistrations);
    if (int rc = writeScriptLine(statement.c_str(), *script); rc != kOk) {
        code.set("REG005");
        return rc;
    }
    if (row.cdOwnerNull < 0) return kOk;
    // Without a list of the promotion, one of this call's.
    ProcessedObjectList* own = nullptr;
    if (!processed || !*processed) {
        own = newProcessedObjectList();
        if (!own) {
            code.set("TABMEM");
            return kNoMemory;
        }
        processed = &own;
    }
    const int rc = promoteSteps().objectDdl(processed, sourceServer, kChangeDataVersion, row.cdOwner, row.cdTable,
                                            kChangeDataTable, script, code, ca);
    freeProcessedObjectList(own);
    if (rc != kOk) return rc;
    if (strncmp(productId, "SQL", 3) != 0) return kOk;
    const std::string volatileTable = "ALTER TABLE " + qualifiedName(row.cdOwner, row.cdTable) + " VOLATILE;";
    if (int w = writeScriptLine(volatileTable.c_str(), *script); w != kOk) {
        code.set("REG008");
        return w;
    }
    return kOk;
}

}  // namespace

int promoteRegistrations(SQLHENV env, SQLHDBC dbc, ProcessedObjectList** processed, const char* sourceServer,
                         const char*, const char* owner, const char* table, char* productId, PromoteScript* script,
                         StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnRegistrations);
    trace.data2(1, owner ? owner : "", table ? table : "");
    sqlca local = cleanSqlca();
    TableKey key;
    if (owner) strncat(key.owner, owner, kSchemaSize - 1);
    if (table) strncat(key.table, table, kNameSize - 1);
    code.set("NO_ERR");
    const std::string connectLine = std::string("CONNECT TO ") + (sourceServer ? sourceServer : "") + ";";
    if (int rc = writeScriptLine(connectLine.c_str(), *script); rc != kOk) {
        code.set("REG004");
        return trace.result(rc);
    }
    // The connection may still be on another server (the set-up step's, or
    // the last table's): it is given up before the local connect.
    SQLTransact(env, dbc, kRollback);
    SQLDisconnect(dbc);
    if (int rc = connectServer(env, dbc, "", nullptr, nullptr, productId, code, ca); rc != kOk)
        return trace.result(rc);
    int16_t count = 0;
    if (int rc = countRegistrations(key, count, local, code, ca); rc != kOk) return trace.result(rc);
    const auto in = key.inputs();
    if (int rc = openCursor(kPromoReg, local, 2, in); rc != kOk) return trace.result(failed(rc, "REG001", local, code, ca));
    for (int16_t i = 0; i < count; ++i) {
        RegisterRow row{};
        const auto out = registerOutputs(row);
        if (fetchCursor(kPromoReg, local, 2, out) != kOk || noMoreRows(local))
            return trace.result(failed(kBadInput, "NO_ROW", local, code, ca));
        trimRegisterRow(row);
        if (int rc = writeRegistration(row, processed, sourceServer, productId, script, code, ca); rc != kOk)
            return trace.result(rc);
    }
    if (int rc = closeCursor(kPromoReg, local, 2); rc != kOk) return trace.result(failed(rc, "REG003", local, code, ca));
    return trace.result(kOk);
}

}  // namespace satpromote
