// The records of EXPORT, IMPORT, LOAD and LOAD QUERY through the parse-only
// entry: the first actions' defaults, every clause at its command's
// offsets, the shared column method, access, commit count and cascade
// clauses, LOAD's action text and partitioned options, and the refusals.
#include <cstring>

#include "ClpUtilityParse.h"
#include "clpfront.h"

namespace {

using clptest::Case;
using clptest::num;
using clptest::Parsed;
using clptest::Refusal;
using clptest::txt;

// The command numbers that the cases below expect, each paired with the command's name. LOAD QUERY
// is typed in that order but named "QUERY LOAD".
constexpr int32_t kExport = 19, kImport = 32, kLoad = 44, kQueryLoad = 45;

// The suites add nothing to the shared fixture; they only group the tests by command, with this
// one for clauses that several commands share.
class ClpDataMoveClauses : public clptest::ClpUtilityParse {};
class ClpExport : public clptest::ClpUtilityParse {};
class ClpImport : public clptest::ClpUtilityParse {};
class ClpLoad : public clptest::ClpUtilityParse {};
class ClpQueryLoad : public clptest::ClpUtilityParse {};

// The n-th 4-byte entry of a block, as a signed number.
int32_t blockInt(int slot, uint32_t index) {
    // A missing entry answers INT32_MIN, which no test expects, so it fails the comparison instead
    // of reading through a null pointer.
    const uint8_t* e = clp_list_element(slot, 4, index);
    // The bytes are joined lowest first, and the top one is widened to unsigned so that its shift
    // cannot run into the sign bit of an int. Four bytes of 0xff give 0xffffffff, which reads as
    // -1.
    return e ? static_cast<int32_t>(e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24) : INT32_MIN;
}

// Puts the separator between items only, never after the last: many(3, "c", ", ") gives "c, c, c".
// The count of entries in a statement is therefore exactly the count asked for.
std::string many(size_t count, const std::string& item, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? separator : "") + item;
    return out;
}

// The same METHOD clause is stored at different offsets by each command, so each form is checked
// against the command that takes it.
TEST_F(ClpDataMoveClauses, ColumnMethodsFillEachCommandsTables) {
    // Method L stores start and end as 16-bit numbers side by side, four bytes to a pair. The
    // count at 0x2 is of pairs, hence 2 here for four numbers.
    const Parsed l = parse("IMPORT FROM f OF ASC METHOD L (1 5, 7 10) INSERT INTO t");
    ASSERT_EQ(l.ca.sqlcode, 0);
    EXPECT_EQ(l.number(0x0, 2), 'L');
    EXPECT_EQ(l.number(0x2, 2), 2u);
    EXPECT_EQ(l.number16(0x9b44), 1);
    EXPECT_EQ(l.number16(0x9b46), 5);
    EXPECT_EQ(l.number16(0x9b48), 7);
    EXPECT_EQ(l.number16(0x9b4a), 10);

    // Entries of methods N and P are 8 bytes apart: N keeps the name's length there (4 for col1)
    // and the name in a second table with 31 bytes to each, while P keeps the position itself.
    // LOAD's method letter is at 0x18, not at 0x0 as in the other two. NULL INDICATORS are signed
    // 4-byte numbers after their count, so 0 is a valid entry and -1 is stored as 0xffffffff.
    expectCases({
        {"IMPORT FROM f OF DEL METHOD N (a, b) INSERT INTO t", kImport, "IMPORT",
         {num(0x0, 2, 'N'), num(0x2, 2, 2), num(0x4, 2, 1), num(0xc, 2, 1), txt(0x20a9, "a"), txt(0x20a9 + 31, "b")}},
        {"EXPORT TO f OF DEL METHOD N (col1) SELECT 1 FROM t", kExport, "EXPORT",
         {num(0x0, 2, 'N'), num(0x2, 2, 1), num(0x4, 2, 4), txt(0x20c4, "col1")}},
        {"LOAD FROM f OF DEL METHOD P (3, 1) INSERT INTO t", kLoad, "LOAD",
         {num(0x18, 2, 'P'), num(0x1a, 2, 2), num(0x1c, 2, 3), num(0x24, 2, 1)}},
        {"LOAD FROM f OF ASC METHOD L (1 2) NULL INDICATORS (0, 3) INSERT INTO t", kLoad, "LOAD",
         {num(0x18, 2, 'L'), num(0x1a, 2, 1), num(0x19a4c, 2, 1), num(0x19a4e, 2, 2), num(0x1afc8, 2, 2),
          num(0x1afcc, 4, 0), num(0x1afd0, 4, 3)}},
        {"IMPORT FROM f OF ASC METHOD L (1 2) NULL INDICATORS (-1) INSERT INTO t", kImport, "IMPORT",
         {num(0x1ac2c, 2, 1), num(0x1ac30, 4, 0xffffffffu)}},
        {"IMPORT FROM f OF DEL ALLOW NO ACCESS INSERT INTO t", kImport, "IMPORT", {num(0x1bc22, 2, 0)}},
        {"IMPORT FROM f OF DEL ALLOW WRITE ACCESS INSERT INTO t", kImport, "IMPORT", {num(0x1bc22, 2, 2)}},
        {"LOAD FROM f OF DEL INSERT INTO t ALLOW READ ACCESS", kLoad, "LOAD", {num(0x1ad6e, 2, 1)}},
        {"LOAD FROM f OF DEL INSERT INTO t NO ACCESS", kLoad, "LOAD", {num(0x1ad6e, 2, 0)}},
        {"LOAD FROM f OF DEL INSERT INTO t CHECK PENDING CASCADE IMMEDIATE", kLoad, "LOAD", {num(0x1ad72, 2, 1)}},
        {"LOAD FROM f OF DEL INSERT INTO t CHECK PENDING CASCADE DEFERRED", kLoad, "LOAD", {num(0x1ad72, 2, 0)}},
    });
    // The limits follow the width of the fields: 32768 is one past a signed 16-bit number,
    // 2147483648 one past a signed 32-bit one, and a name of 31 characters would take up the whole
    // of its 31-byte entry. A number with a letter behind it, such as 5z, is refused and not cut
    // short. The access choices differ too: IMPORT takes no READ and LOAD no WRITE.
    expectRefusals({
        {"IMPORT FROM f OF ASC METHOD L (1 5z) INSERT INTO t", 540},
        {"LOAD FROM f OF DEL METHOD P (32768) INSERT INTO t", 540},
        {"IMPORT FROM f OF DEL METHOD N (" + std::string(31, 'c') + ") INSERT INTO t", 70},
        {"EXPORT TO f OF DEL METHOD P (1) SELECT 1 FROM t", -1},
        {"IMPORT FROM f OF DEL ALLOW READ ACCESS INSERT INTO t", -1},
        {"LOAD FROM f OF DEL INSERT INTO t ALLOW WRITE ACCESS", -1},
        {"IMPORT FROM f OF ASC METHOD L (1 2) NULL INDICATORS (2147483648) INSERT INTO t", 360},
    });
}

