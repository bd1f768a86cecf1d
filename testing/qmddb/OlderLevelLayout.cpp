/*
 * Works in two steps: olderLevelLayout() describes, without touching a database, what a level
 * lacks, and layOut() then applies such a description. The description is built from the upgrade's
 * own column lists together with the tables, indexes and configuration rows named here. layOut()
 * removes indexes, tables and columns in that order, then writes the full default configuration
 * and takes away or replaces what the level did not have. It expects a database with the complete
 * schema.
 */
#include "OlderLevelLayout.h"

#include <algorithm>
#include <cctype>

#include "ZQConfiguration.h"
#include "columnupgrade.h"
#include "configurationrows.h"
#include "enumTable.h"
#include "migrationstatements.h"
#include "objectids.h"

namespace qmdtest {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The tables that the upgrade creates where they are missing: the release-3
// and the release-6 lists (the enumeration table, which every database
// holds, aside).
constexpr const char* kLaterTables[] = {"progfunc2", "progparm",    "udpgroup",   "progtype",  "key",
                                        "keymap",    "custcal",     "caldate",    "subject",   "findattrkvt",
                                        "process",   "binarydata",  "starschema", "olapcube",  "correlation",
                                        "bvsecurity"};

// The columns that keep a password's older forms, which a database without a
// level may hold already.
constexpr const char* kPasswordForms[] = {"encrypted", "binarypassword", "binarysitepassword"};

// The indexes on columns of the upgrade list.
constexpr const char* kListedIndexes[] = {"ATTRIBUTE3", "DATARESOURCE3"};

// The configuration upgrade's groups of rows, by the level that lacks them.
std::vector<std::pair<ComponentEnum, std::string>> rowsOf(std::initializer_list<const char*> names,
                                                          ComponentEnum component = COMP_QMD) {
    std::vector<std::pair<ComponentEnum, std::string>> out;
    for (const char* name : names) out.emplace_back(component, name);
    return out;
}

void append(std::vector<std::pair<ComponentEnum, std::string>>& to,
            const std::vector<std::pair<ComponentEnum, std::string>>& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
}

bool contains(const auto& list, const std::string& name) {
    // The list may hold const char* or std::string. Since name is a std::string, the comparison is
    // by content and not by pointer.
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Reads layout.missingTables, so that list must be filled before this call.
void addColumns(OlderLevelLayout& layout, std::span<const ColumnAddition> columns) {
    for (const ColumnAddition& a : columns) {
        const std::string table = lower(a.table), column = lower(a.column);
        // A table that goes as a whole needs no column drops; layOut() drops tables first, and an
        // ALTER TABLE on one of them would then fail.
        if (contains(layout.missingTables, table) || contains(kPasswordForms, column)) continue;
        auto& missing = layout.missingColumns[table];
        // A column listed twice is kept once, since a second DROP COLUMN for it would fail.
        if (!contains(missing, column)) missing.push_back(column);
    }
}

// With auto and braces this is a std::initializer_list<const char*>, which rowsOf() takes
// directly. Its array lives as long as this constant.
const auto kLaterSources = {"IR_SDBTYPE_SAP", "IR_DBTYPE_SAP", "SAP_GROUP", "IR_SDBTYPE_WEB", "IR_DBTYPE_WEB",
                            "WEB_GROUP"};

}  // namespace

std::size_t OlderLevelLayout::columnCount() const {
    std::size_t n = 0;
    for (const auto& [table, columns] : missingColumns) n += columns.size();
    return n;
}

// Three cases: an empty level gets the largest set of differences, MIGRATELEVEL80 none, and any
// other string is handled as a level of release 7, without a check that it is a known one. For
// MIGRATELEVEL72 the result is the release-8 columns, the one missing row IR_SDBTYPE_KVTWKX and
// two older texts; MIGRATELEVEL71 lacks the six rows of kLaterSources as well.
OlderLevelLayout olderLevelLayout(const std::string& level) {
    OlderLevelLayout layout;
    layout.level = level;
    if (level.empty()) {
        // Set before addColumns(), which skips the columns of these tables.
        layout.missingTables.assign(std::begin(kLaterTables), std::end(kLaterTables));
        layout.allocatorMissing = true;
        layout.missingIndexes.assign(std::begin(kListedIndexes), std::end(kListedIndexes));
        addColumns(layout, controlColumnUpgrades());
        // The rows of the configuration upgrade's groups (the preferences,
        // the notifications, the names of copies, targets and retries, the
        // later sources), and older texts of the rows that it sets anew.
        append(layout.missingRows, rowsOf({"ALERTONERROR", "ALERTONERRORCL"}, COMP_LOG));
        append(layout.missingRows, rowsOf({"BVNAMEPREF", "QUALIFIERPREF", "DATANOTPRESPREF", "SQLWARNINGPREF"}));
        append(layout.missingRows, rowsOf({"NTFSSENDER", "NTFSSUBJECT", "NTFSMESSAGE", "NTFFSENDER", "NTFFSUBJECT",
                                           "NTFFMESSAGE", "NTFCSENDER", "NTFCSUBJECT", "NTFCMESSAGE", "EMAILSERVER"}));
        append(layout.missingRows, rowsOf({"COPY_OF_NAME", "COPY2_OF_NAME", "ODBC_TARGETS", "RETRY_COUNT",
                                           "RETRY_INTERVAL"}));
        append(layout.missingRows, rowsOf(kLaterSources));
        append(layout.missingRows, rowsOf({"IR_SDBTYPE_KVTWKX"}));
        layout.olderTexts = {{"IR_SDBTYPE_FFLOCAL", "Local"},        {"IR_SDBTYPE_FFREMOTE", "Remote"},
                             {"IR_SDBTYPE_VORKLIN", "KVT XJW for YVU"}, {"NAME_STARSCHEMA", "Star schema"},
                             {"NAME_OLAP_CUBE", "Cube"},              {"NAME_STEP", "Business view"}};
        return layout;
    }
    // The level is already in the layout, so layOut() still stores it even though nothing else
    // differs.
    if (level == "MIGRATELEVEL80") return layout;
    addColumns(layout, releaseEightColumns());
    if (level == "MIGRATELEVEL71") append(layout.missingRows, rowsOf(kLaterSources));
    append(layout.missingRows, rowsOf({"IR_SDBTYPE_KVTWKX"}));
    layout.olderTexts = {{"NAME_STARSCHEMA", "Star schema"}, {"IR_SDBTYPE_KYLAR", "Kylar"}};
    return layout;
}

// Each step runs only while rc is 0, and the first error is returned. The object older must be
// built on the same db, because the column drops go through it and the other statements through
// db.
ZQRC layOut(QmdDatabase& db, OlderControlDatabase& older, const OlderLevelLayout& layout) {
    ZQOdbcConnect& c = db.connection();
    ZQRC rc;
    // Indexes go first because SQLite refuses to drop a column that an index uses.
    for (const std::string& index : layout.missingIndexes) {
        ZQSTRING sql;
        if (rc == 0) rc = c.dialect().dropIndex(db.prefix(), ZQSTRING(index.c_str()), sql);
        if (rc == 0) rc = c.executeDrop(sql);
    }
    for (const std::string& table : layout.missingTables) {
        ZQSTRING sql;
        if (rc == 0) rc = c.dialect().dropTable(db.prefix(), ZQSTRING(table.c_str()), sql);
        if (rc == 0) rc = c.executeDrop(sql);
    }
    if (rc == 0 && layout.allocatorMissing) rc = dropObjectIdAllocator(c, db.prefix());
    // dropColumns() rolls back when it fails, so the drops made so far are committed before it is
    // called.
    if (rc == 0) rc = c.commit();
    // dropColumns() commits table by table: a failure at the second table leaves the first without
    // its columns.
    for (const auto& [table, columns] : layout.missingColumns)
        if (rc == 0) rc = older.dropColumns(table.c_str(), columns);
    // The configuration as the set-up program writes a new one, but the
    // rows that the level lacks.
    const ConfigurationDefaults defaults = ConfigurationDefaults::local(enumTable::NLSLoadResString);
    // The defaults are written before the deletions and the older texts below. In the reverse
    // order this loop could put back rows that the level must lack.
    for (const ConfigurationRow& row : defaultConfigurationRows()) {
        if (rc != 0) break;
        rc = storeMissingDefault(row.component, row.name, defaults);
    }
    ZQConfiguration* config = ZQConfiguration::getInstance();
    // Rows are matched by component and name together, so a row of the same name under another
    // component stays.
    for (const auto& [component, name] : layout.missingRows)
        if (rc == 0) rc = db.exec("DELETE FROM " + db.table("configuration") + " WHERE component = '" +
                                  ComponentEnumToString(component) + "' AND name = '" +
                                  ZQSTRING(name.c_str()) + "'");
    // The memory is set before the row is written, since writeVariable() is given the name and not
    // the text. The new text replaces the default stored above.
    for (const auto& [name, text] : layout.olderTexts) {
        db.setText(name.c_str(), ZQSTRING(text.c_str()));
        if (rc == 0) rc = config->writeVariable(COMP_QMD, name.c_str());
    }
    // A database without a level has no MIGRATELEVEL row at all, which differs from a row with an
    // empty value.
    if (layout.level.empty()) {
        if (rc == 0)
            rc = db.exec("DELETE FROM " + db.table("configuration") +
                         " WHERE component = 'QMD' AND name = 'MIGRATELEVEL'");
    } else {
        db.setText("MIGRATELEVEL", ZQSTRING(layout.level.c_str()));
        if (rc == 0) rc = config->writeVariable(COMP_QMD, "MIGRATELEVEL");
    }
    // Skipped after an error in any step above; the caller then gets that step's code.
    if (rc == 0) rc = c.commit();
    return rc;
}

}  // namespace qmdtest
