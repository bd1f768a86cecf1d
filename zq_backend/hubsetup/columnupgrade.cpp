/*
 * Brings an older control database up to the current layout by adding the columns of kUpgrades in
 * list order and, between and after them, calling routines that make tables and indexes, rebuild
 * tables, create objects and migrate contents. upgradeControlTables sets the order and has each
 * list entry go through addColumn, which parses the type text, alters the table and fills existing
 * rows. The routines come in as a parameter; metadataLibraryRoutines supplies the library's own.
 * Certain codes for things already present count as success, so a database that has some of the
 * changes can still go through the steps.
 */
#include "columnupgrade.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "controlddl.h"
#include "controlindexes.h"
#include "defaultobjects.h"
#include "migrationdriver.h"
#include "migrationstatement.h"
#include "failure.h"
#include "sqlerrors.h"
#include "tablerebuild.h"
#include "zqcodes.h"

namespace {

// The widths of schema, table and column names (the metadata classes take
// names this long on every back end).
#define ZQ_SCHEMA_NAME "VARCHAR(128)"
// This text lands in the type field of kUpgrades and parseType reads it at run time, so another
// width has to keep the exact form VARCHAR(n).
#define ZQ_TABLE_NAME "VARCHAR(255)"
#define ZQ_COLUMN_NAME "VARCHAR(128)"

// The upgrade list. A "NOT NULL DEFAULT" column gives existing rows the
// default 0 and gets no fill.
constexpr ColumnAddition kUpgrades[] = {
    {"edition", "bvtype", "INT NOT NULL DEFAULT 0", 0},                   // 1
    {"businessview", "createTarTab", "SMALLINT", 1},
    {"businessview", "bvtype", "INT NOT NULL DEFAULT 0", 0},
    {"businessview", "sqlwarning", "INT", 2},
    {"businessview", "selectDistinct", "SMALLINT", 0},                    // 5
    {"businessview", "groupBy", "SMALLINT", 0},
    {"businessview", "having", "SMALLINT", 0},
    {"businessview", "EUIJoinXY", "VARCHAR(254)", 0},
    {"businessview", "AutoGenCreateStmt", "SMALLINT", 1},
    {"businessview", "PrimaryKeyNew", "SMALLINT", 0},                     // 10
    {"businessview", "ForeignKeyNew", "SMALLINT", 0},
    {"attributelink", "useANDSep", "SMALLINT", 1},
    {"attributelink", "orderNo", "INT", 0},
    {"attributelink", "OperExp2", "VARCHAR(10)", 0},
    {"ZQUser", "ZQdefault", "SMALLINT", 0},                               // 15
    {"AgentSite", "ZQdefault", "SMALLINT", 0},
    {"SecurityGroup", "ZQdefault", "SMALLINT", 0},
    {"DataResource", "charDelm", "VARCHAR(1)", 0},
    {"Attribute", "transName", "VARCHAR(80)", 0},
    {"agentsite", "encrypted", "SMALLINT", 0},                            // 20
    {"inforesource", "encrypted", "SMALLINT", 0},
    {"zquser", "encrypted", "SMALLINT", 0},
    {"key", "needsAlter", "SMALLINT", 0},
    {"progparm", "parmDataLong", "VARCHAR(3000)", 0},
    {"ProgFunc2", "VBForm", "VARCHAR(50)", 0},                            // 25
    {"AgentSite", "BinarySitePassword", "VARCHAR(512) FOR BIT DATA", 0},
    {"InfoResource", "BinaryPassword", "VARCHAR(512) FOR BIT DATA", 0},
    {"ZQUser", "BinaryPassword", "VARCHAR(512) FOR BIT DATA", 0},
    {"dataresource", "viewflag", "SMALLINT", 0},
    {"dataresource", "aliasflag", "SMALLINT", 0},                         // 30
    {"dataresource", "largeSchemaName", ZQ_SCHEMA_NAME, 0},
    {"dataresource", "largeTableName", ZQ_TABLE_NAME, 0},
    {"attribute", "largeDRSchemaName", ZQ_SCHEMA_NAME, 0},
    {"attribute", "largeDRTableName", ZQ_TABLE_NAME, 0},
    {"attribute", "largeName", ZQ_COLUMN_NAME, 0},                        // 35
    {"key", "largeDRSchemaName", ZQ_SCHEMA_NAME, 0},
    {"key", "largeDRTableName", ZQ_TABLE_NAME, 0},
    {"inforesource", "dbVersion", "VARCHAR(128)", 0},
    {"businessview", "commitDelete", "SMALLINT", 0},
    {"businessview", "commitRowCount", "INT", 0},                         // 40
    {"zquser", "EmailAddress", "VARCHAR(512)", 0},
    {"zquser", "MailServer", "VARCHAR(255)", 0},
    {"businessview", "populationType", "INT", 0},
    {"agentsite", "contact", "VARCHAR(64)", 0},
    {"process", "contact", "VARCHAR(64)", 0},                             // 45
    {"subject", "contact", "VARCHAR(64)", 0},
    {"zquser", "contact", "VARCHAR(64)", 0},
    {"udpgroup", "contact", "VARCHAR(64)", 0},
    {"securitygroup", "contact", "VARCHAR(64)", 0},
    {"UDPGroup", "JQZDefined", "INT", 0},                                 // 50
    {"ProgFunc2", "JQZDefined", "INT", 0},
    {"progparm", "parmdatatype", "VARCHAR(10)", 0},
    {"progparm", "BinaryPassword", "VARCHAR(150) FOR BIT DATA", 0},
    {"dataresource", "persistentflag", "SMALLINT", 0},
    {"dataresource", "max_editions", "INT", 0},                           // 55
    {"dataresource", "granttopublic", "SMALLINT", 0},
    {"dataresource", "lastcolseqnmcreate", "INT", 0},
    {"dataresource", "lastcolseqnmalter", "INT", 0},
    {"dataresource", "createTarTab", "SMALLINT", 0},
    {"dataresource", "PrimaryKeyNew", "SMALLINT", 0},                     // 60
    {"dataresource", "AutoGenCreateStmt", "SMALLINT", 0},
    {"dataresource", "tableCreated", "SMALLINT", 0},
    {"progfunc2", "beanClassName", "VARCHAR(254)", 0},
    {"UDPGROUP", "icon", "VARCHAR(10)", 0},
    {"businessview", "progfuncid", "CHAR(10)", 0},                        // 65
    {"dataresource", "DIMENSION_TABLE", "SMALLINT", 0},
    {"dataresource", "FACT_TABLE", "SMALLINT", 0},
    {"map", "transname", "CHAR(80)", 0},
    {"starschema", "hostdbname", "CHAR(110)", 0},
    {"bvschedule", "frequencyType", "INT", 0},                            // 70
    {"bvschedule", "datesInMonth", "INT", 0},
    {"bvschedule", "daysInMonth", "INT", 0},
    {"bvschedule", "endDateDay", "INT", 0},
    {"bvschedule", "endDateMonth", "INT", 0},
    {"bvschedule", "endDateYear", "INT", 0},                              // 75
    {"attribute", "ordinalNo", "INT", 0},
    {"progparm", "notifyCondition", "INT", 0},
    {"dataresource", "CDTABLENAME", "VARCHAR(128)", 0},
    {"dataresource", "CDTABLESCHEMA", "VARCHAR(128)", 0},
    {"dataresource", "BEFORE_IMG_PREFIX", "VARCHAR(4)", 0},               // 80
    {"dataresource", "REPL_ENABLED", "SMALLINT", 0},
    {"process", "processType", "INT", 1},
    {"attribute", "COL_TYPE", "VARCHAR(1)", 0},
    {"dataresource", "kvttablenameindex", "VARCHAR(90)", 0},
    {"edition", "StepGroupType", "INT", 8},                               // 85
    {"statistics", "StepGroupType", "INT", 8},
    {"logmsgs", "StepGroupType", "INT", 8},
    {"edition", "processName", "VARCHAR(80)", 0},
    {"statistics", "processName", "VARCHAR(80)", 0},
    {"logmsgs", "processName", "VARCHAR(80)", 0},                         // 90
    {"UDPGroup", "groupType", "INT", 11},
    {"inforesource", "DBMSSERVERNAME", "VARCHAR(128)", 0},
    {"inforesource", "DELIMITER", "VARCHAR(1)", 0},
    {"dataresource", "INPARTTBSP", "SMALLINT", 0},
    {"dataresource", "DBNAMEWGX", "VARCHAR(8)", 0},                       // 95
    {"MAP", "ATTR1FLAGS", "INT", 0},
    {"MAP", "ATTR2FLAGS", "INT", 0},
    {"inforesource", "transRegistered", "SMALLINT", 0},
    {"inforesource", "transFenced", "SMALLINT", 0},
    {"attribute", "isEditionCol", "INT", 0},                              // 100
    {"edition", "targetTableId", "VARCHAR(10)", 0},
    {"udpgroup", "orderno", "INT", 0},
    {"map", "iAttrCRELName", "VARCHAR(128)", 0},
    {"businessview", "schedulesFlag", "SMALLINT", 0},
    {"dataresource", "highestStatus", "INT", 1},                          // 105
    {"agentsite", "moduleName", "VARCHAR(254)", 0},
    {"businessview", "multiDRLinkFlag", "SMALLINT", 0},
    {"attribute", "COLLENGTH", "INT", 0},
    {"inforesource", "webURL", "VARCHAR(128)", 0},
    {"inforesource", "webHostName", "VARCHAR(128)", 0},                   // 110
    {"inforesource", "webUserId", "VARCHAR(128)", 0},
    {"inforesource", "webPassword", "VARCHAR(128) FOR BIT DATA", 0},
    {"inforesource", "webPort", "VARCHAR(5)", 0},
    {"inforesource", "webSiteid", "VARCHAR(128)", 0},
    {"inforesource", "realdbType", "VARCHAR(40)", 0},                     // 115
    {"dataresource", "dataImportFlag", "SMALLINT", 0},
    {"dataresource", "dataImportId", "INT", 0},
    {"dataresource", "siteId", "INT", 0},
    {"statistics", "TotalRowCountB", "BIGINT", 0},
    {"statistics", "TotalByteCountB", "BIGINT", 0},                       // 120
    {"statistics", "LastExecRowsB", "BIGINT", 0},
    {"statistics", "LastExecBytesB", "BIGINT", 0},
    {"statistics", "MaxExecRowsB", "BIGINT", 0},
    {"statistics", "MaxExecBytesB", "BIGINT", 0},
    {"statistics", "MinExecRowsB", "BIGINT", 0},                          // 125
    {"statistics", "MinExecBytesB", "BIGINT", 0},
    {"statistics", "MaxSizeRowsB", "BIGINT", 0},
    {"statistics", "MaxSizeBytesB", "BIGINT", 0},
    {"statistics", "MinSizeRowsB", "BIGINT", 0},
    {"statistics", "MinSizeBytesB", "BIGINT", 0},                         // 130
    {"inforesource", "ODBCConnectStrBin", "VARCHAR(512) FOR BIT DATA", 0},
    // The last fifteen are the release-8 columns (migrationstatements.h).
    {"dataresource", "createPrimaryKeyFlag", "INT", 0},
    {"dataresource", "createIndexFlag", "INT", 0},
    {"dataresource", "PkeyIndexName", "VARCHAR(18)", 0},
    {"dataresource", "PkeyIndexOwner", "VARCHAR(8)", 0},                  // 135
    {"dataresource", "CaptureSchema", "VARCHAR(30)", 0},
    {"dataresource", "ArchLevel", "VARCHAR(4)", 0},
    {"inforesource", "webflag", "SMALLINT", 0},
    {"process", "scheduleActivated", "SMALLINT", 0},
    {"businessview", "userGenUpdateStmt", "SMALLINT", 0},                 // 140
    {"businessview", "traceLevel", "SMALLINT", 0},
    {"businessview", "enabletrace", "SMALLINT", 0},
    {"edition", "editionProcess", "INT", 0},
    {"businessview", "DEPENDENCYFLAG", "SMALLINT", 1},
    {"dataresource", "fileRowCount", "INT", 10},                          // 145
    {"dataresource", "decimalsymbol", "VARCHAR(1)", 0},
};
// The two constants below are positions in the list, so an entry inserted or removed ahead of them
// means moving them as well as this count. The numbers in the list's margin start at 1, the
// positions at 0: entry 23, key.needsAlter, is kUpgrades[22].
static_assert(std::size(kUpgrades) == 146);

#undef ZQ_SCHEMA_NAME
#undef ZQ_TABLE_NAME
#undef ZQ_COLUMN_NAME

// The entries before the release-3 tables, and before the widths of names.
constexpr std::size_t kBeforeNewTables = 22;
// Position 30 is entry 31, dataresource.largeSchemaName, the first that uses one of the name-width
// texts.
constexpr std::size_t kBeforeNameWidths = 30;

// What a type text asks for: the dialect's column, and the fill of rows
// already there.
enum class Fill { None, Number, Text, Binary };
// The defaults matter: parseType sets only what differs from them, so it has to be given a fresh
// object for each text.
struct ParsedType {
    SqlType type = SqlType::Integer;
    int length = 0;
    bool notNullDefaultZero = false;
    Fill fill = Fill::None;
};

// "NAME(n)" followed by rest: n, when the text is exactly that.
bool sized(const std::string& text, const std::string& name, const std::string& rest, int& n) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // CHAR( is not found inside VARCHAR(80).
    if (text.rfind(name + "(", 0) != 0) return false;
    const std::size_t open = name.size() + 1, close = text.find(')', open);
    // For VARCHAR(512) FOR BIT DATA, open is 8 and close is 11, and the text from position 12 must
    // equal rest exactly. An empty pair of brackets fails because close equals open.
    if (close == std::string::npos || close == open || text.substr(close + 1) != rest) return false;
    n = 0;
    for (std::size_t i = open; i < close; ++i) {
        // The bound is tested before the multiplication, so n is at most 100000 there and 1000009
        // after it, which cannot overflow a 32-bit int. Signs and spaces fail as non-digits, and a
        // width of 0 fails at the return.
        if (text[i] < '0' || text[i] > '9' || n > 100000) return false;
        n = n * 10 + (text[i] - '0');
    }
    return n > 0;
}

