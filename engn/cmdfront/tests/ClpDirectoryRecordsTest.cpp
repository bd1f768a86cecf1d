// The directory commands' records through the parse-only entry: the id,
// the name text, the defaults and every clause's field, and the limits that
// refuse a clause with their text numbers.
#include "ClpParseRig.h"
#include "kvtnumbers.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// A field that a statement must leave: a text (width 0) or a number.
struct Check {
    // Byte offset into the record that the parse leaves. The failure messages print it in hex, in
    // the same form as the rows write it.
    uint32_t offset;
    // Number of bytes to read for a number. 0 marks a text, so a number check needs a width above
    // 0, or it would be compared as a text.
    uint32_t width;
    std::string text;
    uint64_t number = 0;
};

// Width 0 makes expectAccepted compare the text and ignore `number`, which keeps its default of 0.
Check text(uint32_t offset, std::string value) { return {offset, 0, std::move(value)}; }
// The expected value is unsigned, so the largest two-byte adapter number is written as 65535 and
// not as -1.
Check number(uint32_t offset, uint32_t width, uint64_t value) { return {offset, width, "", value}; }

// One statement with what its parse must leave. Only the listed fields are compared: a field that
// a row leaves out is not checked at all, and a row with an empty `checks` (LIST DCS DIRECTORY)
// tests the id and the name alone.
struct Accepted {
    std::string statement;
    int32_t id;
    // Compared exactly with `cmd_name`, which need not repeat the words typed: CPIC gives "CATALOG
    // APPC NODE", SYSTEM ODBC still gives "CATALOG USER ODBC DATA SOURCE", and the NPIPE name ends
    // in a blank that must stay.
    std::string name;
    std::vector<Check> checks;
};

