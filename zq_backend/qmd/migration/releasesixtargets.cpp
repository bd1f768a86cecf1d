// What older releases kept on a step and the current one keeps on the
// step's target table: the created, persistent, grant, create-table,
// primary-key and generated-DDL flags, the most editions and the last
// column numbers, the CREATE TABLE and ALTER TABLE texts. Then the step's
// own copies are cleared. And the population types that older steps did
// not record, from their program.
#include <sqlext.h>

#include <string>

#include "cataloguetext.h"
#include "releasesixparts.h"
#include "textbinding.h"

namespace {

using qmd::MigrationSteps;

const std::initializer_list<int> kWholeTable = {qmd::kMigrationWholeTable};

// The target tables of the steps b that meet the condition.
std::string targetsOfSteps(const std::string& condition) {
    return "rztid IN (SELECT r.target_rztid FROM {relationship} r, {businessview} b WHERE r.relation_name ="
           " 'BV_TO_Output_DR' AND r.source_rztid = b.rztid AND " + condition + ")";
}

void copyFlag(MigrationSteps& steps, const char* flag, int value) {
    const std::string v = std::to_string(value);
    steps.run("UPDATE {dataresource} SET " + std::string(flag) + " = " + v + " WHERE " +
                  targetsOfSteps("b." + std::string(flag) + " = " + v),
              kWholeTable);
}

// The highest of the column over the steps that write the table.
std::string highest(const char* column) {
    return std::string(column) + " = (SELECT MAX(b." + column + ") FROM {relationship} r, {businessview} b WHERE"
           " r.relation_name = 'BV_TO_Output_DR' AND r.target_rztid = {dataresource}.rztid AND r.source_rztid ="
           " b.rztid)";
}

// The table's text `to` copied from the `from` text of the step that writes
// it with createTarTab 1 and a text that is not empty (of several such
// steps, the one with the lowest id), where the table has none; every
// stored piece of the text, each once.
void copyText(MigrationSteps& steps, const char* from, const char* to) {
    const std::string f(from), t(to);
    const std::string writer = "r.relation_name = 'BV_TO_Output_DR' AND b.rztid = r.source_rztid AND"
                               " b.createTarTab = 1 AND s.name = '" + f + "' AND s.rztid = b.rztid";
    steps.run("INSERT INTO {rztstrings} (name, rztid, seqno, text) SELECT '" + t + "', r.target_rztid, s.seqno,"
              " s.text FROM {relationship} r, {businessview} b, {rztstrings} s WHERE " + writer +
                  " AND b.rztid = (SELECT MIN(b2.rztid) FROM {relationship} r2, {businessview} b2 WHERE"
                  " r2.relation_name = 'BV_TO_Output_DR' AND r2.target_rztid = r.target_rztid AND b2.rztid ="
                  " r2.source_rztid AND b2.createTarTab = 1 AND EXISTS (SELECT 1 FROM {rztstrings} s2 WHERE"
                  " s2.name = '" + f + "' AND s2.rztid = b2.rztid AND length(s2.text) > 0)) AND EXISTS (SELECT 1"
                  " FROM {rztstrings} s3 WHERE s3.name = '" + f + "' AND s3.rztid = b.rztid AND length(s3.text) > 0)"
                  " AND NOT EXISTS (SELECT 1 FROM {rztstrings} x WHERE x.name = '" + t +
                  "' AND x.rztid = r.target_rztid)",
              {qmd::kMigrationDuplicate});
}

// A real program definition: neither ten blanks (nor empty) nor "XXXXXXXXXX".
const std::string kRealProgram = "COALESCE(TRIM(ProgFuncid), '') <> '' AND ProgFuncid <> 'XXXXXXXXXX'";
const std::string kNoProgram = "(COALESCE(TRIM(ProgFuncid), '') = '' OR ProgFuncid = 'XXXXXXXXXX')";
const std::string kBuiltInPrograms = "'BXWNXOLN', 'BXWNXZQD', 'BXWNXZQU'";

std::string definitionNamed(const std::string& names) {
    return "ProgFuncid IN (SELECT rztid FROM {progfunc2} WHERE programName IN (" + names + "))";
}

}  // namespace

namespace qmd {

void moveStepFlagsToTables(MigrationSteps& steps) {
    steps.run("UPDATE {dataresource} SET tableCreated = 1 WHERE " +
                  targetsOfSteps("b.createTarTab = 1 AND b.status IN ('Test', 'Production')"),
              kWholeTable);
    copyFlag(steps, "persistentFlag", 1);
    copyFlag(steps, "persistentFlag", 0);
    copyFlag(steps, "grantToPublic", 1);
    copyFlag(steps, "createTarTab", 1);
    copyFlag(steps, "PrimaryKeyNew", 1);
    steps.run("UPDATE {dataresource} SET " + highest("max_editions") + ", " + highest("LastColSeqNmCreate") + ", " +
                  highest("LastColSeqNmAlter") + " WHERE " + targetsOfSteps("1 = 1"),
              kWholeTable);
    copyFlag(steps, "AutoGenCreateStmt", 0);
    copyFlag(steps, "AutoGenCreateStmt", 1);
    copyText(steps, "BVcreate", "DRcreate");
    copyText(steps, "BValter", "DRalter");
    steps.run("UPDATE {businessview} SET persistentFlag = 0, max_editions = 0, grantToPublic = 0,"
              " LastColSeqNmCreate = 0, LastColSeqNmAlter = 0, createTarTab = 0, PrimaryKeyNew = 0,"
              " AutoGenCreateStmt = 0",
              kWholeTable);
}

void derivePopulationTypes(MigrationSteps& steps) {
    const std::string groupOfStep =
        "SELECT MIN(g.groupType) FROM {relationship} r, {udpgroup} g WHERE r.relation_name = 'UDP_TO_Grouping'"
        " AND r.source_rztid = {businessview}.ProgFuncid AND g.rztid = r.target_rztid";
    const std::string instanceName =
        "SELECT MIN(f.name) FROM {relationship} a, {progfunc2} f WHERE a.relation_name = 'BV_TO_AggregFunc'"
        " AND a.source_rztid = {businessview}.rztid AND f.rztid = a.target_rztid";
    steps.run("UPDATE {businessview} SET populationType = (" + groupOfStep + "), EUIJoinXY = (" + instanceName +
                  ") WHERE populationType = 0 AND " + kRealProgram + " AND NOT " +
                  definitionNamed(kBuiltInPrograms + ", 'zqpnotes'") + " AND (" + groupOfStep + ") IS NOT NULL",
              kWholeTable)
        .run("UPDATE {businessview} SET populationType = 12, EUIJoinXY = '' WHERE populationType = 0 AND " +
                 kRealProgram + " AND " + definitionNamed("'zqpnotes'"),
             kWholeTable)
        .run("UPDATE {businessview} SET populationType = 13, EUIJoinXY = '' WHERE populationType = 0 AND " +
                 kRealProgram + " AND " + definitionNamed(kBuiltInPrograms),
             kWholeTable);
    // The group name of generic SQL steps, as the set-up program stores it.
    WideParameter genericSql(textOf(msg(45371)));
    steps.run("UPDATE {businessview} SET populationType = 8, EUIJoinXY = ? WHERE populationType = 0 AND " +
                  kNoProgram,
              [&genericSql](ZQOdbcCursor& cursor) { return genericSql.bind(cursor, 1, SQL_VARCHAR); },
              kWholeTable);
}

}  // namespace qmd