// REORG's access codes and index clean-up, through the tests' clause
// grammar (REORG's own rules are the table maintenance commands').
TEST_F(ClpDataMoveClauses, ReorgTakesItsAccessCodesAndCleanupModes) {
    struct Row {
        std::string clauses;
        uint32_t offset;
        uint16_t value;
    };
    // The codes do not rise with the access allowed: READ is 5 and WRITE is 4. CLEANUP ONLY
    // without a further word means the same as ALL, so both give 21.
    for (const Row& r : std::vector<Row>{{"ALLOW NO ACCESS", 0x27e, 3},
                                         {"ALLOW READ ACCESS", 0x27e, 5},
                                         {"ALLOW WRITE ACCESS", 0x27e, 4},
                                         {"CLEANUP ONLY", 0x29c, 21},
                                         {"CLEANUP ONLY ALL", 0x29c, 21},
                                         {"CLEANUP ONLY PAGES", 0x29c, 22}}) {
        // The number after COMMAND says for which command the clause is parsed, and with it which
        // offsets apply.
        const Parsed p = clause("COMMAND 57 " + r.clauses);
        ASSERT_EQ(p.ca.sqlcode, 0) << r.clauses;
        EXPECT_EQ(p.number(r.offset, 2), r.value) << r.clauses;
    }
    // The same clause under another command's number is a syntax error, so acceptance depends on
    // the command and not on the clause alone.
    EXPECT_EQ(clause("COMMAND 3 CLEANUP ONLY").ca.sqlcode, -104) << "BACKUP has no clean-up";
}

