// The SQL statements that the command line parses itself, through the
// parse-only entry: each statement's command id, name text and the fields
// its actions leave in cmd_parms, then the refusals with their text numbers.
#include <optional>

#include "ClpParseRig.h"
#include "clpactions.h"
#include "clprecords.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// One field that a parse must leave: a number of `width` bytes, or a text.
struct Field {
    // Offset and width come from the record's own field constants, so these tests need few offsets
    // of their own.
    kvtRecordField at;
    uint64_t number = 0;
    // A null pointer marks a numeric field. An empty string is still a text, and check() then
    // expects the field to be empty.
    const char* text = nullptr;
};
Field num(kvtRecordField at, uint64_t value) { return {at, value, nullptr}; }
Field txt(kvtRecordField at, const char* value) { return {at, 0, value}; }

// What one statement must produce. An empty field list, as for COMMIT, means that only the id and
// the name are checked.
struct Row {
    std::string statement;
    int32_t id;
    const char* name;
    std::vector<Field> fields;
};

// Feeds whole statements to parse() and looks at three results: the sqlcode, the globals
// clp_cmd_id() and cmd_name, and the fields of the record. The globals belong to the latest parse,
// so check() reads them before another statement is parsed.
class ClpSqlStatements : public clptest::ClpParseTest {
protected:
    // ASSERT_EQ leaves only this function, so after a statement that fails to parse the caller's
    // loop still goes on with the next row.
    void check(const Row& row) {
        const Parsed p = parse(row.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << row.statement;
        EXPECT_EQ(clp_cmd_id(), row.id) << row.statement;
        EXPECT_STREQ(cmd_name, row.name) << row.statement;
        for (const Field& f : row.fields) {
            if (f.text) {
                EXPECT_EQ(p.text(f.at.offset), f.text) << row.statement << " +" << std::hex << f.at.offset;
            } else {
                EXPECT_EQ(p.number(f.at.offset, f.at.width), f.number)
                    << row.statement << " +" << std::hex << f.at.offset;
            }
        }
    }
    // A refusal: -104 naming the text number as the expected item.
    void refused(const std::string& statement, int32_t text) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        // A text number of 0 stands for a report whose expected item is empty.
        EXPECT_EQ(tokensOf(p.ca).at(2), text ? firstLine(kClpCatalogue, text) : "") << statement;
    }
};

// The request number grows with the options: 1 for a plain CONNECT, 4 with TO, 6 in share mode, 8
// in exclusive mode and 10 on a single partition; RESET is 3. USER without TO leaves it at 1.
// Aliases keep their case, while cursor names are stored in upper case and cut to 18 characters,
// so 25 letters are not an error.
TEST_F(ClpSqlStatements, ConnectCloseAndCommitFillTheirRecords) {
    const std::vector<Row> rows = {
        {"CONNECT", 8, "SQL", {num(CLPP_connect_request, 1), txt(CLPP_connect_alias, "")}},
        {"connect reset", 8, "SQL", {num(CLPP_connect_request, 3)}},
        {"CONNECT TO sample", 8, "SQL", {num(CLPP_connect_request, 4), txt(CLPP_connect_alias, "sample")}},
        {"CONNECT TO sample IN SHARE MODE", 8, "SQL", {num(CLPP_connect_request, 6)}},
        {"CONNECT TO sample IN SHARED MODE", 8, "SQL", {num(CLPP_connect_request, 6)}},
        {"CONNECT TO sample IN EXCLUSIVE MODE", 8, "SQL", {num(CLPP_connect_request, 8)}},
        {"CONNECT TO sample IN EXCLUSIVE MODE ON SINGLE DBPARTITIONNUM", 8, "SQL", {num(CLPP_connect_request, 10)}},
        {"CONNECT TO sample IN EXCLUSIVE MODE ON SINGLE NODE", 8, "SQL", {num(CLPP_connect_request, 10)}},
        {"CONNECT TO abcdefgh USER joe USING secret", 8, "SQL",
         {txt(CLPP_connect_alias, "abcdefgh"), txt(CLPP_connect_user, "joe"), txt(CLPP_connect_password, "secret")}},
        {"CONNECT USER joe USING pw", 8, "SQL", {num(CLPP_connect_request, 1), txt(CLPP_connect_user, "joe")}},
        {"CONNECT TO s USER joe USING old NEW n1 CONFIRM n1", 8, "SQL",
         {txt(CLPP_connect_new_password, "n1"), txt(CLPP_connect_confirm_password, "n1")}},
        {"CLOSE c1", 6, "SQL", {txt(CLPP_cursor_name, "C1"), num(CLPP_cursor_with_release, 0)}},
        {"CLOSE c1 WITH RELEASE", 6, "SQL", {txt(CLPP_cursor_name, "C1"), num(CLPP_cursor_with_release, 1)}},
        {"CLOSE " + std::string(25, 'k'), 6, "SQL", {txt(CLPP_cursor_name, "KKKKKKKKKKKKKKKKKK")}},
        {"COMMIT", 7, "SQL", {}},
        {"COMMIT WORK", 7, "SQL", {}},
        {"ROLLBACK WORK", 65, "SQL", {}},
    };
    for (const Row& row : rows) check(row);
}

