// The order of the release-6 migration. The first part runs at every call;
// the rest only while MIGRATELEVEL says the database is behind release 6,
// so that a second run does not copy the flags that it cleared on the
// steps onto their tables again.
#include <string>

#include "migrationlevel.h"
#include "releasesix.h"
#include "releasesixparts.h"

namespace {

using qmd::MigrationSteps;

// A statement that changes a whole table reports a code of its own, which must not end the chain
// of steps.
const std::initializer_list<int> kWholeTable = {qmd::kMigrationWholeTable};

// The tables of flat-file sources (by their source's name).
const std::string kFlatFileTables =
    "IRName IN (SELECT name FROM {inforesource} WHERE dbType = 'Flat File LAN')";

// Double quotes at both ends of the column's name, each added where missing.
void quoteNames(MigrationSteps& steps, const char* table, const char* column) {
    // The name T1 becomes "T1 after the first statement and "T1" after the second. A name that has
    // both quotes matches neither condition, so repeated calls add no more.
    const std::string t = "{" + std::string(table) + "}", c(column);
    steps.run("UPDATE " + t + " SET " + c + " = '\"' || " + c + " WHERE " + kFlatFileTables + " AND substr(" + c +
                  ", 1, 1) <> '\"'",
              kWholeTable)
        .run("UPDATE " + t + " SET " + c + " = " + c + " || '\"' WHERE " + kFlatFileTables + " AND substr(" + c +
                 ", length(" + c + "), 1) <> '\"'",
             kWholeTable);
}

// Overwrites the value without comparing it, so the calls must go from the lowest status to the
// highest. A table written by one step in Test and another in Production gets 2 and then 3.
void highestStatus(MigrationSteps& steps, int value, const char* status) {
    steps.run("UPDATE {dataresource} SET highestStatus = " + std::to_string(value) +
                  " WHERE rztid IN (SELECT r.target_rztid FROM {relationship} r, {businessview} b WHERE"
                  " r.relation_name = 'BV_TO_Output_DR' AND r.source_rztid = b.rztid AND b.status = '" +
                  status + "')",
              kWholeTable);
}

// What runs at every call.
void firstPart(MigrationSteps& steps) {
    // The two updates below use this condition and its opposite, so the flag is also taken back
    // from steps that have lost their schedule since the last call.
    const std::string scheduled =
        "rztid IN (SELECT source_rztid FROM {relationship} WHERE relation_name = 'BV_TO_Schedule')";
    steps.run("UPDATE {businessview} SET schedulesFlag = 1 WHERE " + scheduled, kWholeTable)
        .run("UPDATE {businessview} SET schedulesFlag = 0 WHERE NOT " + scheduled, kWholeTable);
    quoteNames(steps, "dataresource", "largeTableName");
    quoteNames(steps, "attribute", "largeDRTableName");
    steps.then([&steps] { return qmd::regenerateFlatFileSelects(steps.connection()); });
    highestStatus(steps, 1, "Development");
    highestStatus(steps, 2, "Test");
    highestStatus(steps, 3, "Production");
    steps.run("UPDATE {agentsite} SET modulename = 'RZT2AGNT' WHERE modulename = ''", kWholeTable);
}

// The index part of older table-space clauses moves to its own column.
void splitTableSpaces(MigrationSteps& steps) {
    // An SQL expression for the position of the separator, 0 where there is none. For "TS1 INDEX
    // IN TS2" it is 4: the index column takes the text from position 5, "INDEX IN TS2", and the
    // table space keeps the first 3 characters, "TS1". The copy must come before the cut, which
    // removes the text that the copy reads.
    const std::string at = steps.connection().dialect().locate("' INDEX IN '", "KVTTableNameSpace").toAscii().c_str();
    steps.run("UPDATE {dataresource} SET KVTTableNameIndex = substr(KVTTableNameSpace, " + at +
                  " + 1) WHERE length(KVTTableNameIndex) = 0 AND " + at + " > 0",
              kWholeTable)
        .run("UPDATE {dataresource} SET KVTTableNameSpace = substr(KVTTableNameSpace, 1, " + at + " - 1) WHERE " +
                 at + " > 0",
             kWholeTable);
}

void programSteps(MigrationSteps& steps) {
    steps.run("UPDATE {progparm} SET parmDataType = 'CHARACTER' WHERE parmDataType = ''", kWholeTable)
        .run("DELETE FROM {relationship} WHERE relation_name = 'BV_TO_UpdateSG'", kWholeTable);
    qmd::linkStepsToDefinitions(steps);
    splitTableSpaces(steps);
    // No condition joins p to the other tables, so every process of type 2 is paired with each
    // step that runs one of these three programs. Program rows with the key 'ProgFunc' are left
    // out. A link that exists already is reported as a duplicate and accepted.
    steps.run(qmd::missingLinks("Process_TO_BV", "p.rztid", "a.source_rztid",
                                "{process} p, {relationship} a, {progfunc2} f WHERE p.processType = 2 AND"
                                " a.relation_name = 'BV_TO_AggregFunc' AND f.rztid = a.target_rztid AND"
                                " f.uniqueKey <> 'ProgFunc' AND f.programName IN ('BXWNXZQD', 'BXWNXZQU',"
                                " 'BXWNXOLN')"),
              {qmd::kMigrationDuplicate});
}

// The links are found through the names in {userfunction}, so they must be deleted before the
// functions; in the other order the subquery would be empty and the links would stay.
void retiredObjects(MigrationSteps& steps) {
    const std::string retired = "name IN ('UFIRDefinitions', 'UFBVDefinitions', 'UFBVMaintenance', 'UFUDPDefinitions')";
    steps.run("DELETE FROM {relationship} WHERE relation_name = 'UserFun_TO_SecGr_Rel' AND source_rztid IN"
              " (SELECT rztid FROM {userfunction} WHERE " + retired + ")",
              kWholeTable)
        .run("DELETE FROM {userfunction} WHERE " + retired, kWholeTable);
}

// Literal maps without a name or expression take the name of their output column.
void mapNames(MigrationSteps& steps) {
    // MIN reduces several output columns to one value, since the assignment takes a single one: of
    // QTY and AMT the map gets AMT. Empty column names are ignored.
    const std::string outputName =
        "SELECT MIN(a.transName) FROM {relationship} r, {attribute} a WHERE r.relation_name = 'Attr_TO_MapOut_Rel'"
        " AND r.source_rztid = {map}.rztid AND a.rztid = r.target_rztid AND a.transName <> ''";
    // The subquery stands here twice, once as the new value and once as a guard: a map without a
    // named output column would otherwise have its empty name set to null.
    steps.run("UPDATE {map} SET transName = (" + outputName + ") WHERE transName = '' AND typeOfMap = 'Literal'"
              " AND NOT EXISTS (SELECT 1 FROM {rztstrings} s WHERE s.name = 'MAPexpression' AND s.rztid ="
              " {map}.rztid AND length(s.text) > 0) AND (" + outputName + ") IS NOT NULL",
              kWholeTable);
}

// Warehouse targets of stored procedures of program type 4 run them fenced and registered.
void storedProcedureTargets(MigrationSteps& steps) {
    // The target and the program type are both links of the same program, so they are matched on
    // their common source_rztid.
    steps.run("UPDATE {inforesource} SET transFenced = 1, transRegistered = 1 WHERE isWarehouse = 1 AND rztid IN"
              " (SELECT i.target_rztid FROM {relationship} i, {relationship} t, {progtype} y WHERE"
              " i.relation_name = 'UDP_TO_IR' AND t.relation_name = 'UDP_TO_ProgType' AND t.source_rztid ="
              " i.source_rztid AND y.rztid = t.target_rztid AND y.progNum = 4)",
              kWholeTable);
}

// Program steps of population type 11 manage their target tables.
void managedTables(MigrationSteps& steps) {
    // The new links are built from the output links of the same steps, so the delete must come
    // second; otherwise the tables of these steps would be lost.
    steps.run(qmd::missingLinks("BV_TO_UDPManagedDR", "b.rztid", "r.target_rztid",
                                "{businessview} b, {relationship} r WHERE b.populationType = 11 AND"
                                " r.relation_name = 'BV_TO_Output_DR' AND r.source_rztid = b.rztid"),
              {qmd::kMigrationDuplicate})
        .run("DELETE FROM {relationship} WHERE relation_name = 'BV_TO_Output_DR' AND source_rztid IN"
             " (SELECT rztid FROM {businessview} WHERE populationType = 11)",
             kWholeTable);
}

// The four conversions run in this order. Their lambdas hold references to the locals c and
// prefix, so they must be run before this function returns.
void conversions(MigrationSteps& steps, const ZQSTRING& s2, const ZQSTRING& s3, const ZQSTRING& s4,
                 const ZQSTRING& s5) {
    ZQOdbcConnect* c = &steps.connection();
    const ZQSTRING& prefix = steps.prefix();
    steps.then([&] { return migrateMaps(c, prefix, s2, s3, s4, s5); })
        .then([&] { return migrateR6BVs(c, prefix); })
        .then([&] { return migrateConcurrentCascades(c, prefix); })
        .then([&] { return migrateR6TrigFuncs(c, prefix); });
}

}  // namespace