// Accepts only the spellings tested here, with case and spacing exactly so; int or VARCHAR (80) is
// refused. Besides the column type it settles how addColumn fills rows that already exist. After
// false, t may be partly set and must not be used.
bool parseType(const std::string& text, ParsedType& t) {
    if (text == "INT" || text == "SMALLINT" || text == "BIGINT") {
        t.type = text == "INT" ? SqlType::Integer : text == "SMALLINT" ? SqlType::Smallint : SqlType::Bigint;
        t.fill = Fill::Number;
        return true;
    }
    // Type and fill stay at their defaults, Integer and None, because the column's own default
    // gives the existing rows their 0.
    if (text == "INT NOT NULL DEFAULT 0") {
        t.notNullDefaultZero = true;
        return true;
    }
    if (sized(text, "VARCHAR", " FOR BIT DATA", t.length)) {
        // Bit data becomes the dialect's Blob, so each back end names the type in its own way; the
        // length is kept for the column and for the cast in the fill.
        t.type = SqlType::Blob;
        t.fill = Fill::Binary;
        return true;
    }
    t.fill = Fill::Text;
    if (sized(text, "VARCHAR", "", t.length)) return (t.type = SqlType::Varchar), true;
    if (sized(text, "CHAR", "", t.length)) return (t.type = SqlType::Char), true;
    return false;
}

