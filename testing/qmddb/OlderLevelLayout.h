// Test support: the layout of a control database at each older migration
// level, as the set-up program's upgrade lists describe it, laid onto a
// database whose rows a test has written (OlderControlDatabase keeps the
// rows of a table whose columns go). A level's layout lacks what later
// releases added: the tables of the release-3 and release-6 lists and the
// columns of the upgrade list (no level), or the release-8 columns (the
// levels of release 7); its configuration lacks the rows that the
// configuration upgrade adds at that level and holds the older texts that
// it replaces. Link zq_qmdtest_levels.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ComponentEnum.h"
#include "OlderControlDatabase.h"
#include "QmdDatabase.h"
#include "ZQRC.h"

namespace qmdtest {

struct OlderLevelLayout {
    std::string level;  // the value of QMD/MIGRATELEVEL; empty: no row
    // The indexes that go before their columns do.
    std::vector<std::string> missingIndexes;
    // Lower-case table name: the columns (lower case) that the level lacks.
    std::map<std::string, std::vector<std::string>> missingColumns;
    // The tables that the level lacks (lower case), with the object-id
    // allocator when allocatorMissing.
    std::vector<std::string> missingTables;
    bool allocatorMissing = false;
    // The configuration rows that the level's configuration lacks.
    std::vector<std::pair<ComponentEnum, std::string>> missingRows;
    // Rows of component QMD that hold an older release's text.
    std::vector<std::pair<std::string, std::string>> olderTexts;

    // The number of columns that the level lacks.
    std::size_t columnCount() const;
};

// The layout of a database at the level ("" for none, "MIGRATELEVEL71",
// "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75", "MIGRATELEVEL80").
// No level: every table of the release-3 and release-6 lists and every
// column of the upgrade list is missing, but the columns that hold a
// password's older forms (`encrypted` and the binary password columns);
// the allocator is missing. The levels of release 7: the release-8
// columns. The current level: nothing.
OlderLevelLayout olderLevelLayout(const std::string& level);

// The tables of the layout dropped, then their columns, with their rows
// kept; the configuration's rows and level as the layout says (stored and
// in memory); committed.
ZQRC layOut(QmdDatabase& db, OlderControlDatabase& older, const OlderLevelLayout& layout);

}  // namespace qmdtest