ZQRC migrateR6(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& s2, const ZQSTRING& s3,
               const ZQSTRING& s4, const ZQSTRING& s5) {
    MigrationSteps steps(*connection, prefix);
    firstPart(steps);
    // The failure is tested first, so the level is read only after a first part that succeeded. On
    // a database already at release 6 the result returned is that of the first part, 0.
    if (steps.result() != 0 || qmd::releaseSixDone()) return steps.result();
    steps.then([&steps] { return qmd::regenerateGeneratedSelects(steps.connection()); });
    programSteps(steps);
    qmd::moveStepFlagsToTables(steps);
    // Must come before managedTables, which selects steps by populationType 11.
    qmd::derivePopulationTypes(steps);
    retiredObjects(steps);
    mapNames(steps);
    storedProcedureTargets(steps);
    steps.then(qmd::fillStatementParameters);
    managedTables(steps);
    conversions(steps, s2, s3, s4, s5);
    qmd::fillRunHistory(steps);
    // Only steps whose type is still 0 change, so types set earlier are kept.
    steps.run("UPDATE {businessview} SET bvType = 2 WHERE bvType = 0", kWholeTable)
        .then([connection, &prefix] { return migrateAggreFuncs(connection, prefix); })
        .then([connection, &prefix] { return migrate52Schedules(connection, prefix); })
        .then([] { return qmd::recordLevel(qmd::kReleaseSixLevel); });
    // The level is recorded as the very last step. If an earlier step fails, MIGRATELEVEL stays
    // behind release 6 and the next call goes through the guarded part again.
    return steps.result();
}
