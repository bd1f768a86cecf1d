// SQL over the page store as its users run it: kvteng sql as a program over
// a database of a test instance, each step a process of its own, beside
// SQLite's own tables holding the same rows as the reference for results.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "KvtTestInstall.h"
#include "pipedchild.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

// Each test writes SQL to a file, runs the engine's program on its database in a new process, and
// compares exit status, output and error text with literal results or, in one test, with SQLite's
// answers. What a later run reads is therefore what earlier runs left on disk, not state held in
// memory. create() has to come first, since the other helpers work on the database it makes. Two
// tests talk to a child over pipes instead, so that they can kill it while a unit is open.
// checked() then looks over the database and the indexes of S.T.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The rows of a result (its header line dropped), sorted: a multiset.
std::vector<std::string> rowsOf(const std::string& out) {
    std::vector<std::string> rows = linesOf(out);
    // A run that printed nothing has no header, and erasing begin() of an empty vector is
    // undefined.
    if (!rows.empty()) rows.erase(rows.begin());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's database or
// input files.
class KvtSqlBridge : public ::testing::Test {
protected:
    // Writes the statements to a file of their own and hands back status, output and errors
    // unjudged, so tests of refusals call this and not ok().
    zqtest::ProgramEnd sql(const std::string& statements, std::vector<std::string> options = {}) {
        const std::string file = scratch_.file("input" + std::to_string(++inputs_));
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the program opens the file.
        std::ofstream(file, std::ios::binary) << statements;
        std::vector<std::string> args = {KVTENG_PROGRAM, "sql", db_, "-f", file};
        args.insert(args.end(), options.begin(), options.end());
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    // For statements that must succeed. EXPECT lets the test go on after a failure, with the
    // program's error text in the report, and the output is returned either way.
    std::string ok(const std::string& statements, std::vector<std::string> options = {}) {
        const zqtest::ProgramEnd end = sql(statements, std::move(options));
        EXPECT_EQ(end.status, 0) << end.err;
        return end.out;
    }
    // ASSERT returns from the function it stands in, so this helper has to be void, and a failure
    // ends the helper but not the calling test.
    void create() {
        const zqtest::ProgramEnd end = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "create", db_}, {});
        ASSERT_EQ(end.status, 0) << end.err;
    }
    // The index check names S.T, so a test calling this must have made that table.
    void checked() {
        // The first element spells out its type so that the braced list can be deduced. The loop
        // takes copies because the program's path is put in front of the arguments.
        for (std::vector<std::string> args : {std::vector<std::string>{"check", db_}, {"check-index", db_, "S.T"}}) {
            args.insert(args.begin(), KVTENG_PROGRAM);
            const zqtest::ProgramEnd end = zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
            EXPECT_EQ(end.status, 0) << end.out << end.err;
        }
    }

    zqtest::ScratchFolder scratch_{"kvtsqlbridge"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    // Initialized from install_, so it must stay declared after it: members are built in the order
    // of declaration.
    std::string db_ = install_.layout().databaseFolder(0, 1);
    // Raised before use, so the first file is input1, and no run overwrites the input of an
    // earlier one in the same test.
    int inputs_ = 0;
};

// The unique index is what answers a repeated C1 with -803 and what the range queries scan. C3 has
// scale 2, so a value inserted as 1 is printed as 1.00.
constexpr const char* kTable =
    "CREATE TABLE S.T (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 DECIMAL(15,2));\n"
    "CREATE UNIQUE INDEX S.TI ON S.T (C1);\n";

TEST_F(KvtSqlBridge, RowsGoInAreReadByAnIndexRangeChangedAndDeleted) {
    create();
    // Keys 1 and 10 lie just outside the range asked for below, so a wrong bound at either end
    // would show as an extra row.
    ok(std::string(kTable) +
       "INSERT INTO S.T VALUES (1, 'one', 1.50), (2, 'two', 2.25), (3, 'three', -3.00), (10, 'ten', 10.10);\n");
    // The counters arrive on the error stream, so the output stays comparable character by
    // character.
    const zqtest::ProgramEnd range = sql("SELECT C1, C2, C3 FROM S.T WHERE C1 >= 2 AND C1 < 10 ORDER BY C1;", {"--counters"});
    ASSERT_EQ(range.status, 0) << range.err;
    EXPECT_EQ(range.out, "C1,C2,C3\n2,\"two\",2.25\n3,\"three\",-3.00\n");
    // The right rows could also come from a table scan; the counters alone tell that the index was
    // used.
    EXPECT_NE(range.err.find("table scans 0, index scans 1"), std::string::npos) << range.err;
    // 2.25 * 2 gives 4.50 at the column's scale, and of the four keys only 10 is above 5.
    ok("UPDATE S.T SET C2 = 'TWO', C3 = C3 * 2 WHERE C1 = 2;\nDELETE FROM S.T WHERE C1 > 5;\n");
    EXPECT_EQ(ok("SELECT * FROM S.T;"), "C1,C2,C3\n1,\"one\",1.50\n2,\"TWO\",4.50\n3,\"three\",-3.00\n");
    checked();
}

TEST_F(KvtSqlBridge, ADuplicateKeyAnswers803AndLeavesTheTableAsBeforeTheStatement) {
    create();
    ok(std::string(kTable) + "INSERT INTO S.T VALUES (1, 'a', 0), (2, 'b', 0);\n");
    // Keys 3 and 4 are new and come before the repeated 2, so the statement has work to take back
    // when its third row fails.
    const zqtest::ProgramEnd dup = sql("INSERT INTO S.T VALUES (3, 'c', 0), (4, 'd', 0), (2, 'again', 0);\n");
    EXPECT_EQ(dup.status, 2);
    EXPECT_NE(dup.err.find("SQLCODE -803 SQLSTATE 23505"), std::string::npos) << dup.err;
    // An UPDATE that runs into a key halfway leaves every row as it was.
    const zqtest::ProgramEnd upd = sql("UPDATE S.T SET C1 = C1 + 1;\n");
    // Keys are checked row by row, not at the end of the statement: 1 becomes 2 while the other
    // row still holds 2, although the finished update would have had the distinct keys 2 and 3.
    EXPECT_NE(upd.err.find("SQLCODE -803"), std::string::npos) << upd.err;
    EXPECT_EQ(ok("SELECT C1, C2 FROM S.T ORDER BY C1;"), "C1,C2\n1,\"a\"\n2,\"b\"\n");
    checked();
}

TEST_F(KvtSqlBridge, DecimalsRoundTripExactlyAndValuesThatDoNotConvertAreRefused) {
    create();
    // 31 digits fit neither a 64-bit integer (19 digits) nor a double (about 17), so a value
    // passing through either would come back changed. The columns take both ends of the scale, 0
    // and 31, and the negative row has a single digit in the last place.
    ok("CREATE TABLE S.D (A DECIMAL(31,0), B DECIMAL(31,31), C DECIMAL(15,2), I INTEGER, V VARCHAR(3));\n"
       "INSERT INTO S.D (A, B, C) VALUES (1234567890123456789012345678901, 0.1234567890123456789012345678901, 1234567890123.45);\n"
       "INSERT INTO S.D (A, B, C) VALUES (-9999999999999999999999999999999, -0.0000000000000000000000000000001, -0.01);\n");
    EXPECT_EQ(ok("SELECT A, B, C FROM S.D ORDER BY A;"),
              "A,B,C\n-9999999999999999999999999999999,-0.0000000000000000000000000000001,-0.01\n"
              "1234567890123456789012345678901,0.1234567890123456789012345678901,1234567890123.45\n");
    // Only the row with positive A and B qualifies, so the comparisons have to work on 31-digit
    // values and on their signs.
    EXPECT_EQ(ok("SELECT C FROM S.D WHERE A > 5 AND B > 0;"), "C\n1234567890123.45\n");
    // Each statement breaks one rule: 3000000000 is above the INTEGER limit of 2147483647, and
    // 'abcd' has four characters for a VARCHAR(3). The rest name missing objects or use statements
    // that the bridge does not accept.
    const struct {
        const char* statement;
        const char* code;
    } refusals[] = {
        {"INSERT INTO S.D (I) VALUES ('abc');", "SQLCODE -420"},
        {"INSERT INTO S.D (I) VALUES (3000000000);", "SQLCODE -413"},
        {"INSERT INTO S.D (V) VALUES ('abcd');", "SQLCODE -433"},
        {"SELECT NOPE FROM S.D;", "SQLCODE -206"},
        {"SELECT * FROM S.NONE;", "SQLCODE -204"},
        {"SELEC 1;", "SQLCODE -104"},
        {"CREATE VIEW S.V AS SELECT * FROM S.D;", "SQLCODE -270"},
        {"ATTACH DATABASE 'x.db' AS X;", "SQLCODE -104"},
        {"SELECT * FROM pragma_table_info('D');", "SQLCODE -270"},
    };
    for (const auto& r : refusals) {
        // A run for each statement, because a failure ends a run made without --continue.
        const zqtest::ProgramEnd end = sql(r.statement);
        EXPECT_EQ(end.status, 2) << r.statement;
        EXPECT_NE(end.err.find(r.code), std::string::npos) << r.statement << ": " << end.err;
    }
    // The two rows from the start: none of the refused INSERTs left one behind.
    EXPECT_EQ(ok("SELECT COUNT(*) FROM S.D;"), "COUNT(*)\n2\n");
}

// SUM of DECIMAL values is exact (SQLite alone adds them as doubles: a
// thousand times 0.10 is not 100.00 there) and keeps its scale; integers
// sum as integers, doubles as doubles, and a DECIMAL in an expression
// sums as SQLite sums it.
TEST_F(KvtSqlBridge, SumsOfDecimalsAreExactAndKeepTheirScale) {
    create();
    std::string rows = "CREATE TABLE S.M (P DECIMAL(9,2), Q DECIMAL(5,1), I BIGINT, F DOUBLE, G INTEGER);\n";
    // Even rows get Q -0.1 and a null G, odd rows Q 0.3 and G 1, 500 of each. SUM(Q) is therefore
    // 150.0 - 50.0 = 100.0.
    for (int i = 0; i < 1000; ++i)
        rows += "INSERT INTO S.M VALUES (0.10, " + std::string(i % 2 ? "0.3" : "-0.1") + ", 3, 0.10, " +
                (i % 2 ? "1" : "NULL") + ");\n";
    rows += "INSERT INTO S.M VALUES (9999999.99, NULL, 9223372036854775000, NULL, NULL);\n";
    ok(rows);
    // A null sum prints as an empty field, as for I = 4, where no row qualifies, and for G, which
    // is null wherever Q is negative. The HAVING case has three groups: the null Q with one row,
    // and two of 500 rows whose sum of 50.00 just passes 49.99.
    const struct {
        const char* query;
        const char* rows;
    } cases[] = {
        {"SELECT SUM(P) FROM S.M WHERE I = 3;", "SUM(P)\n100.00\n"},
        {"SELECT SUM(P) FROM S.M;", "SUM(P)\n10000099.99\n"},
        {"SELECT SUM(Q) FROM S.M;", "SUM(Q)\n100.0\n"},
        // Arithmetic over a sum is SQLite's, in doubles.
        {"SELECT SUM(P) + 0, SUM(Q) FROM S.M WHERE Q > 0 AND I = 3;", "SUM(P) + 0,SUM(Q)\n50,150.0\n"},
        {"SELECT SUM(G), SUM(Q) FROM S.M WHERE Q < 0;", "SUM(G),SUM(Q)\n,-50.0\n"},
        {"SELECT SUM(I) FROM S.M WHERE I = 3;", "SUM(I)\n3000\n"},
        {"SELECT SUM(P) FROM S.M WHERE I = 4;", "SUM(P)\n\n"},
        {"SELECT COUNT(*) FROM S.M GROUP BY Q HAVING SUM(P) > 49.99 ORDER BY 1;", "COUNT(*)\n1\n500\n500\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ok(c.query), c.rows) << c.query;
    // Doubles stay doubles, and an integer sum that overflows fails.
    EXPECT_NE(ok("SELECT SUM(F) FROM S.M;"), "SUM(F)\n100.00\n");
    const zqtest::ProgramEnd overflow = sql("SELECT SUM(I) FROM S.M;");
    EXPECT_EQ(overflow.status, 2) << overflow.out;
}

TEST_F(KvtSqlBridge, BlankPaddedTextComparesAsTheEngineDoesThroughSqlAndThroughTheIndex) {
    create();
    // S.U gets the same rows but no index, so each query below is answered once with index keys at
    // hand and once without. Row 3 ends in a tab, which sorts below a blank.
    ok("CREATE TABLE S.T (C1 INTEGER NOT NULL, C2 VARCHAR(8));\nCREATE TABLE S.U (C1 INTEGER NOT NULL, C2 VARCHAR(8));\n"
       "CREATE INDEX S.TC2 ON S.T (C2);\n"
       "INSERT INTO S.T VALUES (1, 'AB'), (2, 'AB  '), (3, 'AB' || char(9)), (4, 'ABC');\n"
       "INSERT INTO S.U SELECT * FROM S.T;\n");
    for (const char* table : {"S.T", "S.U"}) {
        const std::string t = table;
        const zqtest::ProgramEnd eq = sql("SELECT C1 FROM " + t + " WHERE C2 = 'AB' ORDER BY C1;", {"--counters"});
        EXPECT_EQ(eq.out, "C1\n1\n2\n") << t;
        // Confirms that the two tables really take different ways to the same rows.
        EXPECT_NE(eq.err.find(t == "S.T" ? "index scans 1" : "index scans 0"), std::string::npos) << eq.err;
        // Compared as if padded with blanks, AB plus a tab (9) comes before AB plus a blank (32),
        // so row 3 leads. Rows 1 and 2 are equal and fall to C1, and ABC comes last.
        EXPECT_EQ(ok("SELECT C1 FROM " + t + " ORDER BY C2, C1;"), "C1\n3\n1\n2\n4\n") << t;
        // AB with trailing blanks is equal to AB and the one with a tab is below it, which leaves
        // ABC.
        EXPECT_EQ(ok("SELECT C1 FROM " + t + " WHERE C2 > 'AB' ORDER BY C1;"), "C1\n4\n") << t;
    }
}

TEST_F(KvtSqlBridge, ResultsEqualSqliteOwnTablesOverTheSameRows) {
    create();
    const std::string reference = scratch_.file("reference.db");
    sqlite3* ref = nullptr;
    ASSERT_EQ(sqlite3_open(reference.c_str(), &ref), SQLITE_OK);
    // The reference has no indexes, so its answers do not depend on an access path.
    const std::string schema = "CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 INTEGER);";
    ASSERT_EQ(sqlite3_exec(ref, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The fixed seed gives the same rows on each run of a build, so a difference found can be
    // repeated.
    std::mt19937 random(192);
    std::string inserts = "CREATE TABLE S.T (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 INTEGER);\n"
                          "CREATE UNIQUE INDEX S.TI ON S.T (C1);\nCREATE INDEX S.TC3 ON S.T (C3, C2);\n";
    // One transaction around the inserts spares SQLite a commit for each of the 600 rows.
    std::string refInserts = "BEGIN;";
    // 7 and 1000 share no factor, so i * 7 % 1000 is different for all 600 rows and the unique
    // index accepts them, though they do not arrive in key order: 142 gives 994, 143 gives 1.
    // About one C3 in ten is null, the others run from -20 to 19; the cast to int comes before the
    // subtraction because the generator's numbers are unsigned.
    for (int i = 0; i < 600; ++i) {
        const std::string row = "(" + std::to_string(i * 7 % 1000) + ", 'v" + std::to_string(random() % 50) + "', " +
                                (random() % 10 == 0 ? std::string("NULL") : std::to_string(int(random() % 40) - 20)) + ")";
        inserts += "INSERT INTO S.T VALUES " + row + ";\n";
        refInserts += "INSERT INTO T VALUES " + row + ";";
    }
    refInserts += "COMMIT;";
    ok(inserts);
    ASSERT_EQ(sqlite3_exec(ref, refInserts.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Written for SQLite's table T and renamed below for the engine. None has an ORDER BY, so
    // results are compared as sorted rows. C1 = 693 exists (i = 99), and C3 > 18.5 sets an integer
    // column against a fraction, leaving only 19.
    const char* queries[] = {
        "SELECT C1, C2, C3 FROM T WHERE C1 BETWEEN 100 AND 300",
        "SELECT C1, C3 FROM T WHERE C3 = 5",
        "SELECT C1, C2 FROM T WHERE C3 = -3 AND C2 >= 'v2'",
        "SELECT C1 FROM T WHERE C3 < -15 OR C3 IS NULL",
        "SELECT C2, COUNT(*), SUM(C3), MIN(C1) FROM T GROUP BY C2",
        "SELECT C1 FROM T WHERE C1 = 693",
        "SELECT C1, C3 FROM T WHERE C3 > 18.5",
        "SELECT A.C1, B.C1 FROM T A JOIN T B ON A.C1 = B.C3 + 100",
    };
    for (const char* q : queries) {
        std::string query = q;
        std::string engine = query;
        // Replaces the table name where a blank or the end follows: FROM T A JOIN T B becomes FROM
        // S.T A JOIN S.T B. The step of 4 is the length of the replacement, so the search goes on
        // behind it.
        for (size_t at = 0; (at = engine.find(" T", at)) != std::string::npos; at += 4)
            if (at + 2 == engine.size() || engine[at + 2] == ' ') engine.replace(at, 2, " S.T");
        const std::string out = ok(engine + ";");
        // SQLite's rows in the same form: digits, text in quotes, null empty.
        std::vector<std::string> expected;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(ref, query.c_str(), -1, &st, nullptr), SQLITE_OK) << query;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                line += c ? "," : "";
                // The type is asked before the text: sqlite3_column_text may convert a number in
                // place, after which SQLite no longer defines the column's type.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    line += "\"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "\"";
                else if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    line += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            }
            expected.push_back(line);
        }
        // Finalized before the next query and before the close, since sqlite3_close refuses a
        // connection that still has statements.
        sqlite3_finalize(st);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rowsOf(out), expected) << query;
    }
    sqlite3_close(ref);
    checked();
}

TEST_F(KvtSqlBridge, AThreeMegabyteClobGoesInAndComesBackEqual) {
    create();
    std::string text(3 * 1024 * 1024, 'x');
    // The letters repeat every 26 characters, and 26 divides no power of two, so neighbouring
    // blocks of such a size start on different letters and a swapped or repeated block would break
    // the comparison.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i * 7 % 26);
    // The three megabytes travel in the input file that sql() writes, so no limit on the length of
    // a command line applies.
    ok("CREATE TABLE S.L (ID INTEGER NOT NULL, DOC CLOB(4M));\nINSERT INTO S.L VALUES (1, '" + text + "');\n");
    EXPECT_EQ(ok("SELECT DOC FROM S.L WHERE ID = 1;"), "DOC\n\"" + text + "\"\n");
    EXPECT_EQ(ok("SELECT LENGTH(DOC) FROM S.L;"), "LENGTH(DOC)\n3145728\n");
    // The value shrinks from megabytes to five characters, and the next read must show nothing of
    // the old one.
    ok("UPDATE S.L SET DOC = 'short' WHERE ID = 1;\n");
    EXPECT_EQ(ok("SELECT DOC FROM S.L;"), "DOC\n\"short\"\n");
    // 5 MB is over the declared 4M and gets the same code as a VARCHAR value that is too long.
    const zqtest::ProgramEnd tooLong = sql("INSERT INTO S.L VALUES (2, '" + std::string(5 * 1024 * 1024, 'y') + "');\n");
    EXPECT_NE(tooLong.err.find("SQLCODE -433"), std::string::npos) << tooLong.err.substr(0, 200);
}

TEST_F(KvtSqlBridge, KilledMidwayTheRestartShowsTheCommittedRowsOnly) {
    create();
    {
        // Without -f the program takes its statements from the pipe, so the session stays open
        // between them.
        zqtest::PipedChild child({KVTENG_PROGRAM, "sql", db_}, {});
        child.tell(std::string(kTable) + "INSERT INTO S.T VALUES (1, 'a', 1), (2, 'b', 2);\nCOMMIT;");
        // No COMMIT follows, so an insert, an update and a delete are all pending when the child
        // is killed.
        child.tell("INSERT INTO S.T VALUES (3, 'c', 3);\nUPDATE S.T SET C2 = 'z' WHERE C1 = 1;\nDELETE FROM S.T WHERE C1 = 2;");
        // The answer proves that the child has carried out the changes before the kill. Rows 1 and
        // 3 are left, with C2 'z' and 'c', hence the count 2 and the minimum 'c'.
        child.tell("SELECT COUNT(*), MIN(C2) FROM S.T;");
        ASSERT_EQ(child.line(), "COUNT(*),MIN(C2)");
        ASSERT_EQ(child.line(), "2,\"c\"");
        // SIGKILL cannot be caught, so the child gets no chance to roll back or close anything
        // itself.
        ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
    }
    // This run is the first to open the database after the kill. Row 1 is 'a' again, row 2 is back
    // and row 3 is gone.
    EXPECT_EQ(ok("SELECT * FROM S.T ORDER BY C1;"), "C1,C2,C3\n1,\"a\",1.00\n2,\"b\",2.00\n");
    checked();
    // ROLLBACK as a statement takes back the unit; a failure ends the run
    // with the open unit rolled back.
    ok("DELETE FROM S.T;\nROLLBACK;\nINSERT INTO S.T VALUES (5, 'e', 5);\n");
    EXPECT_EQ(sql("INSERT INTO S.T VALUES (6, 'f', 6);\nINSERT INTO S.T VALUES (5, 'again', 0);\n").status, 2);
    // Row 5 stayed although its run had no COMMIT: a run that ends well keeps its open unit. Row 6
    // went with the failed insert after it.
    EXPECT_EQ(ok("SELECT C1 FROM S.T ORDER BY C1;"), "C1\n1\n2\n5\n");
}

// A long unit of single-row statements keeps one image of each page it
// changed on disk, whatever the number of statements (each statement's own
// images, for its failure, stay in memory); a failing statement still takes
// back only itself, and a kill takes back the whole unit.
TEST_F(KvtSqlBridge, ALongUnitJournalsEachPageOnceAndAFailedStatementTakesBackOnlyItself) {
    create();
    ok(std::string(kTable) + "INSERT INTO S.T VALUES (1, 'a', 1), (2, 'b', 2);\n");
    {
        // The child's end is awaited as it goes: the database is opened again only then.
        zqtest::PipedChild child({KVTENG_PROGRAM, "sql", db_, "--continue"}, {});
        std::string statements;
        // Keys 100 to 399, 300 rows in a single unit; key 150 is among them, which makes the later
        // insert of 150 a duplicate.
        for (int i = 100; i < 400; ++i) statements += "INSERT INTO S.T VALUES (" + std::to_string(i) + ", 'n', 0);\n";
        child.tell(statements + "UPDATE S.T SET C2 = 'u' WHERE C1 = 1;\nINSERT INTO S.T VALUES (150, 'dup', 0);");
        child.tell("SELECT COUNT(*), MIN(C2), MAX(C2) FROM S.T;");
        ASSERT_EQ(child.line(), "COUNT(*),MIN(C2),MAX(C2)");
        // 2 committed rows and 300 new ones. The failed insert would have made it 303, and 'u'
        // shows that the update just before it still stands.
        ASSERT_EQ(child.line(), "302,\"b\",\"u\"");
        uint64_t journal = 0;
        // Measured while the unit is open and the child alive, so these are the images that the
        // unit needs for its own rollback.
        for (const auto& e : std::filesystem::directory_iterator(db_ + "/jrnl")) journal += e.file_size();
        // Before, every statement imaged its pages anew: 300 statements, some 900 pages.
        EXPECT_LT(journal, 32u * 4096) << "bytes of journal for a unit of 300 one-row statements";
        ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
    }
    // The unit never reached a COMMIT, so its 300 rows and the 'u' are gone and only the earlier
    // run's rows remain.
    EXPECT_EQ(ok("SELECT C1, C2 FROM S.T ORDER BY C1;"), "C1,C2\n1,\"a\"\n2,\"b\"\n");
    checked();
}

// One session inserts between index changes of its table: every row call
// after a change uses the indexes the table has then, never the ones it
// had (a dropped index, an index whose making was rolled back).
TEST_F(KvtSqlBridge, IndexesMadeDroppedAndRolledBackBetweenInsertsOfOneSessionStayTrue) {
    create();
    // Row 3 goes in while the table has no index, row 4 once S.TJ and the new S.TI exist, and row
    // 5 is rolled back together with S.TK. Row 6 must then be entered in S.TJ and S.TI only.
    const zqtest::ProgramEnd end = sql(std::string(kTable) +
                                       "INSERT INTO S.T VALUES (1, 'a', 1), (2, 'b', 2);\n"
                                       "COMMIT;\n"
                                       "DROP INDEX S.TI;\n"
                                       "INSERT INTO S.T VALUES (3, 'c', 3);\n"
                                       "CREATE INDEX S.TJ ON S.T (C2);\n"
                                       "CREATE UNIQUE INDEX S.TI ON S.T (C1);\n"
                                       "INSERT INTO S.T VALUES (4, 'd', 4);\n"
                                       "COMMIT;\n"
                                       "CREATE INDEX S.TK ON S.T (C3);\n"
                                       "INSERT INTO S.T VALUES (5, 'e', 5);\n"
                                       "ROLLBACK;\n"
                                       "INSERT INTO S.T VALUES (6, 'f', 6);\n"
                                       "COMMIT;\n"
                                       "INSERT INTO S.T VALUES (4, 'again', 0);\n",
                                       {"--continue"});
    EXPECT_NE(end.err.find("SQLCODE -803"), std::string::npos) << end.out << end.err;
    const zqtest::ProgramEnd range = sql("SELECT C1, C2 FROM S.T WHERE C1 >= 2 ORDER BY C1;", {"--counters"});
    // Row 3 was inserted without an index, so its place in this range shows that the new S.TI was
    // filled from the rows already there.
    EXPECT_EQ(range.out, "C1,C2\n2,\"b\"\n3,\"c\"\n4,\"d\"\n6,\"f\"\n") << range.err;
    EXPECT_NE(range.err.find("index scans 1"), std::string::npos) << range.err;
    checked();
}

// The generated-column evaluator behind INSERT and UPDATE.
class KvtGenColEval : public KvtSqlBridge {};

TEST_F(KvtGenColEval, AGeneratedColumnIsComputedOnInsertAndAgainOnUpdate) {
    create();
    // C3 is 1 * 2 + 10 = 12 for the first row. The third row supplies 999 for both generated
    // columns and gets 2 * 2 + 1 = 5 and the next identity value instead.
    ok("CREATE TABLE S.G (C1 INTEGER NOT NULL, C2 INTEGER, C3 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2),\n"
       "  ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 10, INCREMENT BY 5));\nCOMMIT;\n"
       "INSERT INTO S.G (C1, C2) VALUES (1, 10), (5, 7);\n"
       "INSERT INTO S.G (C1, C2, C3, ID) VALUES (2, 1, 999, 999);\n");
    ok("UPDATE S.G SET C2 = 100 WHERE C1 = 5;\n");
    // The update recomputed C3 as 5 * 2 + 100 = 110 but left the identity at 15. Identity values
    // follow the order of insertion: 10, 15, 20.
    EXPECT_EQ(ok("SELECT C1, C2, C3, ID FROM S.G ORDER BY C1;"), "C1,C2,C3,ID\n1,10,12,10\n2,1,5,20\n5,100,110,15\n");
    // A null operand makes the expression null, as SQL's arithmetic does.
    ok("INSERT INTO S.G (C1) VALUES (9);\n");
    EXPECT_EQ(ok("SELECT C3 FROM S.G WHERE C1 = 9;"), "C3\n\n");
}

}  // namespace