// The tables hold 1,012 entries: the next one is refused with the clause's
// text and nothing lands past them.
TEST_F(ClpDataMoveClauses, TheThousandAndThirteenthEntryIsRefused) {
    // A text of -1 marks a statement that must be accepted; any other value is the catalogue
    // number of the clause text expected in the error.
    struct Row {
        std::string statement;
        int32_t text;
        uint32_t after;  // the first byte after the table
    };
    // Each list fills its table exactly, so one more entry in a row below is the first that has no
    // room.
    const std::string pairs = many(1012, "1 2", ", "), names = many(1012, "c", ", "), positions = many(1012, "1", ", ");
    // The ends follow from the entry sizes. Pairs take 4 bytes, and 1,012 of them from 0x9b44 end
    // at 0xab14; positions take 8 bytes and run from 0x1c to 0x1fbc; indicators take 4 bytes and
    // run from 0x1ac30 to 0x1bc00.
    const std::vector<Row> rows = {
        {"IMPORT FROM f OF ASC METHOD L (" + pairs + ") INSERT INTO t", -1, 0xab14},
        {"IMPORT FROM f OF ASC METHOD L (" + pairs + ", 3 4) INSERT INTO t", 540, 0xab14},
        {"LOAD FROM f OF DEL METHOD N (" + names + ", d) INSERT INTO t", 70, 0x19a4c},
        {"LOAD FROM f OF DEL METHOD P (" + positions + ", 2) INSERT INTO t", 540, 0x1fbc},
        {"IMPORT FROM f OF ASC METHOD L (1 2) NULL INDICATORS (" + positions + ", 4) INSERT INTO t", 360, 0x1bc00},
    };
    for (const Row& r : rows) {
        const Parsed p = parse(r.statement);
        if (r.text < 0) {
            EXPECT_EQ(p.ca.sqlcode, 0) << r.statement.substr(0, 40);
            EXPECT_EQ(p.number(0x2, 2), 1012u);
            // The accepted row skips the check of the byte after the table, because at 0xab14
            // IMPORT keeps the length of its action text, which is not zero once INSERT INTO t has
            // been read.
            continue;
        }
        EXPECT_EQ(p.ca.sqlcode, -104) << r.statement.substr(0, 40);
        // The third token of the syntax error is the first line of the clause's catalogue text,
        // which tells the refusing clause from any other -104.
        EXPECT_EQ(clptest::tokensOf(p.ca).at(2), clptest::firstLine(kClpCatalogue, r.text)) << r.statement.substr(0, 40);
        // The refusal comes before the action is parsed, so the field behind the table is still
        // zero unless the surplus entry was written over it.
        EXPECT_EQ(p.number(r.after, 2), 0u) << r.statement.substr(0, 40);
    }
}

// The record holds only a reference to the count. References number the slots from 1 while the
// block readers count from 0, so slot 2 in the field is block 1 in the call. AUTOMATIC is stored
// as -1, which tells it from a typed count.
TEST_F(ClpDataMoveClauses, CommitCountHasABlockOfItsOwn) {
    const Parsed p = parse("IMPORT FROM f OF DEL COMMITCOUNT AUTOMATIC INSERT INTO t");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.number(0x1bc18, 4), CLP_ADDRESS_SLOT | 2u);
    EXPECT_EQ(blockInt(1, 0), -1);
    const Parsed n = parse("IMPORT FROM f OF DEL COMMITCOUNT 10 INSERT INTO t");
    ASSERT_EQ(n.ca.sqlcode, 0);
    EXPECT_EQ(blockInt(1, 0), 10);
    expectRefusals({{"IMPORT FROM f OF DEL COMMITCOUNT 1x INSERT INTO t", 360}});
}