// The text kept for DECLARE starts after FOR and stays as typed, quotes and case included. A FETCH
// without a count asks for one row. FOR ALL ROWS leaves that 1 in place and sets a separate flag,
// so a reader of the record has to look at the flag too. The file modes are 8 for NEW, 16 for
// OVERWRITE and 32 for APPEND.
TEST_F(ClpSqlStatements, CursorStatementsKeepTheNameAndTheirOptions) {
    const std::vector<Row> rows = {
        {"DECLARE c1 CURSOR FOR SELECT * FROM t", 11, "SQL",
         {txt(CLPP_cursor_name, "C1"), num(CLPP_cursor_with_hold, 0), txt(CLPP_statement_text, "SELECT * FROM t")}},
        {"DECLARE c2 CURSOR WITH HOLD FOR values (1, 'a b')", 11, "SQL",
         {txt(CLPP_cursor_name, "C2"), num(CLPP_cursor_with_hold, 1), txt(CLPP_statement_text, "values (1, 'a b')")}},
        {"DECLARE " + std::string(20, 'n') + " CURSOR FOR SELECT 1", 11, "SQL",
         {txt(CLPP_cursor_name, "NNNNNNNNNNNNNNNNNN")}},
        {"OPEN c1", 47, "SQL", {txt(CLPP_cursor_name, "C1")}},
        {"FETCH c1", 20, "SQL",
         {txt(CLPP_cursor_name, "C1"), num(CLPP_fetch_rows, 1), num(CLPP_fetch_all_rows, 0),
          num(CLPP_fetch_lob_files, 1)}},
        {"FETCH FROM c1 FOR 10 ROWS", 20, "SQL", {num(CLPP_fetch_rows, 10), num(CLPP_fetch_all_rows, 0)}},
        {"FETCH c1 FOR 1 ROW", 20, "SQL", {num(CLPP_fetch_rows, 1)}},
        {"FETCH c1 FOR ALL ROWS", 20, "SQL", {num(CLPP_fetch_rows, 1), num(CLPP_fetch_all_rows, 1)}},
        {"FETCH c1 LOB COLUMNS ALL INTO /tmp/lobs.out NEW", 20, "SQL",
         {num(CLPP_fetch_lob_all, 1), txt(CLPP_fetch_lob_file, "/tmp/lobs.out"), num(CLPP_fetch_lob_mode, 8)}},
        {"FETCH c1 LOB COLUMN ALL INTO f OVERWRITE", 20, "SQL", {num(CLPP_fetch_lob_mode, 16)}},
        {"FETCH c1 LOB COLUMN ALL INTO f APPEND", 20, "SQL", {num(CLPP_fetch_lob_mode, 32)}},
    };
    for (const Row& row : rows) check(row);
}

