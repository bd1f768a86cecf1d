#include "migrationstatements.h"

#include <initializer_list>
#include <iterator>

#include "migrationstatement.h"
#include "migrationsteps.h"
#include "sqlerrors.h"

namespace {

// The engine's warnings that an index of that definition exists already.
constexpr int kIndexExists = 605;
constexpr int kIndexMatches = 1138;

// "{table}" stands for the table under the prefix. An UPDATE sets its
// table's columns unqualified; a subquery that reads the row being changed
// names it by its full name ({table}.column), since neither back end takes
// an alias in the SET target.
constexpr const char* kFixUps[] = {
    // S1: every configuration row named password loses its text.
    "UPDATE {configuration} SET value_char = '' WHERE name = 'password'",
    // S2
    "UPDATE {inforesource} SET subdbtype = 'Gundry RISC' WHERE subdbtype = 'Gundry CISC'",
    // S3
    "DELETE FROM {relationship} WHERE relation_name = 'BV_TO_ChildBV'",
    // S4
    "UPDATE {dataresource} SET decimalsymbol = '.' WHERE length(decimalsymbol) = 0",
    // S5
    "UPDATE {dataresource} SET archlevel = '0801' WHERE repl_enabled = 1",
    // S6
    "UPDATE {dataresource} SET captureschema = 'JVB' WHERE repl_enabled = 1",
    // S7: each step's source relation points at the lowest-id source that
    // owns one of its input tables; a step whose input tables no source owns
    // keeps its relation (the lowest id of none is no id).
    "UPDATE {relationship} SET target_rztid = (SELECT min(o.source_rztid) FROM {relationship} o"
    " WHERE o.relation_name = 'IR_TO_DR_Rel' AND o.target_rztid IN (SELECT i.target_rztid FROM {relationship} i"
    " WHERE i.relation_name = 'BV_TO_Input_DR' AND i.source_rztid = {relationship}.source_rztid))"
    " WHERE relation_name = 'BV_TO_SourceIR' AND EXISTS (SELECT 1 FROM {relationship} o, {relationship} i"
    " WHERE o.relation_name = 'IR_TO_DR_Rel' AND i.relation_name = 'BV_TO_Input_DR'"
    " AND o.target_rztid = i.target_rztid AND i.source_rztid = {relationship}.source_rztid)",
    // S8: the same for the target relation and the output tables.
    "UPDATE {relationship} SET target_rztid = (SELECT min(o.source_rztid) FROM {relationship} o"
    " WHERE o.relation_name = 'IR_TO_DR_Rel' AND o.target_rztid IN (SELECT i.target_rztid FROM {relationship} i"
    " WHERE i.relation_name = 'BV_TO_Output_DR' AND i.source_rztid = {relationship}.source_rztid))"
    " WHERE relation_name = 'BV_TO_TargetIR' AND EXISTS (SELECT 1 FROM {relationship} o, {relationship} i"
    " WHERE o.relation_name = 'IR_TO_DR_Rel' AND i.relation_name = 'BV_TO_Output_DR'"
    " AND o.target_rztid = i.target_rztid AND i.source_rztid = {relationship}.source_rztid)",
    // S9
    "UPDATE {inforesource} SET dbtype = 'Generic ODBC' WHERE dbtype = 'KVT Family'",
    // S10: a step's table correlations whose table is no input of the step.
    "DELETE FROM {correlation} WHERE rztid IN (SELECT rel.target_rztid FROM {relationship} rel"
    " WHERE rel.relation_name = 'BV_TO_Correlation' AND rel.target_rztid IN (SELECT d.target_rztid"
    " FROM {relationship} d WHERE d.relation_name = 'DR_TO_Correlation' AND d.source_rztid NOT IN"
    " (SELECT i.target_rztid FROM {relationship} i WHERE i.relation_name = 'BV_TO_Input_DR'"
    " AND i.source_rztid = rel.source_rztid) AND d.target_rztid = rel.target_rztid))",
    // S11
    "DELETE FROM {relationship} WHERE relation_name = 'BV_TO_Correlation'"
    " AND target_rztid NOT IN (SELECT rztid FROM {correlation})",
    // S12
    "DELETE FROM {relationship} WHERE relation_name = 'DR_TO_Correlation'"
    " AND target_rztid NOT IN (SELECT rztid FROM {correlation})",
    // S13: the relations of seven kinds whose column is gone.
    "DELETE FROM {relationship} WHERE (relation_name = 'Attr_TO_MapIn_Rel' OR relation_name = 'Attr_TO_MapOut_Rel'"
    " OR\trelation_name = 'DR_TO_Attr_Rel' OR relation_name = 'AttLink1_TO_Attr_Rel'"
    " OR relation_name = 'AttLink2_TO_Attr_Rel' OR relation_name = 'Attr_TO_PKeyMap_Rel'"
    " OR relation_name = 'Attr_TO_FKeyMap_Rel') AND target_rztid NOT IN (SELECT rztid FROM {attribute})",
    // S14: column maps that no step owns (a map is the source of its BV_TO_Map row).
    "DELETE FROM {map} WHERE rztid NOT IN (SELECT source_rztid FROM {relationship} WHERE relation_name = 'BV_TO_Map')",
    // S15
    "DELETE FROM {relationship} WHERE relation_name = 'MAP_TO_Correlation'"
    " AND source_rztid NOT IN (SELECT rztid FROM {map})",
    // S16
    "DELETE FROM {relationship} WHERE relation_name = 'MAP_TO_Correlation'"
    " AND target_rztid NOT IN (SELECT rztid FROM {correlation})",
    // S17
    "DELETE FROM {relationship} WHERE relation_name = 'Attr_TO_MapIn_Rel'"
    " AND source_rztid NOT IN (SELECT rztid FROM {map})",
    // S18
    "UPDATE {inforesource} SET subdbtype = 'KVT Family' WHERE subdbtype = 'Strandmoor'",
    // S19: the steps of population type 12 run on the default agent site
    // (the lowest id where there are several; none changes nothing).
    "UPDATE {relationship} SET source_rztid = (SELECT min(rztid) FROM {agentsite} WHERE ZQDEFAULT = 1)"
    " WHERE relation_name = 'BV_TO_AgentSite' AND target_rztid IN (SELECT rztid FROM {businessview}"
    " WHERE populationtype = 12) AND EXISTS (SELECT 1 FROM {agentsite} WHERE ZQDEFAULT = 1)",
    // S20: the program of a step's instance (the lowest id where there are several).
    "UPDATE {businessview} SET progfuncid = (SELECT min(pf.rztid) FROM {progfunc2} pf WHERE pf.rztid IN"
    " (SELECT u.target_rztid FROM {relationship} u WHERE u.relation_name = 'UDP_TO_AggreFuncs' AND u.source_rztid IN"
    " (SELECT a.target_rztid FROM {relationship} a WHERE a.relation_name = 'BV_TO_AggregFunc'"
    " AND a.source_rztid = {businessview}.rztid))) WHERE rztid IN (SELECT source_rztid FROM {relationship}"
    " WHERE relation_name = 'BV_TO_AggregFunc')",
    // S21: a step takes its program's group type; a program in no group
    // leaves the step's type as it is. Ten blanks and ten X are no program.
    "UPDATE {businessview} SET populationType = COALESCE((SELECT min(gr.grouptype) FROM {udpgroup} gr"
    " WHERE gr.rztid IN (SELECT g.target_rztid FROM {relationship} g WHERE g.relation_name = 'UDP_TO_Grouping'"
    " AND g.source_rztid = {businessview}.progfuncid)), populationType)"
    " WHERE (progfuncid <> '          ' AND progfuncid <> 'XXXXXXXXXX') AND progfuncid NOT IN"
    " (SELECT rztid FROM {progfunc2} WHERE (programname = 'BXWNXOLU' OR programname = 'BXWNXZQD'"
    " OR programname = 'BXWNXZQU' OR programname = 'zqpnotes'))",
    // S22
    "UPDATE {businessview} SET bvtype = 3 WHERE populationtype = 11",
    // S23
    "DELETE FROM {relationship} WHERE relation_name = 'BV_PRECASCADE_TO_BV'",
    // S24: the third parameter of the built-in replace load (the doubled
    // quotes are SQL's: the value is FLDDLM('','') RCDDLM(*ALL)).
    "UPDATE {progparm} SET parmdatalong = 'FLDDLM('''','''') RCDDLM(*ALL)' WHERE orderno = 3 AND rztid IN"
    " (SELECT target_rztid FROM {relationship} WHERE relation_name = 'ProgParm_TO_ProgFunc' AND source_rztid IN"
    " (SELECT rztid FROM {progfunc2} WHERE beanclassname = 'HUVEKLoadReplace' AND uniquekey = 'ProgFunc'))",
    // S25: the fourth parameter of the built-in insert load.
    "UPDATE {progparm} SET parmdatalong = 'FLDDLM('''','''') RCDDLM(*ALL)' WHERE orderno = 4 AND rztid IN"
    " (SELECT target_rztid FROM {relationship} WHERE relation_name = 'ProgParm_TO_ProgFunc' AND source_rztid IN"
    " (SELECT rztid FROM {progfunc2} WHERE beanclassname = 'HUVEKLoadInsert' AND uniquekey = 'ProgFunc'))",
};
static_assert(std::size(kFixUps) == 25);

struct Index {
    const char* name;
    const char* table;
    std::initializer_list<const char*> columns;
};

const Index kIndexes[] = {
    {"DATARESOURCE1", "DATARESOURCE", {"rztid"}},
    {"DATARESOURCE3", "DATARESOURCE", {"IRName", "largeSchemaName", "largeTableName"}},
    {"ATTRIBUTE1", "ATTRIBUTE", {"rztid"}},
    {"ATTRIBUTE3", "ATTRIBUTE", {"IRName", "largeDRSchemaName", "largeDRTableName", "largeName", "COL_TYPE"}},
    {"key1", "key", {"rztid"}},
    {"key3", "key", {"IRName", "largeDRSchemaName", "largeDRTableName", "name", "typeStr"}},
};

constexpr std::size_t kReleaseEightColumns = 15;

bool isIndex(MigrationStatement s) { return s >= MigrationStatement::I1; }

}  // namespace

