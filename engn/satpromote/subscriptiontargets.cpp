// The steps of promoteSubscriptionSet after its subscription rows. For a
// set with members the connection moves to the set's target server (the
// definitions of the control tables once per promotion, of the target
// tables, and the registrations of replica targets with their change-data
// tables), then to its source server (the pruning rows). A model promotion
// then writes the satellite group rows; every call ends back on the
// control server.
#include <cstring>
#include <new>

#include "promotetext.h"
#include "registerrow.h"
#include "subscriptionset.h"

namespace satpromote {

namespace {

constexpr SQLSMALLINT kRollback = 1;
constexpr int32_t kPackageMissing = -805;
constexpr int32_t kPackageStale = -818;
constexpr const char* kPackageProbe = "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET ";
constexpr const char* kLowestLevel = "SQL06";
constexpr int16_t kControlTables = 0;
constexpr int16_t kChangeDataTable = 2;

struct PruneRow {
    char unusedServer[kNameSize], targetOwner[kSchemaSize], targetTable[kNameSize];
    char sourceOwner[kSchemaSize], sourceTable[kNameSize], unusedControlServer[kNameSize];
    int16_t sourceViewQual, targetStructure;
};

int writeTo(SetPromotion& p, PromoteScript* script, const std::string& statement, const char* step) {
    const int rc = script ? writeScriptLine(statement.c_str(), *script) : kBadInput;
    if (rc != kOk) p.code.set(step);
    return rc;
}

// Where definitions and registration rows go.
PromoteScript* ddlText(const SetPromotion& p) { return p.model() ? p.modelDdlText : p.subscriptionText; }

// The connection given up and made again to another server.
int switchTo(SetPromotion& p, const char* alias, const char* user, const char* password, const char* rollbackStep,
             const char* disconnectStep) {
    SQLRETURN rc = SQLTransact(p.env, p.dbc, kRollback);
    const char* step = rollbackStep;
    if (rc == SQL_SUCCESS) {
        rc = SQLDisconnect(p.dbc);
        step = disconnectStep;
    }
    if (rc != SQL_SUCCESS) {
        p.code.set(step, rc);
        fillSqlcaFromCli(p.env, p.dbc, p.code, p.ca);
        return kCliError;
    }
    return connectServer(p.env, p.dbc, alias, user, password, p.serverLevel, p.code, p.ca);
}

// The promotion's package at the server just connected: the first prepare
// binds it when it is missing or stale, the second tells whether it is there.
int probePackages(SetPromotion& p, const char* step) {
    runStatement(kPromoSub, p.local, SQLA_PREPARE, 7, {}, {}, kPackageProbe);
    if (int rc = checkSqlOutcome("00000", p.local); rc != kOk) return rc;
    runStatement(kPromoSub, p.local, SQLA_PREPARE, 7, {}, {}, kPackageProbe);
    if (p.local.sqlcode == kPackageMissing || p.local.sqlcode == kPackageStale) return p.failed(kSqlError, step);
    return kOk;
}

bool levelBelow(const SetPromotion& p) { return strncmp(p.serverLevel ? p.serverLevel : "", kLowestLevel, 5) < 0; }

// A definition step: -1 (no table space) is remembered and counts as done.
int objectDdl(SetPromotion& p, const char* schema, const char* table, int16_t kind, PromoteScript* script) {
    const int rc = promoteSteps().objectDdl(p.processed, p.targetAlias.c_str(), p.serverLevel, schema, table, kind,
                                            script, p.code, p.ca);
    if (rc == kWarning) p.tableSpaceWarning = true;
    return rc == kWarning ? kOk : rc;
}

// The replication control tables' definitions, once per promotion.
int controlTables(SetPromotion& p, const char* step) {
    ProcessedObjectList* list = p.processed ? *p.processed : nullptr;
    if (list && list->controlTables) return kOk;
    if (int rc = objectDdl(p, "JVB", "JQZSNAP_%", kControlTables, p.modelDdlText); rc != kOk) {
        p.code.set(step);
        return rc;
    }
    if (p.processed && *p.processed) (*p.processed)->controlTables = 1;
    return kOk;
}

bool processed(const SetPromotion& p, const char* schema, const char* name) {
    const int32_t found = findProcessedObject(p.targetAlias.c_str(), schema, name, nullptr, p.processed ? *p.processed : nullptr);
    return found != kTableSpaceKnown && found != kNotProcessed;
}

// Section 8: the target server's registrations whose source was promoted
// here and whose change-data table was not.
int readRegistrations(SetPromotion& p, std::vector<RegisterRow>& kept) {
    if (int rc = openCursor(kPromoSub, p.local, 8, {}); rc != kOk) return p.failed(rc, "SUB025");
    for (;;) {
        RegisterRow row{};
        const auto out = registerOutputs(row);
        if (int rc = fetchCursor(kPromoSub, p.local, 8, out); rc != kOk) return p.failed(rc, "SUB026");
        if (noMoreRows(p.local)) break;
        trimRegisterRow(row);
        if (!processed(p, row.sourceOwner, row.sourceTable) || processed(p, row.cdOwner, row.cdTable)) continue;
        try {
            kept.push_back(row);
        } catch (const std::bad_alloc&) {
            p.code.set("SUB053");
            return kNoMemory;
        }
    }
    if (kept.empty()) {
        p.code.set("NOROW3");
        return kNothing;
    }
    if (int rc = closeCursor(kPromoSub, p.local, 8); rc != kOk) return p.failed(rc, "SUB027");
    return kOk;
}

// Each kept registration after its change-data table's definition.
int writeRegistrations(SetPromotion& p) {
    std::vector<RegisterRow> kept;
    if (int rc = readRegistrations(p, kept); rc != kOk) return rc;
    for (const RegisterRow& row : kept) {
        if (row.cdOwnerNull >= 0 && row.cdTableNull >= 0)
            if (int rc = objectDdl(p, row.cdOwner, row.cdTable, kChangeDataTable, ddlText(p)); rc != kOk) return rc;
        const std::string statement = registrationStatement(row, RegisterNulls::kSetRegistrations);
        if (int rc = writeTo(p, ddlText(p), statement, "SUB028"); rc != kOk) return rc;
    }
    return kOk;
}

// The target server: its level, the package, the definitions, the registrations.
int atTarget(SetPromotion& p) {
    if (p.targetAlias != p.controlServerAlias) {
        if (int rc = switchTo(p, p.targetAlias.c_str(), p.targetUser, p.targetPassword, "SUL1", "SUL2"); rc != kOk)
            return rc;
        if (p.whos("S") && levelBelow(p)) return p.failed(kUnsupportedLevel, "SUB056");
        if (int rc = probePackages(p, "SUBBF1"); rc != kOk) return rc;
    }
    if (p.model() && p.whos("S"))
        if (int rc = controlTables(p, "SUB023"); rc != kOk) return rc;
    int replicas = 0;
    for (const MemberRow& m : p.members) {
        if (m.structure == kReplicaStructure) ++replicas;
        if (!p.whos("S")) continue;
        if (int rc = objectDdl(p, m.targetOwner, m.targetTable, m.structure, ddlText(p)); rc != kOk) return rc;
    }
    return replicas > 0 ? writeRegistrations(p) : kOk;
}

// Sections 9 and 10: the set's pruning rows.
int writePruningRows(SetPromotion& p) {
    const sqla_host_var in[] = {{p.hostQualifier, nullptr, SQLA_TYPE_CSTRING, sizeof p.hostQualifier},
                                {p.hostSet, nullptr, SQLA_TYPE_CSTRING, sizeof p.hostSet},
                                {p.hostControlAlias, nullptr, SQLA_TYPE_CSTRING, sizeof p.hostControlAlias}};
    int32_t count = 0;
    if (int rc = openCursor(kPromoSub, p.local, 9, in); rc != kOk) return p.failed(rc, "SUB031");
    const sqla_host_var counted[] = {{&count, nullptr, SQLA_TYPE_INTEGER, 4}};
    if (int rc = fetchCursor(kPromoSub, p.local, 9, counted); rc != kOk) return p.failed(rc, "SUB032");
    if (int rc = closeCursor(kPromoSub, p.local, 9); rc != kOk) return p.failed(rc, "SUB033");
    std::vector<PruneRow> rows;
    if (int rc = openCursor(kPromoSub, p.local, 10, in); rc != kOk) return p.failed(rc, "SUB034");
    for (;;) {
        PruneRow r{};
        const sqla_host_var out[] = {
            {r.unusedServer, nullptr, SQLA_TYPE_CSTRING, sizeof r.unusedServer},
            {r.targetOwner, nullptr, SQLA_TYPE_CSTRING, sizeof r.targetOwner},
            {r.targetTable, nullptr, SQLA_TYPE_CSTRING, sizeof r.targetTable},
            {r.sourceOwner, nullptr, SQLA_TYPE_CSTRING, sizeof r.sourceOwner},
            {r.sourceTable, nullptr, SQLA_TYPE_CSTRING, sizeof r.sourceTable},
            {&r.sourceViewQual, nullptr, SQLA_TYPE_SMALLINT, 2},
            {r.unusedControlServer, nullptr, SQLA_TYPE_CSTRING, sizeof r.unusedControlServer},
            {&r.targetStructure, nullptr, SQLA_TYPE_SMALLINT, 2}};
        if (int rc = fetchCursor(kPromoSub, p.local, 10, out); rc != kOk) return p.failed(rc, "SUB035");
        if (noMoreRows(p.local)) break;
        for (char* text : {r.targetOwner, r.targetTable, r.sourceOwner, r.sourceTable}) copyTrimmed(text, text, 0);
        try {
            rows.push_back(r);
        } catch (const std::bad_alloc&) {
            p.code.set("SUB054");
            return kNoMemory;
        }
    }
    if (rows.empty()) {
        p.code.set("NOROW4");
        return kNothing;
    }
    if (int rc = closeCursor(kPromoSub, p.local, 10); rc != kOk) return p.failed(rc, "SUB036");
    PromoteScript* text = !p.model() ? p.subscriptionText : p.whos("S") ? p.pruningText : p.modelDdlText;
    const std::string targetServer = trimmedText(p.targetServerValue);
    for (const PruneRow& r : rows) {
        RowValues v(
            "INSERT INTO JVB.JQZSNAP_PRUNCNTL(TARGET_SERVER,TARGET_OWNER,TARGET_TABLE,SOURCE_OWNER,SOURCE_TABLE,"
            "SOURCE_VIEW_QUAL,APPLY_QUAL,SET_NAME,CNTL_SERVER,TARGET_STRUCTURE,CNTL_ALIAS) VALUES (");
        v.text(targetServer).text(r.targetOwner).text(r.targetTable).text(r.sourceOwner).text(r.sourceTable);
        v.number(r.sourceViewQual);
        if (p.model())
            v.marker(kSatelliteId).text(p.setName).marker(kControlServerMarker).number(r.targetStructure).marker(
                kControlServerMarker);
        else
            v.text(p.writtenQualifier).text(p.setName).text(p.controlServer).number(r.targetStructure).text(
                p.controlAlias);
        if (int rc = writeTo(p, text, v.finish(), "SUB037"); rc != kOk) return rc;
    }
    return kOk;
}

// The source server: its level, the package, the control tables of an "F"
// row, the pruning rows.
int atSource(SetPromotion& p) {
    if (p.sourceAlias != p.targetAlias) {
        if (int rc = switchTo(p, p.sourceAlias.c_str(), p.sourceUser, p.sourcePassword, "SUL3", "SUL4"); rc != kOk)
            return rc;
        if (p.whos("F") && levelBelow(p)) return p.failed(kUnsupportedLevel, "SUB057");
        if (int rc = probePackages(p, "SUBBF2"); rc != kOk) return rc;
    }
    if (p.model() && p.whos("F"))
        if (int rc = controlTables(p, "SUB024"); rc != kOk) return rc;
    return writePruningRows(p);
}

// A model promotion's satellite group rows.
int writeGroupRows(SetPromotion& p) {
    if (p.whos("F") || (p.whos("S") && *p.partnerSetName)) {
        RowValues v("INSERT INTO SATADMIN.GROUP_SUBSCR_SETS(GROUP,VERSION,SET_NAME,SOURCE_SERVER,SOURCE_SERVER_TYPE) "
                    "VALUES (");
        v.number(p.group).text(p.appVersion).text(p.setName);
        v.text(p.whos("F") ? p.targetAliasValue : p.sourceAliasValue).text("D");
        if (int rc = writeTo(p, p.groupText, v.finish(), "SUB039"); rc != kOk) return rc;
    }
    for (const MemberRow& m : p.members) {
        RowValues v(
            "INSERT INTO SATADMIN.GRP_HOR_DATASLICES(GROUP,VERSION,SET_NAME,WHOS_ON_FIRST,SOURCE_SCHEMA,SOURCE_TABLE,"
            "SOURCE_VIEW_QUAL,TARGET_SCHEMA,TARGET_TABLE,PREDICATES) VALUES (");
        v.number(p.group).text(p.appVersion).text(p.setName).text(p.whosOnFirst).text(m.sourceOwner);
        v.text(m.sourceTable).number(m.sourceViewQual).text(m.targetOwner).text(m.targetTable);
        v.text(m.predicates.text(), m.predicates.indicator);
        if (int rc = writeTo(p, p.groupText, v.finish(), "SUB055"); rc != kOk) return rc;
    }
    return kOk;
}

}  // namespace

int promoteSetTargets(SetPromotion& p) {
    if (!p.members.empty()) {
        if (int rc = atTarget(p); rc != kOk) return rc;
        if (int rc = atSource(p); rc != kOk) return rc;
    }
    if (p.model())
        if (int rc = writeGroupRows(p); rc != kOk) return rc;
    return switchTo(p, p.controlServerAlias, p.controlUser, p.controlPassword, "SUL5", "SUL6");
}

}  // namespace satpromote