TEST_F(ClpSqlStatements, APositionedStatementLeavesTheNamesPlaceBlankWithNineteenBlanksAfterIt) {
    // Tables named like the second words of the UPDATE commands (and one
    // with the correlation name MANAGER): those commands do not take the
    // statement.
    for (const std::string verb :
         {"UPDATE t SET a = 1", "DELETE FROM t", "UPDATE command SET a = 1", "UPDATE database SET a = 1",
          "UPDATE db SET a = 1", "UPDATE db manager SET a = 1", "UPDATE dbm SET a = 1", "UPDATE admin SET a = 1",
          "UPDATE cli SET a = 1", "UPDATE monitor SET a = 1"}) {
        const std::string head = verb + " WHERE CURRENT OF ";
        const std::string statement = head + "c1 ";
        // The trailing "-- x" gives the statement a tail, which shows that the text after the
        // cursor name is kept.
        const Parsed p = parse(statement + "-- x");
        ASSERT_EQ(p.ca.sqlcode, 0) << verb;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_POSITIONED);
        EXPECT_STREQ(cmd_name, "SQL");
        EXPECT_EQ(p.text(CLPP_cursor_name.offset), "C1");
        // The stored offset counts from 0 and points at the name's first character. For "DELETE
        // FROM t" the head is 13 + 18 = 31 characters long, so the offset is 31.
        EXPECT_EQ(p.number(CLPP_positioned_name_offset.offset, 4), head.size());
        const std::string copy = p.text(CLPP_statement_text.offset);
        // The two characters of c1 turn into blanks and 19 more are inserted, so the tail moves
        // back. With the head of 31 characters, the blank before "-- x" is now at 31 + 21 = 52.
        EXPECT_EQ(copy, head + std::string(2 + 19, ' ') + " -- x") << verb;
    }
    // Without WHERE CURRENT OF the statement is SQL for the back end.
    const Parsed plain = parse("UPDATE t SET a = 1 WHERE b = 2");
    EXPECT_EQ(plain.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL);
    // A statement for the back end is kept whole from offset 0 of the record.
    EXPECT_EQ(plain.text(0), "UPDATE t SET a = 1 WHERE b = 2");
}