ZQRC migrationStatementText(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                            MigrationStatement statement, ZQSTRING& sql) {
    const auto n = static_cast<std::size_t>(statement);
    if (!isIndex(statement)) {
        return qmd::MigrationSteps(connection, prefix).sql(kFixUps[n], sql);
    }
    const Index& index = kIndexes[n - std::size(kFixUps)];
    return connection.dialect().createIndex(prefix, index.name, index.table, index.columns, true, sql);
}

ZQRC runMigrationStatement(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                           MigrationStatement statement) {
    ZQSTRING sql;
    if (ZQRC rc = migrationStatementText(connection, prefix, statement, sql); rc != 0) return rc;
    if (isIndex(statement))
        return runMigrationStatement(connection, sql, {kIndexExists, kIndexMatches, kSqlObjectExists});
    return runMigrationStatement(connection, sql, {qmd::kMigrationWholeTable});
}

std::span<const ColumnAddition> releaseEightColumns() {
    return controlColumnUpgrades().last(kReleaseEightColumns);
}

ZQRC addReleaseEightColumns(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    for (const ColumnAddition& a : releaseEightColumns())
        if (ZQRC rc = addColumn(connection, prefix, a.table, a.column, a.type, a.number); rc != 0)
            return rc;
    return ZQRC();
}
