// The run history of older releases (edition, statistics and log rows)
// takes the process name of its step's process and, for program steps
// recorded as SQL steps (group type 8), the group type of the step's
// program; edition rows also the id of their step's target table.
#include <string>

#include "releasesixparts.h"

namespace {

using qmd::MigrationSteps;

// A history table and how its rows name their step b.
struct HistoryTable {
    const char* table;
    const char* stepMatch;
};

constexpr HistoryTable kHistoryTables[] = {
    {.table = "edition", .stepMatch = "b.rztid = {edition}.businessViewId"},
    {.table = "statistics", .stepMatch = "b.name = {statistics}.BVName"},
    {.table = "logmsgs", .stepMatch = "b.name = {logmsgs}.MsgBVName"},
};

void fillTable(MigrationSteps& steps, const HistoryTable& h) {
    const std::string table = "{" + std::string(h.table) + "}", match(h.stepMatch);
    const std::string processOfStep =
        "SELECT MIN(p.name) FROM {businessview} b, {relationship} r, {process} p WHERE " + match +
        " AND r.relation_name = 'Process_TO_BV' AND r.target_rztid = b.rztid AND p.rztid = r.source_rztid";
    const std::string groupOfStep =
        "SELECT MIN(g.groupType) FROM {businessview} b, {relationship} r, {udpgroup} g WHERE " + match +
        " AND COALESCE(TRIM(b.ProgFuncid), '') <> '' AND b.ProgFuncid <> 'XXXXXXXXXX' AND r.relation_name ="
        " 'UDP_TO_Grouping' AND r.source_rztid = b.ProgFuncid AND g.rztid = r.target_rztid";
    const std::initializer_list<int> wholeTable = {qmd::kMigrationWholeTable};
    steps.run("UPDATE " + table + " SET processName = (" + processOfStep + ") WHERE processName = '' AND (" +
                  processOfStep + ") IS NOT NULL",
              wholeTable)
        .run("UPDATE " + table + " SET processName = '' WHERE processName IS NULL", wholeTable)
        .run("UPDATE " + table + " SET StepGroupType = (" + groupOfStep + ") WHERE StepGroupType = 8 AND (" +
                 groupOfStep + ") IS NOT NULL",
             wholeTable);
}

}  // namespace

namespace qmd {

void fillRunHistory(MigrationSteps& steps) {
    for (const HistoryTable& h : kHistoryTables) fillTable(steps, h);
    const std::string targetOfStep =
        "SELECT MIN(r.target_rztid) FROM {relationship} r WHERE r.relation_name = 'BV_TO_Output_DR'"
        " AND r.source_rztid = {edition}.businessViewId";
    steps.run("UPDATE {edition} SET targetTableId = (" + targetOfStep + ") WHERE (" + targetOfStep +
                  ") IS NOT NULL",
              {kMigrationWholeTable});
}

}  // namespace qmd