// SELECT, WITH and VALUES keep the whole statement, but DESCRIBE keeps only what follows the word
// itself, with OUTPUT still in it. DISCONNECT and RELEASE share their target numbers: 1 for an
// alias, 2 for CURRENT and 4 for ALL. CHANGE SQLISL has the same command id as CHANGE ISOLATION
// and differs only in the name text. The length for INVOKE is 13 because the 12 characters of "(a,
// 'b c') x" are counted with their terminating zero.
TEST_F(ClpSqlStatements, QueriesDescribeAndConnectionStatementsCarryTheirText) {
    const std::vector<Row> rows = {
        {"SELECT a, b FROM t WHERE a > 1", 68, "SQL", {txt(CLPP_statement_text, "SELECT a, b FROM t WHERE a > 1")}},
        {"with x(a) as (values 1) select * from x", 68, "SQL",
         {txt(CLPP_statement_text, "with x(a) as (values 1) select * from x")}},
        {"((VALUES 1))", 68, "SQL", {txt(CLPP_statement_text, "((VALUES 1))")}},
        {"DESCRIBE SELECT * FROM t", 13, "SQL", {txt(CLPP_statement_text, "SELECT * FROM t")}},
        {"DESCRIBE OUTPUT SELECT 1", 13, "SQL", {txt(CLPP_statement_text, "OUTPUT SELECT 1")}},
        {"DESCRIBE TABLE myschema.t1", 14, "DESCRIBE TABLE",
         {num(CLPP_describe_kind, 23), txt(CLPP_describe_schema, "MYSCHEMA"), txt(CLPP_describe_table, "T1")}},
        {"DESCRIBE TABLE t1 SHOW DETAIL", 14, "DESCRIBE TABLE", {num(CLPP_describe_kind, 24)}},
        {"DESCRIBE INDEXES FOR TABLE t1", 14, "DESCRIBE INDEXES FOR TABLE", {num(CLPP_describe_kind, 25)}},
        {"DESCRIBE INDEXES FOR TABLE t1 SHOW DETAIL", 14, "DESCRIBE INDEXES FOR TABLE", {num(CLPP_describe_kind, 26)}},
        {"DISCONNECT sample", 16, "SQL DISCONNECT", {num(CLPP_target_kind, 1), txt(CLPP_target_alias, "sample")}},
        {"DISCONNECT CURRENT", 16, "SQL DISCONNECT", {num(CLPP_target_kind, 2)}},
        {"DISCONNECT ALL SQL", 16, "SQL DISCONNECT", {num(CLPP_target_kind, 4)}},
        {"RELEASE ALL", 56, "SQL RELEASE", {num(CLPP_target_kind, 4)}},
        {"RELEASE s2", 56, "SQL RELEASE", {num(CLPP_target_kind, 1), txt(CLPP_target_alias, "s2")}},
        {"SET CONNECTION s2", 70, "SQL SET CONNECTION", {txt(CLPP_set_connection_alias, "s2")}},
        {"CHANGE ISOLATION TO CS", 5, "CHANGE ISOLATION", {num(CLPP_isolation_level, 0)}},
        {"CHANGE ISOLATION TO RR", 5, "CHANGE ISOLATION", {num(CLPP_isolation_level, 1)}},
        {"CHANGE SQLISL TO UR", 5, "CHANGE SQLISL", {num(CLPP_isolation_level, 2)}},
        {"CHANGE ISOLATION TO RS", 5, "CHANGE ISOLATION", {num(CLPP_isolation_level, 3)}},
        {"CHANGE ISOLATION TO NC", 5, "CHANGE ISOLATION", {num(CLPP_isolation_level, 4)}},
        {"? SQLSTATE 42704", 145, "SQLSTATE", {txt(kvtRecordField{0x4, 6}, "42704")}},
        {"INVOKE proc1", 33, "INVOKE STORED PROCEDURE", {num(CLPP_invoke_using_length, 0)}},
        {"INVOKE proc1 USING (a, 'b c') x", 33, "INVOKE STORED PROCEDURE",
         {num(CLPP_invoke_using_length, 13), txt(CLPP_invoke_using, "(a, 'b c') x")}},
    };
    for (const Row& row : rows) check(row);
}