TEST_F(ClpExport, RecordsAndClauses) {
    // The longest path that is taken; the refusals below try 216 characters. An entry has 220
    // bytes and its text starts 4 bytes in, which leaves 216: the path and one byte more.
    const std::string path215(215, 'p');
    // The first case pins the values of clauses that were not typed, such as method D with a count
    // of 0. Lengths are those of the text as typed: 15 for SELECT * FROM t and 10 for lobsinfile.
    // The select text runs to the end of the statement, and WITH or VALUES may start it as well.
    expectCases({
        {"EXPORT TO f.del OF DEL SELECT * FROM t", kExport, "EXPORT",
         {txt(0x1fa4, "f.del"), txt(0x19b54, "DEL"), num(0x9b50, 2, 15), txt(0x9b52, "SELECT * FROM t"), num(0x0, 2, 'D'),
          num(0x2, 2, 0), num(0x20ac, 1, 'L'), num(0x20b8, 1, 'C'), num(0x19d70, 4, 8), num(0x19d74, 4, 0),
          num(0x19b64, 2, 0)}},
        {"EXPORT TO f OF IXF LOBS TO p1, " + path215 + " LOBFILE a, b MODIFIED BY lobsinfile SELECT c FROM t", kExport,
         "EXPORT",
         {num(0x20b0, 4, 2), num(0x20b4, 4, CLP_ADDRESS_SLOT | 1), num(0x20bc, 4, 2), num(0x20c0, 4, CLP_ADDRESS_SLOT | 2),
          num(0x19b64, 2, 10), txt(0x19b66, "lobsinfile"), num(0x19d78, 2, 1)}},
        {"EXPORT TO f OF WSF MESSAGES m.txt WITH x AS (SELECT 1 FROM t) SELECT * FROM x", kExport, "EXPORT",
         {txt(0x19c68, "m.txt"), txt(0x9b52, "WITH x AS (SELECT 1 FROM t) SELECT * FROM x")}},
        {"export to f of del values 1", kExport, "EXPORT", {txt(0x19b54, "del"), txt(0x9b52, "values 1")}},
    });
    // The statement is parsed once more because the blocks hold the lists of the latest parse, and
    // the cases above end with other statements.
    ASSERT_EQ(parse("EXPORT TO f OF IXF LOBS TO p1, " + path215 + " LOBFILE a, b SELECT c FROM t").ca.sqlcode, 0);
    EXPECT_EQ(entryText(0, 220, 1, 4), path215);
    EXPECT_EQ(entryText(1, 260, 1, 4), "b");
    // No MESSAGES clause was given, so the message file is marked as a temporary one; the IMPORT
    // test sees 0 after a statement that names its file.
    EXPECT_EQ(clp_msgfile_is_temp, 1);
    expectRefusals({
        {"EXPORT TO f OF ASC SELECT 1 FROM t", -1},
        {"EXPORT TO f OF CURSOR SELECT 1 FROM t", -1},
        {"EXPORT TO f OF DEL LOBS TO " + std::string(216, 'p') + " SELECT 1 FROM t", 210},
        {"EXPORT TO f OF DEL MODIFIED BY", 250},
    });
}

TEST_F(ClpImport, RecordsAndClauses) {
    // The semicolon in coldel; belongs to the modifier and does not end the statement. Counts are
    // read as decimal digits, so 005 is 5, and are kept in 8 bytes except WARNINGCOUNT, which has
    // 4.
    expectCases({
        {"IMPORT FROM f OF IXF INSERT INTO t", kImport, "IMPORT",
         {txt(0x1fa4, "f"), txt(0x1ab18, "IXF"), num(0xab14, 2, 13), txt(0xab16, "INSERT INTO t"), num(0x9b38, 1, 'L'),
          num(0x1ac2c, 2, 0), num(0x1bc20, 2, 0)}},
        {"IMPORT FROM f OF DEL MODIFIED BY coldel; INSERT INTO t", kImport, "IMPORT",
         {num(0x1ab28, 2, 7), txt(0x1ab2a, "coldel;"), txt(0xab16, "INSERT INTO t")}},
        {"IMPORT FROM f OF DEL RESTARTCOUNT 10 SKIPCOUNT 20 ROWCOUNT 005 WARNINGCOUNT 7 NOTIMEOUT "
         "INSERT_UPDATE INTO s.t (a, b)",
         kImport, "IMPORT",
         {num(0x1bc08, 8, 10), num(0x1bc10, 8, 20), num(0x1bc00, 8, 5), num(0x1bc1c, 4, 7), num(0x1bc20, 2, 1),
          txt(0xab16, "INSERT_UPDATE INTO s.t (a, b)")}},
        {"IMPORT FROM f OF IXF LOBS FROM /l1, /l2 MESSAGES m CREATE INTO t IN ts", kImport, "IMPORT",
         {num(0x9b3c, 4, 2), txt(0x1bc24, "m"), txt(0xab16, "CREATE INTO t IN ts")}},
    });
    // This check and the next read what the last case above left behind, the one with MESSAGES and
    // two LOB paths. A case added after it would change both.
    EXPECT_EQ(clp_msgfile_is_temp, 0);
    EXPECT_EQ(entryText(0, 220, 1, 4), "/l2");
    // A modifier list can fail at either end, empty or 256 characters long, with the same text. A
    // sign is not part of a count, so +5 is refused.
    expectRefusals({
        {"IMPORT FROM f OF DEL MODIFIED BY", 250},
        {"IMPORT FROM f OF DEL ROWCOUNT +5 INSERT INTO t", 700},
        {"IMPORT FROM f OF CURSOR INSERT INTO t", -1},
        {"IMPORT FROM f OF DEL MODIFIED BY " + std::string(256, 'm') + " INSERT INTO t", 250},
    });
}

