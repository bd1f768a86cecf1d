#include "releaseseventwo.h"

#include <string>

#include "migrationlevel.h"
#include "migrationsteps.h"
#include "releaseseventwoparts.h"

namespace {

using qmd::kMigrationDuplicate;

// Every statement: no row (100) and a change of a whole table (513) are no
// failure; the first three statements also take a duplicate (-803).
const std::initializer_list<int> kWholeTable = {qmd::kMigrationWholeTable};
const std::initializer_list<int> kWholeTableOrDuplicate = {qmd::kMigrationWholeTable, kMigrationDuplicate};

// The twelve statistics measures; each keeps its old value in the column
// of its name followed by "B".
constexpr const char* kMeasures[] = {"TotalRowCount", "TotalByteCount", "LastExecRows", "LastExecBytes",
                                     "MaxExecRows",   "MaxExecBytes",   "MinExecRows",  "MinExecBytes",
                                     "MaxSizeRows",   "MaxSizeBytes",   "MinSizeRows",  "MinSizeBytes"};

// A column map and a correlation of the same table and step, pairs that
// the maps' correlation links were missing for.
constexpr const char* kMapCorrelations =
    "{map} m, {correlation} c, {relationship} a, {relationship} d, {relationship} dc, {relationship} bc,"
    " {relationship} bm WHERE m.typeOfMap = 'Attribute'"
    " AND a.relation_name = 'Attr_TO_MapIn_Rel' AND a.source_rztid = m.rztid"
    " AND d.relation_name = 'DR_TO_Attr_Rel' AND d.target_rztid = a.target_rztid"
    " AND dc.relation_name = 'DR_TO_Correlation' AND dc.source_rztid = d.source_rztid"
    " AND dc.target_rztid = c.rztid"
    " AND bc.relation_name = 'BV_TO_Correlation' AND bc.target_rztid = c.rztid"
    " AND bm.relation_name = 'BV_TO_Map' AND bm.source_rztid = m.rztid AND bm.target_rztid = bc.source_rztid";

void keepStatistics(qmd::MigrationSteps& steps) {
    for (const char* measure : kMeasures) {
        const std::string m(measure);
        steps.run("UPDATE {statistics} SET " + m + "B = " + m + " WHERE " + m + "B = 0", kWholeTable);
    }
    std::string zero = "UPDATE {statistics} SET ";
    for (const char* measure : kMeasures) zero += std::string(measure) + " = 0, ";
    zero.resize(zero.size() - 2);
    steps.run(zero, kWholeTable);
}

// The parameters of the definitions (relation ProgParm_TO_ProgFunc) or
// instances (ProgParm_TOAggreFunc) of the programs named in programs.
std::string parametersOf(const char* relation, const char* programs) {
    return std::string("rztid IN (SELECT r.target_rztid FROM {relationship} r, {progfunc2} f WHERE r.relation_name = '") +
           relation + "' AND r.source_rztid = f.rztid AND f.programName IN (" + programs + "))";
}

// The table-name token of the programs' parameters changes from to to, and
// their steps' table links from one relation to the other.
void swapTokens(qmd::MigrationSteps& steps, const char* programs, const char* from, const char* to,
                const char* fromLink, const char* toLink) {
    for (const char* relation : {"ProgParm_TO_ProgFunc", "ProgParm_TOAggreFunc"})
        steps.run(std::string("UPDATE {progparm} SET parmDataLong = '") + to + "' WHERE parmDataLong = '" + from +
                  "' AND " + parametersOf(relation, programs),
                  kWholeTable);
    steps.run(std::string("UPDATE {relationship} SET relation_name = '") + toLink + "' WHERE relation_name = '" +
              fromLink + "' AND source_rztid IN (SELECT a.source_rztid FROM {relationship} a, {progfunc2} f"
              " WHERE a.relation_name = 'BV_TO_AggregFunc' AND a.target_rztid = f.rztid AND f.programName IN (" +
              programs + "))",
              kWholeTable);
}

// The group type of a step's program's group; steps without a program,
// of the notification and external programs, or whose program is in no
// group keep theirs.
constexpr const char* kProgramGroupType =
    "(SELECT g.groupType FROM {relationship} u, {udpgroup} g WHERE u.relation_name = 'UDP_TO_Grouping'"
    " AND u.source_rztid = {businessview}.ProgFuncid AND u.target_rztid = g.rztid)";
constexpr const char* kStepsOfGroupedPrograms =
    " WHERE ProgFuncid NOT IN ('          ', 'XXXXXXXXXX') AND ProgFuncid NOT IN (SELECT rztid FROM {progfunc2}"
    " WHERE programName IN ('BXWNXOLN', 'BXWNXZQD', 'BXWNXZQU', 'zqpnotes')) AND EXISTS ";

}  // namespace

ZQRC migrateR72(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING&, const ZQSTRING&,
                const ZQSTRING&, const ZQSTRING&) {
    qmd::MigrationSteps steps(*connection, prefix);
    const std::string text = connection->dialect().column("text").toAscii().c_str();
    steps.run("DELETE FROM {rztstrings} WHERE length(" + text + ") = 0", kWholeTableOrDuplicate)
        .run(qmd::missingLinks("MAP_TO_Correlation", "m.rztid", "c.rztid", kMapCorrelations), kWholeTableOrDuplicate)
        .run("UPDATE {attribute} SET COLLENGTH = precDigits WHERE COLLENGTH = 0", kWholeTableOrDuplicate);
    keepStatistics(steps);
    steps.then(qmd::completeTriggerSteps).then(qmd::encipherConnectStrings);
    swapTokens(steps, "'zqploadr', 'zqploadi'", "&UDPMPUTS", "&TTBN", "BV_TO_UDPManagedDR", "BV_TO_Output_DR");
    swapTokens(steps, "'zqpldpr', 'zqpstats', 'zqpreorg'", "&TTBN", "&UDPMPUTS", "BV_TO_Output_DR",
               "BV_TO_UDPManagedDR");
    steps.then(qmd::moveUserPrograms)
        .run(std::string("UPDATE {businessview} SET populationType = ") + kProgramGroupType + kStepsOfGroupedPrograms +
             kProgramGroupType,
             kWholeTable)
        .run("UPDATE {businessview} SET bvType = 3 WHERE populationType = 11", kWholeTable)
        .then([] { return qmd::recordLevel(qmd::kReleaseSevenTwoLevel); });
    return steps.result();
}
