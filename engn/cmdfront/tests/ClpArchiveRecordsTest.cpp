// ARCHIVE LOG, PRUNE and CREATE and DROP TOOLS CATALOG through the
// parse-only entry: their records, the partition lists and the refusals.
#include "ClpRecordRows.h"
#include "clpactions.h"
#include "clpcommands.h"

namespace {

using clptest::numberAt;
using clptest::RecordRow;
using clptest::RefusedRow;
using clptest::textAt;

// Adds a reader for the partition list, which lies outside the record rows: a row can check only
// the list's length, at 0x42a.
class ClpArchiveRecords : public clptest::RecordTest {
protected:
    // Reads the list that the last parse left in the global record, so call it right after a parse
    // that succeeded. The count at 0x42a sets how many entries are read; an empty list gives an
    // empty vector.
    std::vector<int16_t> partitions() {
        std::vector<int16_t> out;
        const uint64_t count = clp_get_number(clp_parm(0x42a, 2));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = clp_list_element(0, 2, i);
            // Entries are two bytes, low byte first: 7, 0 becomes 7. A missing entry turns into
            // -999, so a count larger than the list fails the comparison instead of reading
            // through a null pointer.
            out.push_back(e ? static_cast<int16_t>(e[0] | e[1] << 8) : -999);
        }
        return out;
    }
};