TEST_F(ClpLoad, RecordsAndClauses) {
    // The letter at 0x0 tells the source: S by default, C for CLIENT, Q for a cursor. RESTARTCOUNT
    // shares the byte at 0x1ad74 between its forms: A when absent, B or D as a letter in either
    // case, and L when a number follows, which then goes to 0x1ad48. Slot numbers belong to the
    // clause and not to the order of use: USE takes slot 13 even when no other list but the source
    // is given. COPY YES LOAD refers instead to an offset inside the record, with the name 4 bytes
    // after it.
    expectCases({
        {"LOAD FROM a.del OF DEL INSERT INTO t", kLoad, "LOAD",
         {num(0x0, 1, 'S'), num(0x4, 4, 1), num(0x8, 4, CLP_ADDRESS_SLOT | 1), txt(0x1aa1c, "DEL"),
          num(0x1fbc, 2, 13), txt(0x1fbe, "INSERT INTO t"), num(0x1ad74, 1, 'A'), num(0x1ad75, 1, ' '),
          num(0x1bfa0, 2, 1), num(0xc, 1, 'L'), num(0x1ada8, 1, 'L'), num(0x1adb4, 1, 'L'), num(0x1c10a, 2, 0xffff),
          num(0x1ab30, 4, 0), num(0x18, 2, 'D')}},
        {"LOAD CLIENT FROM a.del, b.del OF DEL REPLACE INTO t", kLoad, "LOAD", {num(0x0, 1, 'C'), num(0x4, 4, 2)}},
        {"LOAD FROM c1 OF CURSOR INSERT INTO t", kLoad, "LOAD", {num(0x0, 1, 'Q'), txt(0x1aa1c, "CURSOR")}},
        {"LOAD FROM f OF DEL RESTARTCOUNT B INSERT INTO t", kLoad, "LOAD", {num(0x1ad74, 1, 'B'), num(0x1ad48, 8, 0)}},
        {"LOAD FROM f OF DEL RESTARTCOUNT b INSERT INTO t", kLoad, "LOAD", {num(0x1ad74, 1, 'B')}},
        {"LOAD FROM f OF DEL RESTARTCOUNT d INSERT INTO t", kLoad, "LOAD", {num(0x1ad74, 1, 'D')}},
        {"LOAD FROM f OF DEL RESTARTCOUNT 100 INSERT INTO t", kLoad, "LOAD", {num(0x1ad74, 1, 'L'), num(0x1ad48, 8, 100)}},
        {"LOAD FROM f OF DEL SAVECOUNT 9 ROWCOUNT 8 WARNINGCOUNT 7 MESSAGES m TEMPFILES PATH /tmp/w INSERT INTO t",
         kLoad, "LOAD",
         {num(0x1ad54, 4, 9), num(0x1ad40, 8, 8), num(0x1ad60, 4, 7), txt(0x1ab34, "m"), num(0x1ab30, 4, 1),
          txt(0x1ac39, "/tmp/w")}},
        {"LOAD FROM f OF DEL LOBS FROM /l MODIFIED BY delprioritychar INSERT INTO t USING /w1, /w2", kLoad, "LOAD",
         {num(0x10, 4, 1), num(0x14, 4, CLP_ADDRESS_SLOT | 2), txt(0x1aa2e, "delprioritychar"), num(0x1adac, 4, 2),
          num(0x1adb0, 4, CLP_ADDRESS_SLOT | 3)}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES", kLoad, "LOAD", {num(0x1ad75, 1, 'T')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES WITH DISTRIBUTION", kLoad, "LOAD", {num(0x1ad75, 1, 'D')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES WITH DISTRIBUTION AND INDEXES ALL", kLoad, "LOAD",
         {num(0x1ad75, 1, 'E')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES WITH DISTRIBUTION AND DETAILED INDEXES ALL", kLoad, "LOAD",
         {num(0x1ad75, 1, 'A')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES AND INDEXES ALL", kLoad, "LOAD", {num(0x1ad75, 1, 'B')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES AND DETAILED INDEXES ALL", kLoad, "LOAD", {num(0x1ad75, 1, 'Y')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES FOR INDEXES ALL", kLoad, "LOAD", {num(0x1ad75, 1, 'I')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES FOR DETAILED INDEXES ALL", kLoad, "LOAD", {num(0x1ad75, 1, 'X')}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS NO", kLoad, "LOAD", {num(0x1ad75, 1, ' ')}},
        {"LOAD FROM f OF DEL INSERT INTO t COPY YES USE KWF OPEN 3 SESSIONS", kLoad, "LOAD",
         {num(0x1adb4, 1, 'A'), num(0x1adb8, 4, 3)}},
        {"LOAD FROM f OF DEL INSERT INTO t COPY YES LOAD mylib", kLoad, "LOAD",
         {num(0x1adb4, 1, 'O'), num(0x1adb8, 4, 1), num(0x1adbc, 4, CLP_ADDRESS_OFFSET | 0x1adc0), txt(0x1adc4, "mylib")}},
        {"LOAD FROM f OF DEL INSERT INTO t COPY YES USE XBSA", kLoad, "LOAD", {num(0x1adb4, 1, 'X'), num(0x1adb8, 4, 1)}},
        {"LOAD FROM f OF DEL INSERT INTO t COPY YES TO /c1, /c2", kLoad, "LOAD", {num(0x1adb4, 1, 'L'), num(0x1adb8, 4, 2)}},
        {"LOAD FROM f OF DEL INSERT INTO t NONRECOVERABLE HOLD QUIESCE WITHOUT PROMPTING DATA BUFFER 100 "
         "SORT BUFFER 200 CPU_PARALLELISM 4 DISK_PARALLELISM 5 INDEXING MODE DEFERRED LOCK WITH FORCE",
         kLoad, "LOAD",
         {num(0x1ad6a, 2, 1), num(0x1ad64, 2, 1), num(0x1bfa0, 2, 0), num(0x1ad58, 4, 100), num(0x1ad5c, 4, 200),
          num(0x1ad66, 2, 4), num(0x1ad68, 2, 5), num(0x1ad6c, 2, 3), num(0x1ad70, 2, 1)}},
        {"LOAD FROM f OF DEL INSERT INTO t ALLOW READ ACCESS USE tmpspace", kLoad, "LOAD",
         {num(0x1ad6e, 2, 1), num(0x1ad50, 4, CLP_ADDRESS_SLOT | 13)}},
    });
    // 65536 is one past what the 16-bit parallelism field can hold. The STATISTICS phrases are
    // fixed sequences, so leaving out AND before DETAILED is an error and not another spelling.
    expectRefusals({
        {"LOAD FROM f OF WSF INSERT INTO t", -1},
        {"LOAD FROM f OF DEL RESTARTCOUNT 1x INSERT INTO t", 700},
        {"LOAD FROM f OF DEL INSERT INTO t CPU_PARALLELISM 65536", 720},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES WITH DISTRIBUTION DETAILED INDEXES ALL", -1},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES FOR INDEX i1", -1},
        {"LOAD FROM f OF DEL INSERT INTO t ALLOW READ ACCESS USE " + std::string(19, 's'), 600},
    });
}

TEST_F(ClpLoad, ActionTextIsAssembledTokenByToken) {
    // The action is the exact text expected in the record, including the blank that follows a
    // closing parenthesis.
    struct Row {
        std::string statement, action;
    };
    // The text is not copied from the statement but put together again: quotes around names are
    // dropped and their case kept, blanks around the dot vanish, and parentheses and commas get a
    // blank after them. The DATALINK suffix is the exception and keeps its quotes.
    const std::vector<Row> rows = {
        {"LOAD FROM f OF DEL INSERT INTO t", "INSERT INTO t"},
        {"LOAD FROM f OF DEL replace into S.T", "replace into S.T"},
        {"LOAD FROM f OF DEL INSERT INTO \"My\".\"Tab le\" (a, \"B c\")", "INSERT INTO My.Tab le( a, B c) "},
        {"LOAD FROM f OF DEL INSERT INTO s . t FOR EXCEPTION e.x", "INSERT INTO s.t FOR EXCEPTION e.x"},
        {"LOAD FROM f OF DEL INSERT INTO t DATALINK SPECIFICATION (DL_LINKTYPE URL DL_URL_SUFFIX \".x\")",
         "INSERT INTO t DATALINK SPECIFICATION ( DL_LINKTYPE URL DL_URL_SUFFIX \".x\" ) "},
        {"LOAD FROM f OF DEL TERMINATE INTO t", "TERMINATE INTO t"},
    };
    for (const Row& r : rows) {
        const Parsed p = parse(r.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << r.statement << ": " << clptest::tokensOf(p.ca).at(0);
        EXPECT_EQ(p.text(0x1fbe), r.action) << r.statement;
        // The stored length covers the trailing blank too, so it has to equal the size of the
        // whole expected text.
        EXPECT_EQ(p.number(0x1fbc, 2), r.action.size()) << r.statement;
    }
    // A string literal is no table name, and a column list must be closed before the statement
    // ends.
    expectRefusals({{"LOAD FROM f OF DEL INSERT INTO 'x'", 610}, {"LOAD FROM f OF DEL INSERT INTO t (a,", -1}});
    // Each "c," typed adds three bytes: the text outgrows its 65,535 bytes
    // before the statement ends, and the token that does not fit refuses.
    const Parsed full = parse("LOAD FROM f OF DEL INSERT INTO t (" + many(21000, "c", ",") + ")");
    ASSERT_EQ(full.ca.sqlcode, 0);
    // The sum is 15 + 21,000 + 41,998 + 2 = 63,015 bytes, which still fits. With 22,000 columns it
    // would be 66,015, past the 65,535 that the 16-bit length can tell.
    EXPECT_EQ(full.number(0x1fbc, 2), 15u + 21000 + 20999 * 2 + 2) << "\"INSERT INTO t( \", the columns, \") \"";
    const Parsed over = parse("LOAD FROM f OF DEL INSERT INTO t (" + many(22000, "c", ",") + ")");
    ASSERT_EQ(over.ca.sqlcode, -104);
    const std::string refused = clptest::tokensOf(over.ca).at(2);
    // Either text is accepted, so the test does not fix which kind of token is the first without
    // room.
    EXPECT_TRUE(refused == clptest::firstLine(kClpCatalogue, 342) || refused == clptest::firstLine(kClpCatalogue, 70))
        << refused;
    EXPECT_LE(over.number(0x1fbc, 2), 65535u);
}

TEST_F(ClpLoad, PartitionedOptions) {
    // The longest file name that is taken: its entry is 261 bytes wide, and one character more is
    // refused below.
    const std::string file260(260, 'r');
    // The word at 0x1c0c4 has a bit for each option given: 0x34001 holds three bits for the three
    // flags, and bit 0x1 besides, which the rows with only MAP_FILE_OUTPUT or REDIRECT_PART_OUTPUT
    // leave clear. A range in a list is spread out, so (1, 3 TO 5) counts 4 partitions.
    // RUN_STAT_DBPARTNUM -1 is kept in 16 bits as 0xffff.
    expectCases({
        {"LOAD FROM f OF DEL INSERT INTO t MODE PARTITION_ONLY", kLoad, "LOAD",
         {num(0x1c0f8, 2, 1), num(0x1c0c4, 4, 0x401)}},
        {"LOAD FROM f OF DEL INSERT INTO t PARTITIONED DB CONFIG ISOLATE_PART_ERRS SETUP_ERRS_ONLY", kLoad, "LOAD",
         {num(0x1c0fc, 2, 3), num(0x1c0c4, 4, 0x1001)}},
        {"LOAD FROM f OF DEL INSERT INTO t MAX_NUM_PART_AGENTS 65535 STATUS_INTERVAL 7 TRACE 3 RUN_STAT_DBPARTNUM -1",
         kLoad, "LOAD",
         {num(0x1c0fa, 2, 65535), num(0x1c0fe, 2, 7), num(0x1c102, 2, 3), num(0x1c108, 2, 0xffff),
          num(0x1c0c4, 4, 0x4a801)}},
        {"LOAD FROM f OF DEL INSERT INTO t PORT_RANGE (6000, 6063)", kLoad, "LOAD",
         {num(0x1c0d8, 2, 6000), num(0x1c0da, 2, 6063), num(0x1c0c4, 4, 0x9)}},
        {"LOAD FROM f OF DEL INSERT INTO t MAP_FILE_OUTPUT /m", kLoad, "LOAD",
         {num(0x1c0c4, 4, 0x100), num(0x1c0ec, 4, CLP_ADDRESS_SLOT | 7)}},
        {"LOAD FROM f OF DEL INSERT INTO t CHECK_TRUNCATION NEWLINE OMIT_HEADER", kLoad, "LOAD",
         {num(0x1c100, 2, 1), num(0x1c104, 2, 1), num(0x1c106, 2, 1), num(0x1c0c4, 4, 0x34001)}},
        {"LOAD FROM f OF DEL INSERT INTO t OUTPUT_DBPARTNUMS (1, 3 TO 5) PARTITIONING_NODES (0)", kLoad, "LOAD",
         {num(0x1c0cc, 2, 4), num(0x1c0d4, 2, 1), num(0x1c10a, 2, 598), num(0x1c0c4, 4, 0x7)}},
        {"LOAD FROM f OF DEL INSERT INTO t HOSTNAME h1 FILE_TRANSFER_CMD cp DISTFILE d", kLoad, "LOAD",
         {num(0x1c0c4, 4, 0x231), num(0x1c0dc, 4, CLP_ADDRESS_SLOT | 9)}},
        {"LOAD FROM f OF DEL INSERT INTO t REDIRECT_PART_OUTPUT " + file260, kLoad, "LOAD",
         {num(0x1c0c4, 4, 0x80000), num(0x1c0f4, 4, CLP_ADDRESS_SLOT | 14)}},
    });
    // Slot 14 of the reference is block 13 here. Both this and the next check depend on the
    // REDIRECT_PART_OUTPUT case being the last one parsed above.
    EXPECT_EQ(entryText(13, 261, 0, 0), file260);
    // The block after it holds the whole statement as typed, not only the action text.
    EXPECT_EQ(entryText(14, 1, 0, 0), "LOAD FROM f OF DEL INSERT INTO t REDIRECT_PART_OUTPUT " + file260);
    // The two number limits differ: the agents' field goes up to 65535, whereas RUN_STAT_DBPARTNUM
    // accepts -1 and already refuses 40000, which is beyond a signed 16-bit number.
    expectRefusals({
        {"LOAD FROM f OF DEL INSERT INTO t MAX_NUM_PART_AGENTS 65536", 720},
        {"LOAD FROM f OF DEL INSERT INTO t REDIRECT_PART_OUTPUT " + file260 + "r", 440},
        {"LOAD FROM f OF DEL INSERT INTO t MODE SIDEWAYS", -1},
        {"LOAD FROM f OF DEL INSERT INTO t RUN_STAT_DBPARTNUM 40000", 540},
    });
}

// A second occurrence ends the parse with -27959, the option's keyword (a
// list's under either of its names) and "2"; nothing after it is read.
TEST_F(ClpLoad, AnOptionGivenTwiceEndsTheParse) {
    struct Row {
        std::string options, keyword;
    };
    // The open parenthesis after the third MODE would be a syntax error if it were reached, so
    // -27959 shows that the parse stopped at the second. For the two lists the message uses the
    // NODES name whichever of the names was typed first or second.
    for (const Row& r : std::vector<Row>{
             {"MODE LOAD_ONLY MODE ANALYZE MODE x(", "MODE"},
             {"OUTPUT_DBPARTNUMS (1) OUTPUT_NODES (2)", "OUTPUT_NODES"},
             {"PARTITIONING_NODES (1) PARTITIONING_DBPARTNUMS (2)", "PARTITIONING_NODES"},
             {"MAP_FILE_OUTPUT a MAP_FILE_OUTPUT b", "MAP_FILE_OUTPUT"},
         }) {
        const Parsed p = parse("LOAD FROM f OF DEL INSERT INTO t " + r.options);
        EXPECT_EQ(p.ca.sqlcode, -27959) << r.options;
        const std::vector<std::string> tokens = clptest::tokensOf(p.ca);
        // The count is asserted first, since the tokens are then read by index.
        ASSERT_EQ(tokens.size(), 2u) << r.options;
        EXPECT_EQ(tokens[0], r.keyword);
        EXPECT_EQ(tokens[1], "2");
    }
    // The refusal does not clear the record: a mode code is still there after the parse has ended.
    EXPECT_EQ(parse("LOAD FROM f OF DEL INSERT INTO t MODE LOAD_ONLY MODE ANALYZE").number(0x1c0f8, 2), 2u);
}

TEST_F(ClpQueryLoad, TableOrFileAndTheSummaryChoices) {
    // The table name is folded to upper case, unlike the names in LOAD's action text, which stay
    // as typed. The number at 0x0 becomes 1 when TO names a file, whose path follows at 0x4.
    // SUMMARYONLY gives the pair 1 and 1 at 0x4fc and 0x53c, NOSUMMARY SHOWDELTA gives 0 and 2,
    // and no choice at all gives 1 and 0.
    expectCases({
        {"LOAD QUERY TABLE s.t", kQueryLoad, "QUERY LOAD",
         {num(0x4fc, 4, 1), num(0x53c, 4, 0), num(0x0, 4, 0), txt(0x479, "T")}},
        {"LOAD QUERY TABLE t TO /tmp/q.msg SUMMARYONLY", kQueryLoad, "QUERY LOAD",
         {num(0x4fc, 4, 1), num(0x53c, 4, 1), num(0x0, 4, 1), txt(0x4, "/tmp/q.msg")}},
        {"LOAD QUERY TABLE t NOSUMMARY SHOWDELTA", kQueryLoad, "QUERY LOAD", {num(0x4fc, 4, 0), num(0x53c, 4, 2)}},
        {"LOAD QUERY /tmp/load.msg", kQueryLoad, "QUERY LOAD", {txt(0x109, "/tmp/load.msg"), num(0x534, 4, 1)}},
    });
    // The two summary words exclude each other, so the second is refused and does not replace the
    // first.
    expectRefusals({{"LOAD QUERY TABLE t NOSUMMARY SUMMARYONLY", -1}});
}

}  // namespace