// CALL has two forms. CLP_CMD_CALL breaks the statement into a procedure name and parameters,
// while CLP_CMD_CALL_STATEMENT keeps it as text. For p(1) with server type 0, level SQL08010 gives
// the text form and SQL08015 the parsed one. Types 10 and 'c' give the parsed form at SQL08010
// already, and so do the two SQLJ procedures with type 0.
TEST_F(ClpSqlStatements, CallTakesItsFormFromTheServerLevelAndType) {
    struct Case {
        const char* level;
        uint8_t type;
        const char* statement;
        int32_t id;
    } cases[] = {
        {"SQL08010", 0, "CALL SQLJ.INSTALL_JAR('file:/x', j1)", CLP_CMD_CALL},
        {"SQL08010", 0, "call sqlj.remove_jar(j1)", CLP_CMD_CALL},
        {"SQL08010", 0, "CALL p(1)", CLP_CMD_CALL_STATEMENT},
        {"SQL07020", 0, "CALL p(1)", CLP_CMD_CALL_STATEMENT},
        {"SQL08010", 10, "CALL p(1)", CLP_CMD_CALL},
        {"SQL08010", 'c', "CALL p(1)", CLP_CMD_CALL},
        {"SQL08015", 0, "CALL p(1)", CLP_CMD_CALL},
    };
    for (const Case& c : cases) {
        // Level and type must be in place before parse(), since the form is chosen during the
        // parse. Both are set for each case, so no case inherits them from the one before.
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, c.level);
        kvtPut8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, c.type);
        const Parsed p = parse(c.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << c.statement << " " << c.level;
        EXPECT_EQ(clp_cmd_id(), c.id) << c.statement << " " << c.level << " " << int(c.type);
        if (c.id == CLP_CMD_CALL_STATEMENT) {
            EXPECT_STREQ(cmd_name, "SQL");
            EXPECT_EQ(p.text(0), c.statement);
        } else {
            EXPECT_STREQ(cmd_name, "CALL");
        }
    }
    // The last cases leave other values possible in this field; type 0 at SQL08015 is the
    // combination that gives the parsed form below.
    kvtPut8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, 0);
    // The CALL form's parameters: "?" and a value.
    clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08015");
    const Parsed p = parse("CALL p(?, x)");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(CLPP_procedure_name.offset), "p");
    EXPECT_EQ(p.number(CLPP_call_count.offset, 4), 2u);
    // The parameters are elements of 1036 bytes in list 0: two 4-byte words, then the text from
    // byte 8. A "?" has the words 0 and 1 and an empty text, and a value has 1 and 0 with its
    // text.
    const uint8_t* first = clp_list_element(0, 1036, 0);
    const uint8_t* second = clp_list_element(0, 1036, 1);
    ASSERT_TRUE(first && second);
    // The bytes are copied out with memcpy, so the read does not depend on how the element is
    // aligned.
    const auto word = [](const uint8_t* e, int i) { uint32_t v; std::memcpy(&v, e + 4 * i, 4); return v; };
    EXPECT_EQ(word(first, 0), 0u);
    EXPECT_EQ(word(first, 1), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 8), "");
    EXPECT_EQ(word(second, 0), 1u);
    EXPECT_EQ(word(second, 1), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 8), "x");
}

// The level is asked for while it is still empty. The hook fills it in, so the second CALL finds
// it set and the count stays at 1.
TEST_F(ClpSqlStatements, TheServerLevelIsAskedBeforeTheFirstCall) {
    // Being static, the counter can be used by the lambda without a capture. It also outlives a
    // run of the test, hence the reset on the next line.
    static int queries;
    queries = 0;
    clpSetServerLevelForTests([] {
        ++queries;
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08015");
    });
    clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "");
    ASSERT_EQ(parse("CALL p(1)").ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_CALL);
    ASSERT_EQ(parse("CALL p(2)").ca.sqlcode, 0);
    EXPECT_EQ(queries, 1);
}

// Cursor names starting with SQLCUR are refused in any mix of case, with text 90. A nine-character
// alias is refused under CONNECT with text 100 but under SET CONNECTION with 510. The word SQL is
// refused after an alias or CURRENT, although DISCONNECT ALL SQL is accepted.
TEST_F(ClpSqlStatements, RefusalsNameTheirTexts) {
    struct Case {
        std::string statement;
        int32_t text;
    } cases[] = {
        {"CONNECT TO abcdefghi", 100},
        {"CONNECT TO sample IN SHARE MODE ON SINGLE DBPARTITIONNUM", 488},
        {"CLOSE sqlcur5", 90},
        {"DECLARE sqlcurx CURSOR FOR SELECT 1", 90},
        {"OPEN SqlCur1", 90},
        {"DECLARE c1 CURSOR FOR", 500},
        {"DISCONNECT sample SQL", 200},
        {"DISCONNECT CURRENT SQL", 200},
        {"FETCH c1 FOR -1 ROWS", 700},
        {"SET CONNECTION abcdefghi", 510},
    };
    for (const Case& c : cases) refused(c.statement, c.text);
    // A failed RELEASE or ROLLBACK goes to the back end as SQL text.
    for (const char* sql : {"RELEASE SAVEPOINT sp1", "ROLLBACK TO SAVEPOINT sp1"}) {
        const Parsed p = parse(sql);
        EXPECT_EQ(p.ca.sqlcode, 0) << sql;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << sql;
        // The original text is handed on unchanged, including the words at which the command's own
        // grammar gave up.
        EXPECT_EQ(p.text(0), sql);
    }
}

}  // namespace