// The field at 0x428 tells how to read the list: 1 is all partitions (also without an ON clause),
// 2 is all except those listed, 0 is just those listed. Ranges are counted expanded, so (1, 3 TO
// 5) gives 4 at 0x42a.
TEST_F(ClpArchiveRecords, ArchiveLogTakesTheAliasUserAndPartitions) {
    const RecordRow rows[] = {
        {"ARCHIVE LOG FOR DB sample", CLP_CMD_ARCHIVE_LOG, "ARCHIVE LOG",
         {textAt(0x0, "sample"), numberAt(0x428, 2, 1), numberAt(0x42a, 2, 0), textAt(0x13, ""), textAt(0x414, "")}},
        {"ARCHIVE LOG FOR DATABASE sample USER u1 USING pw ON ALL DBPARTITIONNUMS EXCEPT DBPARTITIONNUM (2)",
         CLP_CMD_ARCHIVE_LOG, "ARCHIVE LOG",
         {textAt(0x13, "u1"), textAt(0x414, "pw"), numberAt(0x428, 2, 2), numberAt(0x42a, 2, 1), numberAt(0x434, 2, 0)}},
        {"ARCHIVE LOG FOR DB s USER u1 USING NULL ON DBPARTITIONNUMS (1, 3 TO 5)", CLP_CMD_ARCHIVE_LOG, "ARCHIVE LOG",
         {textAt(0x414, ""), numberAt(0x428, 2, 0), numberAt(0x42a, 2, 4)}},
        {"ARCHIVE LOG FOR DB s ON ALL NODES", CLP_CMD_ARCHIVE_LOG, "ARCHIVE LOG",
         {numberAt(0x428, 2, 1), numberAt(0x42a, 2, 0)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);

    // The rows compared counts; these two statements are parsed again to compare the partition
    // numbers themselves.
    ASSERT_EQ(parse("ARCHIVE LOG FOR DB s ON ALL DBPARTITIONNUMS EXCEPT DBPARTITIONNUMS (2, 7)").ca.sqlcode, 0);
    EXPECT_EQ(partitions(), (std::vector<int16_t>{2, 7}));
    ASSERT_EQ(parse("ARCHIVE LOG FOR DB s ON NODENUMS (1, 3 TO 5)").ca.sqlcode, 0);
    EXPECT_EQ(partitions(), (std::vector<int16_t>{1, 3, 4, 5}));
}

TEST_F(ClpArchiveRecords, AReversedRangeIsReportedAndAPasswordBlanked) {
    const clptest::Parsed p = parse("ARCHIVE LOG FOR DB s USER u USING secret ON DBPARTITIONNUMS (9 TO 4)");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // The parse still succeeds with a reversed range. It raises the flag at 0x434 and keeps both
    // bounds as typed, 9 then 4, for a later step to report.
    EXPECT_EQ(p.number(0x434, 2), 1u);
    EXPECT_EQ(p.number16(0x436), 9);
    EXPECT_EQ(p.number16(0x438), 4);
    EXPECT_EQ(std::string(clp_cmd_text).find("secret"), std::string::npos) << clp_cmd_text;
}

// The field at 0x1c separates the two forms, 1 for HISTORY and 2 for LOGFILE, because both put
// their text at 0x0. A timestamp may be a prefix such as 2026 and may have up to 26 characters.
TEST_F(ClpArchiveRecords, PruneHistoryAndLogFile) {
    const RecordRow rows[] = {
        {"PRUNE HISTORY 20260101120000 WITH FORCE OPTION", CLP_CMD_PRUNE, "PRUNE",
         {textAt(0x0, "20260101120000"), numberAt(0x1c, 4, 1), numberAt(0x20, 4, 1)}},
        {"PRUNE HISTORY 2026", CLP_CMD_PRUNE, "PRUNE", {textAt(0x0, "2026"), numberAt(0x1c, 4, 1), numberAt(0x20, 4, 0)}},
        {"PRUNE HISTORY " + std::string(26, '1'), CLP_CMD_PRUNE, "PRUNE", {textAt(0x0, std::string(26, '1'))}},
        {"PRUNE LOGFILE PRIOR TO S0000100.LOG", CLP_CMD_PRUNE, "PRUNE",
         {textAt(0x0, "S0000100.LOG"), numberAt(0x1c, 4, 2), numberAt(0x20, 4, 0)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
}

// A log file name of another length than 12 is refused rather than run
// with an empty name, which would prune on a name the user never gave.
TEST_F(ClpArchiveRecords, PruneRefusals) {
    // The two log file names have 13 and 11 characters, one on each side of the required 12. The
    // user name of 1025 characters would fill 0x13 up to the password at 0x414 and leave no room
    // for a terminator.
    const RefusedRow rows[] = {
        {"PRUNE HISTORY 2026 FORCE OPTION", CLP_TEXT_NONE},
        {"PRUNE HISTORY " + std::string(27, '1'), 650},
        {"PRUNE LOGFILE PRIOR TO S00000100.LOG", CLP_TEXT_LOG_FILE_NAME},
        {"PRUNE LOGFILE PRIOR TO S000010.LOG", CLP_TEXT_LOG_FILE_NAME},
        {"ARCHIVE LOG FOR DB s USER " + std::string(1025, 'u'), 710},
    };
    for (const RefusedRow& row : rows) expectRefused(row);
    EXPECT_EQ(parse("PRUNE LOGFILE PRIOR TO S00000100.LOG").text(0x0), "");
    // A password too long is the password clause's refusal, with the user.
    const clptest::Parsed p = parse("ARCHIVE LOG FOR DB s USER u USING " + std::string(19, 'p'));
    EXPECT_EQ(p.ca.sqlcode, -1403);
    EXPECT_EQ(clptest::tokensOf(p.ca), (std::vector<std::string>{"u"}));
}

class ClpToolsCatalogRecords : public clptest::RecordTest {};

// Unquoted catalog and table space names are folded to upper case, quoted ones keep their case and
// lose the quotes, and the database name stays as typed. Offset 0x34 depends on the command: the
// table space in CREATE, the FORCE flag in DROP.
TEST_F(ClpToolsCatalogRecords, CreateAndDropTheirFlags) {
    const RecordRow rows[] = {
        {"CREATE TOOLS CATALOG cc CREATE NEW DATABASE toolsdb", CLP_CMD_CREATE_TOOLS_CATALOG, "CREATE TOOLS CATALOG",
         {textAt(0x13, "CC"), textAt(0x0, "toolsdb"), numberAt(0x47, 1, 1), numberAt(0x48, 1, 0), numberAt(0x49, 1, 1),
          textAt(0x34, "")}},
        {"CREATE TOOLS CATALOG cc USE EXISTING TABLESPACE ts IN DATABASE toolsdb KEEP INACTIVE",
         CLP_CMD_CREATE_TOOLS_CATALOG, "CREATE TOOLS CATALOG",
         {textAt(0x34, "TS"), textAt(0x0, "toolsdb"), numberAt(0x47, 1, 0), numberAt(0x49, 1, 0)}},
        {"CREATE TOOLS CATALOG cc USE EXISTING DB toolsdb FORCE", CLP_CMD_CREATE_TOOLS_CATALOG, "CREATE TOOLS CATALOG",
         {textAt(0x34, ""), numberAt(0x48, 1, 1), numberAt(0x49, 1, 1)}},
        {"CREATE TOOLS CATALOG \"MyCat\" CREATE NEW DB t", CLP_CMD_CREATE_TOOLS_CATALOG, "CREATE TOOLS CATALOG",
         {textAt(0x13, "MyCat")}},
        {"CREATE TOOLS CATALOG \"\"\"q\"\"\" CREATE NEW DB t", CLP_CMD_CREATE_TOOLS_CATALOG, "CREATE TOOLS CATALOG",
         {textAt(0x13, "q")}},
        {"CREATE TOOLS CATALOG " + std::string(30, 'c') + " CREATE NEW DB t", CLP_CMD_CREATE_TOOLS_CATALOG,
         "CREATE TOOLS CATALOG", {textAt(0x13, std::string(30, 'C'))}},
        {"DROP TOOLS CATALOG cc IN DATABASE toolsdb FORCE", CLP_CMD_DROP_TOOLS_CATALOG, "DROP TOOLS CATALOG",
         {textAt(0x13, "CC"), textAt(0x0, "toolsdb"), numberAt(0x34, 1, 1)}},
        {"DROP TOOLS CATALOG cc IN DB toolsdb", CLP_CMD_DROP_TOOLS_CATALOG, "DROP TOOLS CATALOG",
         {numberAt(0x34, 1, 0)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
}

// The catalog name of 31 characters is one more than the longest that the rows above accept.
TEST_F(ClpToolsCatalogRecords, LongNamesAreRefusedAndOtherCreateStatementsGoOnAsSql) {
    const RefusedRow rows[] = {
        {"CREATE TOOLS CATALOG " + std::string(31, 'c') + " CREATE NEW DB t", 485},
        {"CREATE TOOLS CATALOG cc CREATE NEW DB " + std::string(17, 'd'), CLP_TEXT_DATABASE_NAME},
        {"CREATE TOOLS CATALOG cc USE EXISTING TABLESPACE " + std::string(19, 't') + " IN DB d", 600},
        {"DROP TOOLS CATALOG cc IN DB d KEEP INACTIVE", CLP_TEXT_NONE},
    };
    for (const RefusedRow& row : rows) expectRefused(row);
    // CREATE alone does not select the tools catalog command: without TOOLS CATALOG the statement
    // parses without error and gets the SQL command id.
    const clptest::Parsed p = parse("CREATE TABLE t (c INT)");
    EXPECT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL);
}

}  // namespace
