// The statements of the release-3 path: values that older releases wrote
// and the current classes read otherwise, relations that older releases did
// not keep, and older password columns. Each selects the rows by the old
// value it replaces, so that a second run changes nothing.
#include <sqlext.h>

#include <string>

#include "releasethreeparts.h"

namespace {

using qmd::kMigrationDuplicate;
using qmd::kMigrationWholeTable;

// Column lengths that older releases left 0, by ODBC type name.
struct PrecisionDigits {
    int digits;
    const char* types;  // the type names, quoted and separated by commas
};

constexpr PrecisionDigits kPrecisions[] = {
    {.digits = 4, .types = "'INTEGER', 'REAL'"},
    {.digits = 2, .types = "'SMALLINT'"},
    {.digits = 8, .types = "'FLOAT', 'DOUBLE'"},
    {.digits = 6, .types = "'DATE', 'TIME'"},
    {.digits = 16, .types = "'TIMESTAMP'"},
    {.digits = 16350, .types = "'LONG VARGRAPHIC'"},
    {.digits = 32700, .types = "'LONG VARCHAR'"},
};

// Steps P and C (two different steps) where C writes a table that P reads,
// for each P whose child relations are fewer or more than its input
// tables: P's missing child relations.
constexpr const char* kChildSteps =
    "{relationship} i, {relationship} o, {businessview} p, {businessview} c"
    " WHERE i.relation_name = 'BV_TO_Input_DR' AND o.relation_name = 'BV_TO_Output_DR'"
    " AND o.target_rztid = i.target_rztid AND p.rztid = i.source_rztid AND c.rztid = o.source_rztid"
    " AND o.source_rztid <> i.source_rztid"
    " AND (SELECT COUNT(*) FROM {relationship} n WHERE n.relation_name = 'BV_TO_ChildBV'"
    " AND n.source_rztid = i.source_rztid) <> (SELECT COUNT(*) FROM {relationship} n"
    " WHERE n.relation_name = 'BV_TO_Input_DR' AND n.source_rztid = i.source_rztid)";

// A step S without a target relation and each source or target T that owns
// a table S writes.
constexpr const char* kTargetResources =
    "{relationship} o, {relationship} d, {inforesource} t"
    " WHERE o.relation_name = 'BV_TO_Output_DR' AND d.relation_name = 'IR_TO_DR_Rel'"
    " AND d.target_rztid = o.target_rztid AND t.rztid = d.source_rztid"
    " AND NOT EXISTS (SELECT 1 FROM {relationship} x WHERE x.relation_name = 'BV_TO_TargetIR'"
    " AND x.source_rztid = o.source_rztid)";

// The parameter that release 3 retired.
constexpr const char* kRetiredParameter = "name = 'Average Number Rows Pulled'";

// Where older releases kept a password of two zero bytes for none: the
// table, its binary and older columns.
struct ZeroPassword {
    const char* table;
    const char* binary;
    const char* older;  // null: the older column stays
};

constexpr ZeroPassword kZeroPasswords[] = {
    {.table = "inforesource", .binary = "BinaryPassword", .older = nullptr},
    {.table = "zquser", .binary = "BinaryPassword", .older = "password"},
    {.table = "agentsite", .binary = "BinarySitePassword", .older = "sitePassword"},
};

// The two zero bytes to compare with, and the empty value that replaces
// them, both bound as binary values; the driver reads them at the execute.
unsigned char zeros[2] = {0, 0};
SQLLEN emptyLength = 0, zerosLength = 2;

qmd::MigrationSteps::Binder zeroBytesToEmpty() {
    return [](ZQOdbcCursor& cursor) {
        ZQRC rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 2, 0, zeros, 0,
                                       &emptyLength);
        if (rc == 0)
            rc = cursor.bindParameter(2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 2, 0, zeros, 2, &zerosLength);
        return rc;
    };
}

}  // namespace

namespace qmd {

void clearRetiredSettings(MigrationSteps& steps) {
    steps.run("UPDATE {udpgroup} SET ZQdefaultGroup = 0 WHERE name = 'Default ROD*EZIDEVU  ZQP Group'")
        .run("UPDATE {configuration} SET value_char = '' WHERE name = 'password'");
}

void fixColumnsAndChildSteps(MigrationSteps& steps) {
    for (const PrecisionDigits& p : kPrecisions)
        steps.run("UPDATE {attribute} SET precDigits = " + std::to_string(p.digits) +
                  " WHERE precDigits = 0 AND odbcDataType IN (" + p.types + ")");
    steps.run(missingLinks("BV_TO_ChildBV", "i.source_rztid", "o.source_rztid", kChildSteps))
        .run("UPDATE {dataresource} SET fileType = 'NOT SET' WHERE fileType = ''");
}

void fixValuesAndOlderPasswords(MigrationSteps& steps) {
    const std::string type = steps.connection().dialect().column("Type").toAscii().c_str();
    const std::initializer_list<int> wholeTable = {kMigrationWholeTable};
    steps.run(missingLinks("BV_TO_TargetIR", "o.source_rztid", "d.source_rztid", kTargetResources),
              {kMigrationDuplicate})
        // The retired parameter's links go with it: a program whose
        // parameter rows are missing could not load its parameters.
        .run(std::string("DELETE FROM {relationship} WHERE relation_name IN ('ProgParm_TO_ProgFunc',"
                         " 'ProgParm_TOAggreFunc', 'ProgParm_TO_TrigFunc') AND target_rztid IN"
                         " (SELECT rztid FROM {progparm} WHERE ") + kRetiredParameter + ")",
             wholeTable)
        .run(std::string("DELETE FROM {progparm} WHERE ") + kRetiredParameter)
        .run("UPDATE {attributelink} SET OperExp2 = OperatorEXP WHERE OperExp2 = ' '", wholeTable)
        .run("UPDATE {progparm} SET parmData = '', parmDataLong = '' WHERE parmData = ' ' AND length(parmData) = 1"
             " AND parmDataLong = ' ' AND length(parmDataLong) = 1",
             wholeTable)
        .run("UPDATE {progparm} SET parmData = '' WHERE parmData = ' ' AND length(parmData) = 1", wholeTable)
        .run("UPDATE {progparm} SET parmDataLong = parmData WHERE length(parmDataLong) = 0", wholeTable)
        .run("UPDATE {attributelink} SET name = 'JOIN' WHERE " + type +
                 " = 'JOIN' AND name NOT IN ('JOIN', 'RIGHT OUTER', 'LEFT OUTER', 'INNER', 'FULL OUTER')",
             wholeTable)
        .run("UPDATE {inforesource} SET password = '' WHERE encrypted = 2", wholeTable)
        .run("UPDATE {zquser} SET password = '' WHERE encrypted = 2", wholeTable)
        .run("UPDATE {agentsite} SET sitePassword = '' WHERE encrypted = 2", wholeTable);
    for (const ZeroPassword& z : kZeroPasswords) {
        std::string set = std::string("UPDATE {") + z.table + "} SET " + z.binary + " = ?, ";
        if (z.older) set += std::string(z.older) + " = '', ";
        steps.run(set + "encrypted = 0 WHERE " + z.binary + " = ?", zeroBytesToEmpty(), wholeTable);
    }
}

}  // namespace qmd