class ClpDirectoryRecords : public clptest::ClpParseTest {
protected:
    // Parses the statement, then compares the command's id, its name and each listed field. The
    // ASSERT returns from this helper only, so after a refused statement the caller's loop still
    // goes on with the next row.
    void expectAccepted(const Accepted& row) {
        const Parsed p = parse(row.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << row.statement << ": " << clptest::screen();
        // `clp_cmd_id()` and `cmd_name` are global state of the front end, so they describe this
        // statement only until the next parse.
        EXPECT_EQ(clp_cmd_id(), row.id) << row.statement;
        EXPECT_EQ(std::string(cmd_name), row.name) << row.statement;
        for (const Check& c : row.checks) {
            // The width picks the comparison: {0x27, 0, "n1"} reads a text at 0x27, while {0x30,
            // 1, "", 3} reads one byte at 0x30 and expects 3.
            if (c.width == 0)
                EXPECT_EQ(p.text(c.offset), c.text) << row.statement << " at +" << std::hex << c.offset;
            else
                EXPECT_EQ(p.number(c.offset, c.width), c.number) << row.statement << " at +" << std::hex << c.offset;
        }
    }
    // The statement is refused with `text` as the report's expected item.
    void expectRefused(const std::string& statement, int32_t text) {
        const Parsed p = parse(statement);
        // The code is checked first because the tokens read next belong to the -104 report. An
        // accepted statement ends the helper here.
        ASSERT_EQ(p.ca.sqlcode, -104) << statement;
        // Index 2 is the third token. It must equal the first line of the numbered catalogue text,
        // so the rows give numbers and stay valid when a text is reworded.
        EXPECT_EQ(tokensOf(p.ca).at(2), firstLine(kClpCatalogue, text)) << statement;
    }
};

// What a CATALOG ... NODE statement leaves when no clause changes it: 512 at 0x4 and an empty
// comment at 0x8. It fits rows without WITH, and the row with WITH "NULL", which must leave the
// comment empty too. A row with a real comment lists its own value for 0x8.
const std::vector<Check> kNodeDefaults = {number(0x4, 2, 512), text(0x8, "")};

// `first` is taken by value, so kNodeDefaults is copied and stays unchanged for the next row. The
// n1 row joins the 2 defaults with 8 checks of its own and compares 10 fields.
std::vector<Check> with(std::vector<Check> first, const std::vector<Check>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The fields below 0x56 are common to the node commands; from 0x56 on the layout depends on the
// protocol, whose number is at 0x30. The same offset therefore means different things: 0x56 is the
// host text for TCPIP but a two-byte adapter number for NETBIOS. For TCPIP the service follows at
// 0x156, 256 bytes after the host, and the limits test refuses a host of 256 characters.
TEST_F(ClpDirectoryRecords, NodeCommandsFillTheEntryAndTheirProtocolRecord) {
    // Rows worth keeping for their edges: a service of 14 characters is accepted while the limits
    // test refuses 15; a quoted "abc" is still stored as ABC; the unknown OSTYPE QUMBO is accepted
    // and leaves 0; APPN without SECURITY leaves 2, the same as SECURITY PROGRAM; LOCAL NODE
    // without INSTANCE leaves KVTT, but with ADMIN it leaves an empty text.
    const Accepted rows[] = {
        {"CATALOG TCPIP NODE n1 REMOTE h SERVER 50000", CLP_CMD_CATALOG_TCPIP_NODE, "CATALOG TCPIP NODE",
         with(kNodeDefaults, {number(0x0, 4, 0), text(0x27, "n1"), number(0x30, 1, 3), text(0x56, "h"),
                              text(0x156, "50000"), number(0x166, 2, 0), text(0x32, ""), number(0x52, 2, 0)})},
        {"CATALOG TCPIP NODE n1 REMOTE h SERVER abcdefghijklmn", CLP_CMD_CATALOG_TCPIP_NODE, "CATALOG TCPIP NODE",
         {text(0x156, "abcdefghijklmn")}},
        {"CATALOG ADMIN TCPIP NODE n2 REMOTE h2 SECURITY SOCKS REMOTE_INSTANCE inst1 SYSTEM sys1 OSTYPE LINUX",
         CLP_CMD_CATALOG_TCPIP_NODE, "CATALOG ADMIN TCPIP NODE",
         with(kNodeDefaults, {number(0x0, 4, 1), text(0x156, "523"), number(0x166, 2, 1), text(0x32, "inst1"),
                              text(0x3b, "sys1"), number(0x52, 2, 18)})},
        {"CATALOG CPIC NODE c1 REMOTE abc", CLP_CMD_CATALOG_APPC_NODE, "CATALOG APPC NODE",
         with(kNodeDefaults, {number(0x30, 1, 4), text(0x56, "ABC"), number(0x60, 2, 2), number(0x0, 4, 0)})},
        {"CATALOG APPC NODE c2 REMOTE \"abc\" SECURITY NONE OSTYPE QUMBO", CLP_CMD_CATALOG_APPC_NODE,
         "CATALOG APPC NODE", {text(0x56, "ABC"), number(0x60, 2, 0), number(0x52, 2, 0)}},
        {"CATALOG APPC NODE c3 REMOTE d SECURITY SAME OSTYPE WIN WITH \"a comment\"", CLP_CMD_CATALOG_APPC_NODE,
         "CATALOG APPC NODE", {number(0x60, 2, 1), number(0x52, 2, 5), text(0x8, "a comment")}},
        {"CATALOG APPN NODE a1 NETWORK net REMOTE rlu LOCAL llu TPNAME tp MODE m SECURITY PROGRAM LANADDRESS lan "
         "CHGPWDLU cp",
         CLP_CMD_CATALOG_APPN_NODE, "CATALOG APPN NODE",
         with(kNodeDefaults, {number(0x30, 1, 2), text(0x56, "net"), text(0x5f, "rlu"), text(0x68, "llu"),
                              text(0x71, "m"), text(0x7a, "cp"), text(0x83, "tp"), text(0xc4, "lan"),
                              number(0xd2, 2, 2)})},
        {"CATALOG APPN NODE a2 REMOTE rlu", CLP_CMD_CATALOG_APPN_NODE, "CATALOG APPN NODE",
         {text(0x56, ""), number(0xd2, 2, 2)}},
        {"CATALOG NETBIOS NODE nb REMOTE srv ADAPTER 65535 REMOTE_INSTANCE ri", CLP_CMD_CATALOG_NETBIOS_NODE,
         "CATALOG NETBIOS NODE", with(kNodeDefaults, {number(0x30, 1, 1), number(0x56, 2, 65535), text(0x58, "srv"),
                                                      text(0x32, "ri")})},
        {"CATALOG NPIPE NODE np REMOTE computer INSTANCE ins SYSTEM s", CLP_CMD_CATALOG_NPIPE_NODE,
         "CATALOG NPIPE NODE ", with(kNodeDefaults, {number(0x30, 1, 7), text(0x56, "computer"), text(0x66, "ins"),
                                                     text(0x3b, "s")})},
        {"CATALOG LOCAL NODE l1", CLP_CMD_CATALOG_LOCAL_NODE, "CATALOG LOCAL NODE",
         with(kNodeDefaults, {number(0x30, 1, 6), text(0x56, "KVTT"), number(0x0, 4, 0)})},
        {"CATALOG LOCAL NODE l2 INSTANCE other", CLP_CMD_CATALOG_LOCAL_NODE, "CATALOG LOCAL NODE",
         {text(0x56, "other")}},
        {"CATALOG ADMIN LOCAL NODE l3", CLP_CMD_CATALOG_LOCAL_NODE, "CATALOG ADMIN LOCAL NODE",
         {number(0x0, 4, 1), text(0x56, "")}},
        {"CATALOG APPCLU NODE u1 LOCAL llu REMOTE plu MODE m IN x WITH \"NULL\"", CLP_CMD_CATALOG_APPCLU_NODE,
         "CATALOG APPCLU NODE", with(kNodeDefaults, {number(0x30, 1, 0), text(0x56, "llu"), text(0x5f, "plu"),
                                                     text(0x68, "m")})},
        {"UNCATALOG NODE n1", CLP_CMD_UNCATALOG_NODE, "UNCATALOG NODE", {text(0x0, "n1")}},
    };
    // The order of the rows has a use: a2 names no NETWORK and follows a1, which left "net" at
    // 0x56, so its empty text also shows that nothing is carried over from the statement before.
    for (const Accepted& row : rows) expectAccepted(row);
}

// The byte at 0x26 is a digit character, not a small number: '0' without a node, '1' with AT NODE,
// '3' for a global database. The byte at 0x135 is 255 when no AUTHENTICATION is given. A global
// database's name goes to 0x30, leaving 0x0 empty, and its comment starts at 0x131 instead of
// 0x136.
TEST_F(ClpDirectoryRecords, DatabaseDcsAndOdbcCommandsFillTheirRecords) {
    // The longest comment accepted; the limits test refuses 31 characters with text 80. The
    // comment field runs from 0x136 to the principal at 0x155, which is 31 bytes: 30 characters
    // and the ending zero.
    const std::string comment30(30, 'c');
    // An empty comment and the word "NULL" differ: CHANGE ... WITH "" leaves one blank, while
    // CATALOG ... WITH "NULL" leaves an empty text. For ODBC the number at 0x0 alone tells USER
    // (1, also the default) from SYSTEM (2), since the command name is the same.
    const Accepted rows[] = {
        {"CATALOG DATABASE d1", CLP_CMD_CATALOG_DATABASE, "CATALOG DATABASE",
         {text(0x0, "d1"), text(0x13, ""), number(0x26, 1, '0'), number(0x135, 1, 255), text(0x136, "")}},
        {"CATALOG DB d1 AS a1 AT NODE n1 WITH \"c\"", CLP_CMD_CATALOG_DATABASE, "CATALOG DATABASE",
         {text(0x13, "a1"), number(0x26, 1, '1'), text(0x27, "n1"), text(0x136, "c")}},
        {"CATALOG DATABASE d1 ON /data/x AUTHENTICATION SERVER_ENCRYPT WITH \"" + comment30 + "\"",
         CLP_CMD_CATALOG_DATABASE, "CATALOG DATABASE",
         {number(0x26, 1, '0'), text(0x30, "/data/x"), number(0x135, 1, 4), text(0x136, comment30)}},
        {"CATALOG DATABASE d1 AUTHENTICATION DCE SERVER PRINCIPAL p1", CLP_CMD_CATALOG_DATABASE, "CATALOG DATABASE",
         {number(0x135, 1, 3), text(0x155, "p1")}},
        {"CATALOG DATABASE d1 AUTHENTICATION KERBEROS TARGET PRINCIPAL p2", CLP_CMD_CATALOG_DATABASE,
         "CATALOG DATABASE", {number(0x135, 1, 7), text(0x155, "p2")}},
        {"CATALOG DATABASE d1 AUTHENTICATION DCS WITH \"NULL\"", CLP_CMD_CATALOG_DATABASE, "CATALOG DATABASE",
         {number(0x135, 1, 2), text(0x136, "")}},
        {"CATALOG GLOBAL DATABASE /.../g/name AS a2 USING DIRECTORY DCE WITH \"g\"", CLP_CMD_CATALOG_GLOBAL_DATABASE,
         "CATALOG GLOBAL DATABASE",
         {text(0x0, ""), text(0x13, "a2"), number(0x26, 1, '3'), text(0x30, "/.../g/name"), number(0x130, 1, 0),
          text(0x131, "g")}},
        {"CATALOG DCS DATABASE d1 AS t1 AR lib PARMS \"a,b\" WITH \"x\"", CLP_CMD_CATALOG_DCS_DATABASE,
         "CATALOG DCS DATABASE",
         {number(0x0, 2, 256), text(0x6, "x"), text(0x25, "d1"), text(0x2e, "t1"), text(0x41, "lib"), text(0x4a, "a,b")}},
        {"UNCATALOG DCS DB d1", CLP_CMD_UNCATALOG_DCS_DATABASE, "UNCATALOG DCS DATABASE", {text(0x25, "d1")}},
        {"UNCATALOG DATABASE a1", CLP_CMD_UNCATALOG_DATABASE, "UNCATALOG DATABASE", {text(0x0, "a1")}},
        {"CHANGE DATABASE a1 COMMENT WITH \"\"", CLP_CMD_CHANGE_DATABASE_COMMENT, "CHANGE DATABASE COMMENT",
         {text(0x0, "a1"), text(0x13, ""), text(0x118, " ")}},
        {"CHANGE DB a1 COMMENT ON /p IN x WITH \"new\"", CLP_CMD_CHANGE_DATABASE_COMMENT, "CHANGE DATABASE COMMENT",
         {text(0x13, "/p"), text(0x118, "new")}},
        {"CATALOG ODBC DATA SOURCE dsn1", CLP_CMD_CATALOG_ODBC, "CATALOG USER ODBC DATA SOURCE",
         {number(0x0, 4, 1), text(0x4, "dsn1")}},
        {"CATALOG SYSTEM ODBC DATA SOURCE dsn1", CLP_CMD_CATALOG_ODBC, "CATALOG USER ODBC DATA SOURCE",
         {number(0x0, 4, 2)}},
        {"UNCATALOG USER ODBC DATA SOURCE dsn1", CLP_CMD_UNCATALOG_ODBC, "UNCATALOG USER ODBC DATA SOURCE",
         {number(0x0, 4, 1), text(0x4, "dsn1")}},
        {"UNCATALOG SYSTEM ODBC DATA SOURCE d", CLP_CMD_UNCATALOG_ODBC, "UNCATALOG USER ODBC DATA SOURCE",
         {number(0x0, 4, 2), text(0x4, "d")}},
        {"LIST DATABASE DIRECTORY", CLP_CMD_LIST_DATABASE_DIRECTORY, "LIST DATABASE DIRECTORY", {text(0x0, "")}},
        {"LIST DB DIRECTORY ON /x", CLP_CMD_LIST_DATABASE_DIRECTORY, "LIST DATABASE DIRECTORY", {text(0x0, "/x")}},
        {"LIST DCS DIRECTORY", CLP_CMD_LIST_DCS_DIRECTORY, "LIST DCS DIRECTORY", {}},
        {"LIST NODE DIRECTORY", CLP_CMD_LIST_NODE_DIRECTORY, "LIST NODE DIRECTORY",
         {number(0x0, 4, 0), number(0x4, 4, 0)}},
        {"LIST ADMIN NODE DIRECTORY SHOW DETAIL", CLP_CMD_LIST_NODE_DIRECTORY, "LIST ADMIN NODE DIRECTORY",
         {number(0x0, 4, 1), number(0x4, 4, 1)}},
    };
    for (const Accepted& row : rows) expectAccepted(row);
}

// Each statement breaks one limit and is otherwise valid, so the reported text can come from that
// clause alone. ADAPTER is tried on both sides of its range, with -1 and 65536. A clause shared by
// several commands keeps its text: 370 for a node name in CATALOG NODE and in AT NODE, 80 for a
// comment.
TEST_F(ClpDirectoryRecords, ClausesOverTheirLimitsAreRefusedWithTheirTexts) {
    const struct {
        std::string statement;
        // A number in kClpCatalogue, not an SQL code; the code is -104 for each row.
        int32_t text;
    } rows[] = {
        {"CATALOG TCPIP NODE n1 REMOTE h SERVER abcdefghijklmno", 520},
        {"CATALOG TCPIP NODE n123456789 REMOTE h SERVER 1", 370},
        {"CATALOG TCPIP NODE n1 REMOTE " + std::string(256, 'h') + " SERVER 1", 270},
        {"CATALOG TCPIP NODE n1 REMOTE h SERVER 1 WITH \"" + std::string(31, 'c') + "\"", 80},
        {"CATALOG NETBIOS NODE nb REMOTE srv ADAPTER -1", 720},
        {"CATALOG NETBIOS NODE nb REMOTE srv ADAPTER 65536", 720},
        {"CATALOG APPC NODE c1 REMOTE abcdefghi", 550},
        {"CATALOG APPN NODE a1 REMOTE r TPNAME " + std::string(65, 't'), 680},
        {"CATALOG NPIPE NODE np REMOTE abcdefghijklmnop INSTANCE i", 82},
        {"CATALOG LOCAL NODE l1 INSTANCE abcdefghi", 290},
        {"CATALOG LOCAL NODE l1 SYSTEM " + std::string(22, 's'), 735},
        {"CATALOG DATABASE d1 AT NODE n123456789", 370},
        {"CATALOG DATABASE d1 ON /" + std::string(260, 'p'), 440},
        {"CATALOG DCS DATABASE d1 AS " + std::string(19, 't'), 620},
        {"CATALOG DCS DATABASE d1 AR abcdefghi", 20},
        {"CATALOG DCS DATABASE d123456789", 110},
        {"CATALOG ODBC DATA SOURCE " + std::string(33, 'd'), 377},
        {"CHANGE DATABASE a1 COMMENT WITH \"" + std::string(31, 'c') + "\"", 80},
    };
    for (const auto& row : rows) expectRefused(row.statement, row.text);
}

TEST_F(ClpDirectoryRecords, WrongForLocalNodeAndDirectoryKindEndTheStatement) {
    // USING DIRECTORY takes DCE alone.
    EXPECT_EQ(parse("CATALOG GLOBAL DATABASE g AS a USING DIRECTORY LDAP").ca.sqlcode, -104);
    // Without a current instance (or with one the layer refuses) CATALOG
    // LOCAL NODE stops with -1390.
    for (const char* instance : {"", "NINECHARS"}) {
        // Both values are refused: the empty one names no instance, and NINECHARS has nine
        // characters. INSTANCE with nine characters typed in the statement gives -104 instead,
        // because there the clause is wrong and not the environment.
        setVariable(SQLO_ENV_KVTINSTANCE, instance);
        const Parsed p = parse("CATALOG LOCAL NODE l1");
        EXPECT_EQ(p.ca.sqlcode, -1390) << instance;
    }
}

}  // namespace