ZQRC unknownType(const ZQSTRING& typeText) {
    ZQRC rc = makeFailure({.code = zqcode::kOdbcExecuteDirect,
                           .secondary = kSqlSyntax,
                           .domain = ZQRC::ODBC,
                           .method = "addColumn",
                           .tokens = {typeText}});
    rc.SetSQLState("42601");
    rc.SetSystemMessage("not a column type of the upgrade: " + typeText);
    return rc;
}

// A routine's failure, unless its SQL code is one of done.
ZQRC tolerated(const ZQRC& rc, std::initializer_list<int> done) {
    // Only a failure is compared with the codes. A success goes back as it came, even if it
    // carries a secondary code, so a warning in it is not lost.
    for (int code : done)
        if (rc != 0 && rc.GetSecondaryCode() == code) return ZQRC();
    return rc;
}

// Handles the positions from up to but not including to, so ranges that share a boundary neither
// overlap nor leave a gap. It stops at the first failure and does not take back the columns added
// before it.
ZQRC addColumns(ZQOdbcConnect& c, const ZQSTRING& prefix, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const ColumnAddition& a = kUpgrades[i];
        if (ZQRC rc = addColumn(c, prefix, a.table, a.column, a.type, a.number); rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC releaseThreeTables(ZQOdbcConnect& c, const ZQSTRING& prefix) { return createNewTablesR3(c, prefix); }
// An index that exists counts as made and the chain goes on: a database
// that has the first index still gets the later ones.
ZQRC releaseThreeIndexes(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    return createNewIndxR3(c, prefix, ExistingIndex::CountsAsMade);
}
ZQRC rebuiltTables(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    // The named string keeps the characters alive for the whole call, since the library routine
    // gets only a pointer to them.
    const std::string narrow = prefix.toAscii();
    return migrateDataTableR6(&c, narrow.c_str());
}
ZQRC migratedContents(ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& database,
                      const ZQSTRING& userId, const ZQSTRING& password, const ZQSTRING& installPath) {
    return migrateR3(&c, prefix, database, userId, password, installPath);
}

// The wrappers above give the library's functions the common parameter shapes; createNewObjectsR3
// fits as it is. The object is static, so the reference from metadataLibraryRoutines stays valid
// throughout the program.
const ControlTableRoutines kLibrary = {
    .createTables = releaseThreeTables,
    .createIndexes = releaseThreeIndexes,
    .rebuildTables = rebuiltTables,
    .createObjects = createNewObjectsR3,
    .migrate = migratedContents,
};

}  // namespace

// The span looks straight into the static list, in the same order in which upgradeControlTables
// works through it.
std::span<const ColumnAddition> controlColumnUpgrades() { return kUpgrades; }

const ControlTableRoutines& metadataLibraryRoutines() { return kLibrary; }

// Adds one column and gives the existing rows a value. For process.processType with INT and 1, it
// parses a number column, runs ALTER TABLE with the dialect's definition, then an UPDATE that sets
// the column to 1. An unknown type text or a name the dialect refuses returns before any statement
// is run.
ZQRC addColumn(ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& table,
               const ZQSTRING& column, const ZQSTRING& typeText, int number) {
    const SqlDialect& d = connection.dialect();
    ParsedType type;
    if (!parseType(typeText.toAscii(), type)) return unknownType(typeText);
    ZQSTRING qualified, name;
    ZQRC rc = d.qualify(prefix, table, qualified);
    if (rc == 0) rc = d.identifier(column, name);
    if (rc != 0) return rc;

    // The definition holds only a pointer to the name, so the string needs a variable that
    // outlives it; c_str() on a temporary would dangle.
    const std::string columnName = column.toAscii();
    // One flag sets both members because they belong together: a NOT NULL column added to a table
    // with rows needs a default for those rows.
    const SqlColumn definition = {.name = columnName.c_str(),
                                  .type = type.type,
                                  .length = type.length,
                                  .notNull = type.notNullDefaultZero,
                                  .defaultZero = type.notNullDefaultZero};
    rc = connection.executeStmt("ALTER TABLE " + qualified + " ADD COLUMN " + d.columnDefinition(definition), 0);
    // A column that is already there ends the work before the fill, so values stored in it are not
    // overwritten. An edition table made by createCommonTables has StepGroupType with default 0,
    // and its rows keep their values instead of getting the list's 8.
    if (rc.GetSecondaryCode() == kSqlColumnExists) return ZQRC();

    ZQSTRING value;
    // Only a Number column uses the number argument; Text and Binary columns get a fixed value
    // whatever the entry says. The UPDATE below has no WHERE and reaches every row, which is right
    // only because the column is new.
    switch (type.fill) {
        case Fill::None: return rc;
        case Fill::Number: value = ZQSTRING::number(number); break;
        case Fill::Text: value = "''"; break;
        case Fill::Binary: value = "CAST('' AS " + d.typeName(SqlType::Blob, type.length) + ")"; break;
    }
    return runMigrationStatement(connection, "UPDATE " + qualified + " SET " + name + " = " + value,
                                 {qmd::kMigrationWholeTable});
}

// The steps form a chain in which each runs only if rc is still 0, so the first failure that is
// not tolerated ends the upgrade and is returned. Nothing in this function commits or rolls back.
// Another set of routines can be passed in, but the order of the calls stays the same.
ZQRC upgradeControlTables(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                          const ZQSTRING& installPath, const ZQSTRING& database,
                          const ZQSTRING& userId, const ZQSTRING& password,
                          const ControlTableRoutines& routines) {
    ZQRC rc = addColumns(connection, prefix, 0, kBeforeNewTables);
    // Tables that exist already come back as kSqlObjectExists, which is turned into success so
    // that the remaining columns are still added.
    if (rc == 0) rc = tolerated(routines.createTables(connection, prefix), {kSqlObjectExists});
    // The three ranges cover positions 0 to 21, 22 to 29 and 30 to 145, the whole list once. The
    // new tables come between the first two, so entries from 23 on may name a table made in that
    // step.
    if (rc == 0) rc = addColumns(connection, prefix, kBeforeNewTables, kBeforeNameWidths);
    // The names' widths are the same on every back end: no choice to make.
    if (rc == 0) rc = addColumns(connection, prefix, kBeforeNameWidths, std::size(kUpgrades));
    // No code is tolerated here, unlike in the routine calls around it: a set of routines passed
    // in has to count an existing index as made by itself, as releaseThreeIndexes does.
    if (rc == 0) rc = routines.createIndexes(connection, prefix);
    if (rc == 0) rc = tolerated(routines.rebuildTables(connection, prefix), {kSqlDuplicateKey});
    // This routine is not handed the connection, only the installation path and the prefix, in
    // that order.
    if (rc == 0) rc = tolerated(routines.createObjects(installPath, prefix), {kSqlDuplicateKey});
    // The migration comes last and starts only when the columns, tables, indexes and objects
    // before it have all succeeded or been tolerated.
    if (rc != 0) return rc;
    // Its success keeps the warning and the names that it reports.
    return tolerated(routines.migrate(connection, prefix, database, userId, password, installPath),
                     {kSqlDuplicateKey});
}
