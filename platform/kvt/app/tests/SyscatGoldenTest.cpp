// The statements that the table-space and table classes, their descriptors
// and the promotion's script writers send, run on a store database as they
// send them, and the rows that the catalog readers' own statements then
// read back: what the store answers each statement (what it cannot honour
// refused, never passed off as done) and every row it records, on SQLite
// and on PostgreSQL.
#include <cstring>
#include <regex>
#include <sstream>

#include "SqlStoreTesting.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqle.h"

namespace {

using namespace kvtstoretest;

// Pairs one SQL statement with the code the store must answer. Zero stands for success and the
// KVT_ constants for the refusal a statement must meet, so a refused statement is as much a part
// of the expected behaviour as an accepted one. The place of a step in its list matters: later
// steps alter, rename or refer to what earlier ones made.
struct Step {
    // Borrowed text, not a copy: the steps here point at string literals, which live as long as
    // the program.
    const char* sql;
    // Compared for equality with what the session's run returns, so a refusal for another reason
    // than the expected one fails too.
    int32_t code;
};

// Fixture of the golden tests. Each test first sends its DDL through runAll and then compares what
// read and containers give with literal text. The ids in that text count on a database that holds
// nothing but the store's own objects at the start: table spaces 0 to 2 and buffer pool 1 are the
// store's, so a test's first table space gets 3 and its first pool 2.
class SyscatSchemaGolden : public StoreDatabase {
protected:
    // Runs the steps in the order given on the one session. A wrong code is reported but does not
    // stop the list, so one early failure can bring several later ones with it; the first one
    // reported is the one to look at.
    void runAll(std::initializer_list<Step> steps) {
        // The statement and the session's message are put together only when the comparison fails,
        // right after the run they belong to, so the message is that of this step.
        for (const Step& s : steps) EXPECT_EQ(m_session.run(s.sql), s.code) << s.sql << ": " << m_session.lastMessage();
    }

    // The rows of a reader's statement as the test compares them: the
    // connection's authorization id written ME and the names the store
    // makes up (SQL and fifteen digits) SQLn; the lines sorted when the
    // statement gives no order (`sorted`), and only those that hold `keep`
    // when it is given.
    std::string read(const std::string& sql, bool sorted = false, const std::string& keep = "") {
        // The statement runs once here for its code and once more below for its rows, so only
        // queries belong in `sql`. Several expectations are the empty string; checking the code
        // apart from the rows keeps a refused query from being taken for one that found nothing.
        EXPECT_EQ(m_session.run(sql), 0) << sql << ": " << m_session.lastMessage();
        // The authorization id differs with the store and the machine, so it is asked from the
        // catalog: the grantee that holds DBADMAUTH. The expected DBAUTH rows have one such
        // grantee, PUBLIC being N there. The name becomes pattern text two statements further
        // down.
        const std::string me = joined(m_session.rows("SELECT GRANTEE FROM SYSCAT.DBAUTH WHERE DBADMAUTH = 'Y'"));
        // Made-up names change from run to run. They are replaced before the lines are sorted, so
        // that the digits cannot decide the order of two rows: the two generated indexes of ADM.T1
        // are then told apart by their unique rule, P before U.
        std::string text = std::regex_replace(m_session.rows(sql), std::regex("SQL[0-9]{15}"), "SQLn");
        // Only a whole column is replaced, never a part of a longer value: the match has to start
        // at a line start or a bar and end before a bar or a line end. The bar behind is looked at
        // but not consumed, so it can still open a match in the next column, and $1 puts the one
        // in front back. Without `multiline` the anchors would not be bound to hold at each row,
        // and an id that opens the second row could stay as it is.
        text = std::regex_replace(text, std::regex("(^|\\|)" + me + "(?=\\||$)", std::regex::multiline), "$1ME");
        // Holds the rows without their line ends, so that filtering and sorting work on bare rows.
        std::vector<std::string> lines;
        std::istringstream in(text);
        // The filter sees the text after both replacements, so `keep` has to be written in that
        // form. "|ADM|" keeps the rows with ADM in a column that is neither the first nor the
        // last, as TABSCHEMA is in the query that uses it.
        for (std::string line; std::getline(in, line);)
            if (keep.empty() || line.find(keep) != std::string::npos) lines.push_back(line);
        // Plain byte order, the same on both stores whatever collation the server has. It also
        // settles queries whose ORDER BY leaves ties, such as several indexes ordered by the name
        // of their one table.
        if (sorted) std::sort(lines.begin(), lines.end());
        std::string out;
        // Each kept row gets its line end back, so n rows give n line ends and a query without
        // rows gives "".
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }

    // A double as each store's driver writes it: SQLite keeps ".0" on a
    // whole number, PostgreSQL does not.
    std::string whole(int n) const { return std::to_string(n) + (onSqlite() ? ".0" : ""); }

    // The containers of a table space as sqlbtcq lists them: "id type
    // total usable name" each.
    std::string containers(const std::string& tableSpace) {
        // The container query takes a table space by number, while the tests know it by name. The
        // name goes into the literal as it is, so callers pass plain names in the upper case the
        // catalog holds. Without a number in the answer std::stoul throws, which ends the test
        // there.
        const std::string id = joined(m_session.rows("SELECT TBSPACEID FROM SYSCAT.TABLESPACES WHERE TBSPACE = '" + tableSpace + "'"));
        sqlca ca{};
        // Both start out empty, so that the loop below has nothing to walk if the call fails and
        // leaves them alone.
        uint32_t count = 0;
        void* array = nullptr;
        // On success `array` points at storage the library allocated and `count` tells how many
        // records it holds. A failure is reported with the table space's name and the method goes
        // on.
        EXPECT_EQ(sqlbtcq(&ca, static_cast<uint32_t>(std::stoul(id)), &count, &array), 0) << tableSpace;
        std::string out;
        for (uint32_t i = 0; i < count; ++i) {
            // The records lie one behind the other in raw bytes, each SQLB_CONTAINER_RECORD_SIZE
            // long, so record i starts at i times that size. They are read by offset, without a
            // struct laid over them.
            const uint8_t* r = static_cast<const uint8_t*>(array) + i * SQLB_CONTAINER_RECORD_SIZE;
            // Reads a 32-bit number at a byte offset of the current record, in the machine's own
            // byte order. The copy through memcpy needs no alignment of the record and breaks no
            // aliasing rule, which a cast to a uint32_t pointer could.
            const auto word = [r](size_t at) {
                uint32_t v = 0;
                std::memcpy(&v, r + at, sizeof v);
                return std::to_string(v);
            };
            // The offsets are the record's layout: id at 0, name from 16 on, type at 276, total
            // pages at 280 and usable pages at 284. The name is read up to its terminating zero.
            // The first container of L1 comes out as "0 2 1500 1440 l1".
            out += word(0) + " " + word(276) + " " + word(280) + " " + word(284) + " " +
                   reinterpret_cast<const char*>(r + 16) + "\n";
        }
        // The call that frees gets a sqlca of its own, and its outcome is not checked.
        sqlca freed{};
        // Has to come after the loop, since `r` points into the array. What is returned is not
        // touched by it, because `out` holds copies of the numbers and names.
        sqlefmem_api(&freed, array);
        return out;
    }
};

// Table spaces as the table-space class, its descriptors and the
// promotion write them; SYSCAT.TABLESPACES, SYSCAT.BUFFERPOOLS and the
// container query read back what they made.
TEST_F(SyscatSchemaGolden, TableSpaceStatementsGiveTheRowsTheReadersRead) {
    // The order fixes the ids that the rows below expect. TS1 gets 3, TMP1 4, R1 5, L1 6 and T1 7.
    // The refused TS8 uses up no number, so the accepted one gets 8; TS2, later renamed TS9, gets
    // 9 and TS3 10. Dropping R1 does not set 5 free for others: TSP, made afterwards, gets 11,
    // then LT1 12 and TT1 13. An added or moved CREATE shifts every id behind it. The buffer pools
    // count on their own: BP8K is 2 and BP1 is 3.
    runAll({
        {"CREATE TABLESPACE TS1 MANAGED BY SYSTEM USING ( 'ts1' )", 0},
        {"CREATE USER TEMPORARY TABLESPACE TMP1 MANAGED BY SYSTEM USING ( 'tmp1' )", 0},
        {"CREATE REGULAR TABLESPACE R1 MANAGED BY SYSTEM USING ( 'r1' )", 0},
        {"CREATE LONG TABLESPACE L1 MANAGED BY DATABASE USING ( FILE 'l1' 1000 )", 0},
        {"CREATE SYSTEM TEMPORARY TABLESPACE T1 MANAGED BY SYSTEM USING ( 't1' )", 0},
        {"CREATE BUFFERPOOL BP8K SIZE 100 PAGESIZE 8 K", 0},
        // Containers on partitions and devices are nothing a store has.
        {"CREATE TABLESPACE TS8 IN NODEGROUP NG1 PAGESIZE  8192 MANAGED BY DATABASE USING ( FILE 'c1' 1000, FILE 'c2' "
         "2000 ) ON NODES (0,1) USING ( DEVICE '/dev/raw1' 500 ) ON NODES (2) EXTENTSIZE 32 PREFETCHSIZE 64 OVERHEAD "
         "7.500000 TRANSFERRATE 0.180000 BUFFERPOOL BP8K DROP TABLE RECOVERY OFF",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TABLESPACE TS8 IN NODEGROUP NG1 PAGESIZE  8192 MANAGED BY DATABASE USING ( FILE 'c1' 1000, FILE 'c2' "
         "2000 ) EXTENTSIZE 32 PREFETCHSIZE 64 OVERHEAD 7.500000 TRANSFERRATE 0.180000 BUFFERPOOL BP8K DROP TABLE "
         "RECOVERY OFF",
         0},
        {"CREATE TABLESPACE TS2 MANAGED BY SYSTEM USING ( 'a' ) EXTENTSIZE 2 PREFETCHSIZE 0 DROP TABLE RECOVERY ON", 0},
        {"CREATE TABLESPACE TS3 MANAGED BY SYSTEM USING ( 'it''s' ) EXTENTSIZE 256", 0},
        {"CREATE TABLESPACE TS4 MANAGED BY SYSTEM USING ( '' )", KVT_STORE_BAD_PATH},
        {"ALTER TABLESPACE TS1 PREFETCHSIZE 32 OVERHEAD 12.500000", 0},
        {"ALTER TABLESPACE TS8 TRANSFERRATE 0.900000 DROPPED TABLE RECOVERY ON BUFFERPOOL BP8K", 0},
        {"ALTER TABLESPACE TS2 DROPPED TABLE RECOVERY OFF", 0},
        {"ALTER TABLESPACE L1 ADD ( FILE 'c3' 1000)", 0},
        {"ALTER TABLESPACE TS1 ADD ( 'p2')", KVT_STORE_NOT_SUPPORTED},
        // A container that is not the table space's is not found, device or not.
        {"ALTER TABLESPACE L1 EXTEND ( FILE 'l1' 500, DEVICE '/dev/r1' 200)", KVT_STORE_NOT_FOUND},
        {"ALTER TABLESPACE L1 EXTEND ( FILE 'l1' 500)", 0},
        {"RENAME TABLESPACE TS2 TO TS9", 0},
        {"COMMENT ON TABLESPACE TS1 IS 'It''s the data'", 0},
        {"DROP TABLESPACE \"r1\"", KVT_STORE_NOT_FOUND},
        {"DROP TABLESPACE R1", 0},
        // The promotion's statements, each ended by ';'.
        {"CREATE BUFFERPOOL BP1 SIZE 1000 PAGESIZE 4 K", 0},
        {"CREATE TABLESPACE TSP IN NODEGROUP NG1 MANAGED BY SYSTEM USING('pa','pb') EXTENTSIZE 32 PREFETCHSIZE 16 "
         "BUFFERPOOL BP1 OVERHEAD 24.1 TRANSFERRATE 0.9;",
         0},
        {"CREATE LONG TABLESPACE LT1 IN NODEGROUP NG1 MANAGED BY DATABASE USING(FILE 'f1' 1000,DEVICE 'd1' 500) "
         "EXTENTSIZE 32 PREFETCHSIZE 32 BUFFERPOOL BP1 OVERHEAD 12.67 TRANSFERRATE 0.18;",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE LONG TABLESPACE LT1 IN NODEGROUP NG1 MANAGED BY DATABASE USING(FILE 'f1' 1000) EXTENTSIZE 32 "
         "PREFETCHSIZE 32 BUFFERPOOL BP1 OVERHEAD 12.67 TRANSFERRATE 0.18;",
         0},
        {"CREATE TEMPORARY TABLESPACE TT1 IN NODEGROUP NG1 MANAGED BY SYSTEM USING('t') EXTENTSIZE 8 PREFETCHSIZE 8 "
         "BUFFERPOOL BP1 OVERHEAD 1 TRANSFERRATE 2;",
         0},
    });

    // The table-space reader, unnamed (ordered by name) and named.
    EXPECT_EQ(read("SELECT TBSPACE,TBSPACEID,TBSPACETYPE,DATATYPE,EXTENTSIZE,PREFETCHSIZE,OVERHEAD,TRANSFERRATE,PAGESIZE,"
                   "NGNAME,BUFFERPOOLID,DROP_RECOVERY,REMARKS FROM SYSCAT.TABLESPACES ORDER BY TBSPACE"),
              "L1|6|D|L|32|32|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n"
              "LT1|12|D|L|32|32|12.67|0.18|4096|NG1|3|N|-\n"
              "SYSCATSPACE|0|S|A|32|32|24.1|0.9|4096|KVTCATGROUP|1|N|-\n"
              "T1|7|S|T|32|32|24.1|0.9|4096|KVTTEMPGROUP|1|N|-\n"
              "TEMPSPACE1|1|S|T|32|32|24.1|0.9|4096|KVTTEMPGROUP|1|N|-\n"
              "TMP1|4|S|U|32|32|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n"
              "TS1|3|S|A|32|32|12.5|0.9|4096|KVTDEFAULTGROUP|1|N|It's the data\n"
              "TS3|10|S|A|256|256|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n"
              "TS8|8|D|A|32|64|7.5|0.9|8192|NG1|2|Y|-\n"
              "TS9|9|S|A|2|0|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n"
              "TSP|11|S|A|32|16|24.1|0.9|4096|NG1|3|N|-\n"
              "TT1|13|S|T|8|8|" + whole(1) + "|" + whole(2) + "|4096|NG1|3|N|-\n"
              "USERSPACE1|2|S|A|32|32|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n");
    // TS3 was given EXTENTSIZE 256 and no PREFETCHSIZE, and the row has 256 in both: the prefetch
    // size follows the extent size when it is left out. An explicit zero is kept, as the 2|0 of
    // TS9 shows above.
    EXPECT_EQ(read("SELECT TBSPACE,TBSPACEID,TBSPACETYPE,DATATYPE,EXTENTSIZE,PREFETCHSIZE,OVERHEAD,TRANSFERRATE,PAGESIZE,"
                   "NGNAME,BUFFERPOOLID,DROP_RECOVERY,REMARKS FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'TS3'"),
              "TS3|10|S|A|256|256|24.1|0.9|4096|KVTDEFAULTGROUP|1|N|-\n");
    // Undelimited names are recorded in upper case and compared exactly, so the lower-case name
    // finds no row. The query itself still has to succeed, which read checks.
    EXPECT_EQ(read("SELECT TBSPACEID FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'ts1'"), "");

    // The promotion skips the table spaces the store made itself (DEFINER
    // SYSJQZ) and names a table space's buffer pool by its id.
    EXPECT_EQ(read("SELECT TBSPACE, DEFINER FROM SYSCAT.TABLESPACES WHERE TBSPACEID < 3 OR TBSPACE = 'TSP'", true),
              "SYSCATSPACE|SYSJQZ\nTEMPSPACE1|SYSJQZ\nTSP|ME\nUSERSPACE1|SYSJQZ\n");
    // CHAR() turns the two figures into text that is the same on both stores. TSP's 24.1 and 0.9
    // equal the defaults that other table spaces show, so on their own they do not prove that the
    // statement's values were taken; LT1 below does that.
    EXPECT_EQ(read("SELECT DATATYPE, DEFINER, TBSPACEID, NGNAME, TBSPACETYPE, EXTENTSIZE, PREFETCHSIZE, BUFFERPOOLID, "
                   "CHAR(OVERHEAD), CHAR(TRANSFERRATE) FROM SYSCAT.TABLESPACES WHERE TBSPACE='TSP'"),
              "A|ME|11|NG1|S|32|16|3|24.1|0.9\n");
    // L and D come from LONG and MANAGED BY DATABASE, and 12.67 and 0.18 from the statement
    // itself. The row is that of the second CREATE of LT1; the first, with a device among its
    // containers, was refused and left nothing behind that would block the name.
    EXPECT_EQ(read("SELECT DATATYPE, DEFINER, TBSPACEID, NGNAME, TBSPACETYPE, EXTENTSIZE, PREFETCHSIZE, BUFFERPOOLID, "
                   "CHAR(OVERHEAD), CHAR(TRANSFERRATE) FROM SYSCAT.TABLESPACES WHERE TBSPACE='LT1'"),
              "L|ME|12|NG1|D|32|32|3|12.67|0.18\n");
    // Prepared, the same text reaches the back end as it runs there.
    EXPECT_EQ(m_session.prepareAndRun("SELECT CHAR(OVERHEAD) FROM SYSCAT.TABLESPACES WHERE TBSPACE='TSP'"), 0)
        << m_session.lastMessage();
    // Resolves the 3 that TSP and LT1 carry in BUFFERPOOLID back to the name their statements
    // gave.
    EXPECT_EQ(read("SELECT BPNAME FROM SYSCAT.BUFFERPOOLS WHERE BUFFERPOOLID=3"), "BP1\n");
    // The pool of TS8, whose 8192-byte pages match the PAGESIZE 8 K of BP8K.
    EXPECT_EQ(read("SELECT BPNAME FROM SYSCAT.BUFFERPOOLS WHERE BUFFERPOOLID=2"), "BP8K\n");

    // Containers: path containers (type 0) without pages, files (type 2)
    // with their pages and the usable ones (whole extents less one).
    EXPECT_EQ(containers("TSP"), "0 0 0 0 pa\n1 0 0 0 pb\n");
    // With the default extent of 32 pages, l1 has 1000 pages and 500 more from EXTEND: 1500 holds
    // 46 whole extents, less one is 45, and 45 times 32 is 1440. The added c3 has 1000 pages: 31
    // whole extents, less one is 30, which makes 960. The refused EXTEND that also named a device
    // must have added nothing, or l1 would be larger.
    EXPECT_EQ(containers("L1"), "0 2 1500 1440 l1\n1 2 1000 960 c3\n");
    // The same sum for the other file sizes: 2000 pages hold 62 whole extents of 32, less one is
    // 61, and 61 times 32 is 1952.
    EXPECT_EQ(containers("TS8"), "0 2 1000 960 c1\n1 2 2000 1952 c2\n");
    // The doubled quote of the statement is a single one in the recorded path.
    EXPECT_EQ(containers("TS3"), "0 0 0 0 it's\n");
}

// Tables as the table DDL builders, the column clauses and the promotion's
// script for the product's own servers write them; the table, column and
// index readers of the management provider and of the promotion read back
// what they made.
TEST_F(SyscatSchemaGolden, TableStatementsGiveTheRowsTheReadersRead) {
    // Order counts here too. L3 is made LIKE T1 while T1 has two columns, so it stays at 2 when T1
    // later grows to 4. L2 takes the two columns of P but not its table spaces, partitioning key
    // or logging attribute. P ends with N for data capture and N for append mode, because the last
    // clause given decides. Refused statements must leave no row, so T9, EMP, S1, C8 and C10 are
    // missing from the list of ADM's tables. TS1 gets id 3, which the later readers expect.
    runAll({
        {"CREATE TABLESPACE TS1 MANAGED BY SYSTEM USING ('ts1')", 0},
        {"CREATE TABLESPACE TS2 MANAGED BY SYSTEM USING ('ts2')", 0},
        {"CREATE TABLESPACE TS3 MANAGED BY DATABASE USING (FILE 'ts3' 100)", 0},
        {"CREATE TABLE ADM.T1 ( C1 INTEGER, C2 VARCHAR(40) )", 0},
        // A partitioning key names columns of its table.
        {"CREATE TABLE ADM.P ( C1 INTEGER ) DATA CAPTURE CHANGES IN TS1 INDEX IN TS2 LONG IN TS3 PARTITIONING KEY (  A, "
         "B ) USING HASHING NOT LOGGED INITIALLY",
         KVT_STORE_COLUMN_NOT_FOUND},
        {"CREATE TABLE ADM.P ( A INTEGER, B INTEGER ) DATA CAPTURE CHANGES IN TS1 INDEX IN TS2 LONG IN TS3 PARTITIONING "
         "KEY (  A, B ) USING HASHING NOT LOGGED INITIALLY",
         0},
        {"CREATE TABLE ADM.N ( C1 INTEGER ) DATA CAPTURE NONE IN TS1 INDEX IN TS2", 0},
        {"CREATE TABLE ADM.L2 LIKE ADM.P INCLUDING COLUMN DEFAULTS EXCLUDING IDENTITY COLUMN ATTRIBUTES", 0},
        {"CREATE TABLE ADM.L3 LIKE ADM.T1 IN TS1", 0},
        {"CREATE TABLE ADM.T9 IN TS9 LIKE ADM.T1", KVT_PARSE_SYNTAX},
        {"CREATE TABLE ADM.T9 LIKE ADM.T1 IN TS9", KVT_STORE_NOT_FOUND},
        // Typed and summary tables are nothing a store has.
        {"CREATE TABLE ADM.EMP OF EMP_T UNDER PERSON INHERIT SELECT PRIVILEGES ( REF IS OID USER GENERATED, SALARY WITH "
         "OPTIONS NOT NULL WITH DEFAULT 0 )",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TABLE PERSON OF PERSON_T HIERARCHY PERSON_H", KVT_STORE_NOT_SUPPORTED},
        {"CREATE SUMMARY TABLE ADM.S1 (C1,TOTAL) AS (SELECT C1, COUNT(*) FROM ADM.T1 GROUP BY C1) DATA INITIALLY DEFERRED "
         "REFRESH DEFERRED",
         KVT_STORE_NOT_SUPPORTED},
        {"ALTER TABLE ADM.T1 SET SUMMARY AS DEFINITION ONLY", KVT_STORE_NOT_SUPPORTED},
        {"ALTER TABLE ADM.T1 DATA CAPTURE CHANGES INCLUDE LONGVAR COLUMNS", 0},
        {"ALTER TABLE ADM.P PCTFREE 10", 0},
        // A clause given twice: the later one holds.
        {"ALTER TABLE ADM.P DATA CAPTURE NONE APPEND ON VOLATILE CARDINALITY ACTIVATE NOT LOGGED INITIALLY APPEND OFF", 0},
        {"ALTER TABLE ADM.N ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE", 0},
        {"COMMENT ON TABLE ADM.T1 IS 'It''s fine'", 0},
        // Columns: every type the engine has, the options clauses.
        {"CREATE TABLE ADM.C1 (A VARCHAR(40), B BLOB(2M), C DECIMAL(9,2), D CHAR(8) FOR BIT DATA, E INTEGER, F CHAR)", 0},
        {"CREATE TABLE ADM.C2 (A CLOB(10k), B DBCLOB(1G), C BLOB(1024), D BLOB(1000), E CLOB(3072K))", 0},
        {"CREATE TABLE ADM.C3 (A CHARACTER(5), B CHARACTER VARYING(10), C CHAR VARYING(11), D LONG VARCHAR FOR BIT "
         "DATA, E LONG VARGRAPHIC, F GRAPHIC, G VARGRAPHIC(20))",
         0},
        {"CREATE TABLE ADM.C4 (A DEC, B NUMERIC(9,2), C NUM(7), D DECIMAL(31,31), E INT, F SMALLINT, G BIGINT)", 0},
        {"CREATE TABLE ADM.C5 (A REAL, B DOUBLE, C DOUBLE PRECISION, D FLOAT, E DATE, F TIME, G TIMESTAMP)", 0},
        {"CREATE TABLE ADM.C6 (C1 INTEGER NOT NULL WITH DEFAULT 0, C2 INTEGER WITH DEFAULT )", 0},
        {"CREATE TABLE ADM.C7 (C1 INTEGER, C2 INTEGER, C3 INTEGER GENERATED ALWAYS AS (c1+c2))", 0},
        {"CREATE TABLE ADM.C8 (C1 INTEGER, C2 INTEGER, C3 INTEGER GENERATED BY DEFAULT AS (c1+c2))",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TABLE ADM.C9 (D CLOB(1M) NOT LOGGED COMPACT, E BLOB(1K) LOGGED NOT COMPACT)", 0},
        {"CREATE TABLE ADM.C10 (ID DECIMAL(31,0) GENERATED ALWAYS AS IDENTITY ( START WITH -0099, INCREMENT BY -5 ))",
         KVT_STORE_NOT_SUPPORTED},
        // A datalink without link control is a URL; one whose files a
        // file manager would link is nothing a store has.
        {"CREATE TABLE LNK.D1 (L DATALINK(200) WITH DEFAULT 'x' LINKTYPE URL)", 0},
        {"CREATE TABLE LNK.D2 (L DATALINK LINKTYPE URL FILE LINK CONTROL INTEGRITY ALL READ PERMISSION FS WRITE "
         "PERMISSION BLOCKED RECOVERY YES ON UNLINK RESTORE)",
         KVT_STORE_NOT_SUPPORTED},
        {"ALTER TABLE LNK.D1 ADD COLUMN M DATALINK LINKTYPE URL FILE LINK CONTROL MODE KVTOPTIONS", KVT_STORE_NOT_SUPPORTED},
        {"ALTER TABLE ADM.T1 ADD COLUMN C3 INTEGER NOT NULL WITH DEFAULT 0", 0},
        {"ALTER TABLE ADM.T1 ALTER COLUMN C2 SET DATA TYPE VARCHAR (80)", 0},
        {"ALTER TABLE ADM.T1 ADD COLUMN C4 VARCHAR(10) WITH DEFAULT 'y'", 0},
        {"ALTER TABLE ADM.T1 ALTER COLUMN C2 SET DEFAULT 'x' ALTER C3 SET WITH DEFAULT ALTER C4 DROP DEFAULT", 0},
        {"COMMENT ON COLUMN ADM.T1.C1 IS 'key'", 0},
        // The promotion's script: every name delimited, each statement on
        // a line of its own and ended by ';'.
        {"\nCREATE TABLE \"ADM\".\"ORDERS\" (\"ID\" INTEGER NOT NULL,\"NOTE\" VARCHAR(40) FOR BIT DATA WITH DEFAULT "
         "'-', PRIMARY KEY(\"ID\")) IN \"TS1\";",
         0},
        {"\nCREATE TABLE \"ADM\".\"K\" (\"A\" DECIMAL(9,2) NOT NULL,\"B\" NUMERIC(9,2) NOT NULL,\"C\" CHAR(10),\"D\" LONG "
         "VARCHAR FOR BIT DATA,\"E\" LONG VARGRAPHIC,\"F\" BLOB(1048576),\"G\" CLOB(2048),\"H\" DBCLOB(100),\"I\" "
         "GRAPHIC(10),\"J\" VARGRAPHIC(20), PRIMARY KEY(\"A\",\"B\")) IN \"TS1\" INDEX IN \"TS2\" LONG IN \"TS3\";",
         0},
        {"\nCREATE TABLE \"ADM\".\"D\" (\"T\" TIME,\"D\" DATE,\"S\" TIMESTAMP WITH DEFAULT CURRENT TIMESTAMP,\"I\" "
         "INTEGER,\"M\" SMALLINT,\"B\" BIGINT,\"R\" REAL,\"F\" DOUBLE);",
         0},
        {"\nCREATE TABLE \"ADM\".\"R\" (\"R\" ROWID GENERATED ALWAYS);", KVT_PARSE_SYNTAX},
        {"\nALTER TABLE \"ADM\".\"ORDERS\" DATA CAPTURE CHANGES;", 0},
        {"\nALTER TABLE \"ADM\".\"ORDERS\" DATA CAPTURE CHANGES INCLUDE LONGVAR COLUMNS;", 0},
        {"ALTER TABLE \"ADM\".\"ORDERS\" ADD COLUMN \"SEQ\" INTEGER NOT NULL WITH DEFAULT 0", 0},
        {"CREATE UNIQUE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\" (\"ID\" ASC,\"SEQ\" DESC);", 0},
        // The engine's own schema takes no index of a client.
        {"CREATE INDEX \"SYSJQZ\".\"XNOTE\" ON \"ADM\".\"ORDERS\" (\"NOTE\" ASC);", KVT_STORE_CATALOG_READ_ONLY},
        {"CREATE INDEX \"ADM\".\"XNOTE\" ON \"ADM\".\"ORDERS\" (\"NOTE\" ASC);", 0},
        {"ALTER TABLE \"ADM\".\"ORDERS\" VOLATILE;", 0},
    });

    // The table reader of the management provider (all tables; here those
    // of ADM) and its column-name reader.
    EXPECT_EQ(read("SELECT TABNAME,TABSCHEMA,TYPE,STATUS,COLCOUNT,TBSPACE,INDEX_TBSPACE,LONG_TBSPACE,KEYCOLUMNS,KEYUNIQUE,"
                   "CHECKCOUNT,DATACAPTURE,PARTITION_MODE,LOG_ATTRIBUTE,PCTFREE,APPEND_MODE,REFRESH,VOLATILE,REMARKS FROM "
                   "SYSCAT.TABLES",
                   true, "|ADM|"),
              "C1|ADM|T|N|6|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C2|ADM|T|N|5|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C3|ADM|T|N|7|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C4|ADM|T|N|7|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C5|ADM|T|N|7|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C6|ADM|T|N|2|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C7|ADM|T|N|3|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "C9|ADM|T|N|2|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "D|ADM|T|N|8|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "K|ADM|T|N|10|TS1|TS2|TS3|2|1|0|N| |0|-1|N| | |-\n"
              "L2|ADM|T|N|2|USERSPACE1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "L3|ADM|T|N|2|TS1|-|-|-|0|0|N| |0|-1|N| | |-\n"
              "N|ADM|T|N|1|TS1|TS2|-|-|0|0|N| |1|-1|N| | |-\n"
              "ORDERS|ADM|T|N|3|TS1|-|-|1|1|0|L| |0|-1|N| |C|-\n"
              "P|ADM|T|N|2|TS1|TS2|TS3|-|0|0|N|H|1|10|N| |C|-\n"
              "T1|ADM|T|N|4|USERSPACE1|-|-|-|0|0|L| |0|-1|N| | |It's fine\n");
    // C1 and C2 come from the CREATE, C3 and C4 from ALTER ... ADD COLUMN. The query gives no
    // order, hence the sort.
    EXPECT_EQ(read("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'T1' AND TABSCHEMA = 'ADM'", true),
              "C1\nC2\nC3\nC4\n");

    // The column class's reader: one column by its name and its table's.
    const std::string columnReader =
        "SELECT COLNAME,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE,LOGGED,COMPACT,"
        "SCOPE_TABNAME,SCOPE_TABSCHEMA,SOURCE_TABNAME,SOURCE_TABSCHEMA,DL_FEATURES,INLINE_LENGTH,IDENTITY,GENERATED,TEXT,"
        "REMARKS FROM SYSCAT.COLUMNS WHERE COLNAME = '";
    // One entry for each column to check, with the whole row expected. Sizes are written out in
    // full: BLOB(2M) is 2 times 1048576, or 2097152, and CLOB(3072K) is 3072 times 1024, or
    // 3145728. DEC without a precision is recorded as length 5 and scale 0, FLOAT as DOUBLE. CHAR
    // has code page 1208, but 0 when it is FOR BIT DATA. C4 of T1 shows no default because DROP
    // DEFAULT took its 'y' away.
    const struct {
        // Name of the column, which goes into the WHERE clause as it is and so is in upper case.
        const char* column;
        // Table of the column, without its schema, since the reader's condition has none either.
        const char* table;
        // The expected row without its line end, which the loop adds.
        const char* row;
    } columns[] = {
        {"C1", "T1", "C1|T1|ADM|INTEGER|SYSJQZ|4|0|-|Y|0| | |-|-|-|-|-|0|N| |-|key"},
        {"C2", "T1", "C2|T1|ADM|VARCHAR|SYSJQZ|80|0|'x'|Y|1208| | |-|-|-|-|-|0|N| |-|-"},
        {"C3", "T1", "C3|T1|ADM|INTEGER|SYSJQZ|4|0|0|N|0| | |-|-|-|-|-|0|N| |-|-"},
        {"C4", "T1", "C4|T1|ADM|VARCHAR|SYSJQZ|10|0|-|Y|1208| | |-|-|-|-|-|0|N| |-|-"},
        {"B", "C1", "B|C1|ADM|BLOB|SYSJQZ|2097152|0|-|Y|0|Y|N|-|-|-|-|-|0|N| |-|-"},
        {"D", "C1", "D|C1|ADM|CHAR|SYSJQZ|8|0|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"F", "C1", "F|C1|ADM|CHAR|SYSJQZ|1|0|-|Y|1208| | |-|-|-|-|-|0|N| |-|-"},
        {"B", "C2", "B|C2|ADM|DBCLOB|SYSJQZ|1073741824|0|-|Y|1200|Y|N|-|-|-|-|-|0|N| |-|-"},
        {"E", "C2", "E|C2|ADM|CLOB|SYSJQZ|3145728|0|-|Y|1208|Y|N|-|-|-|-|-|0|N| |-|-"},
        {"D", "C3", "D|C3|ADM|LONG VARCHAR|SYSJQZ|32700|0|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"E", "C3", "E|C3|ADM|LONG VARGRAPHIC|SYSJQZ|16350|0|-|Y|1200| | |-|-|-|-|-|0|N| |-|-"},
        {"F", "C3", "F|C3|ADM|GRAPHIC|SYSJQZ|1|0|-|Y|1200| | |-|-|-|-|-|0|N| |-|-"},
        {"A", "C4", "A|C4|ADM|DECIMAL|SYSJQZ|5|0|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"D", "C4", "D|C4|ADM|DECIMAL|SYSJQZ|31|31|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"D", "C5", "D|C5|ADM|DOUBLE|SYSJQZ|8|0|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"G", "C5", "G|C5|ADM|TIMESTAMP|SYSJQZ|10|0|-|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"C1", "C6", "C1|C6|ADM|INTEGER|SYSJQZ|4|0|0|N|0| | |-|-|-|-|-|0|N| |-|-"},
        {"C2", "C6", "C2|C6|ADM|INTEGER|SYSJQZ|4|0|0|Y|0| | |-|-|-|-|-|0|N| |-|-"},
        {"C3", "C7", "C3|C7|ADM|INTEGER|SYSJQZ|4|0|-|Y|0| | |-|-|-|-|-|0|N|A|AS (c1+c2)|-"},
        {"D", "C9", "D|C9|ADM|CLOB|SYSJQZ|1048576|0|-|Y|1208|N|Y|-|-|-|-|-|0|N| |-|-"},
        {"E", "C9", "E|C9|ADM|BLOB|SYSJQZ|1024|0|-|Y|0|Y|N|-|-|-|-|-|0|N| |-|-"},
    };
    // The reader asks by column and table name alone. A table of the same name in a second schema
    // would add a row, so a table listed here may exist in ADM only. A failure names its table and
    // column, as the query's text is the same for all but these two.
    for (const auto& c : columns)
        EXPECT_EQ(read(columnReader + c.column + "' AND TABNAME = '" + c.table + "'"), std::string(c.row) + "\n")
            << c.table << "." << c.column;

    // The promotion's table and column readers ("SQL" family) on what its
    // own script made.
    EXPECT_EQ(read("SELECT BASE_TABNAME,BASE_TABSCHEMA,COLCOUNT,DATACAPTURE,INDEX_TBSPACE,KEYCOLUMNS,KEYINDEXID,TABLEID,"
                   "TABNAME,TABSCHEMA,TBSPACE,TBSPACEID,TYPE, LONG_TBSPACE FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM' AND "
                   "TABNAME = 'K'"),
              "-|-|10|N|TS2|2|1|" + joined(m_session.rows("SELECT TABLEID FROM SYSCAT.TABLES WHERE TABNAME = 'K'")) +
                  "|K|ADM|TS1|3|T|TS3\n");
    // ORDER BY 2 means the second column selected, COLNO, which counts from 0. KEYSEQ counts from
    // 1 and is set for the two key columns only, in the order of the PRIMARY KEY clause. B was
    // declared NUMERIC and is recorded as DECIMAL, like A.
    EXPECT_EQ(read("SELECT COLNAME,COLNO,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE, "
                   "KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM' AND TABNAME = 'K' ORDER BY 2"),
              "A|0|K|ADM|DECIMAL|SYSJQZ|9|2|-|N|0|1\n"
              "B|1|K|ADM|DECIMAL|SYSJQZ|9|2|-|N|0|2\n"
              "C|2|K|ADM|CHAR|SYSJQZ|10|0|-|Y|1208|-\n"
              "D|3|K|ADM|LONG VARCHAR|SYSJQZ|32700|0|-|Y|0|-\n"
              "E|4|K|ADM|LONG VARGRAPHIC|SYSJQZ|16350|0|-|Y|1200|-\n"
              "F|5|K|ADM|BLOB|SYSJQZ|1048576|0|-|Y|0|-\n"
              "G|6|K|ADM|CLOB|SYSJQZ|2048|0|-|Y|1208|-\n"
              "H|7|K|ADM|DBCLOB|SYSJQZ|100|0|-|Y|1200|-\n"
              "I|8|K|ADM|GRAPHIC|SYSJQZ|10|0|-|Y|1200|-\n"
              "J|9|K|ADM|VARGRAPHIC|SYSJQZ|20|0|-|Y|1200|-\n");
    // LIKE without a wildcard matches the one name D. The lengths are those of the stored form: 3
    // for TIME, 4 for DATE, 10 for TIMESTAMP. The default of S is kept as the words CURRENT
    // TIMESTAMP, not as the time at which the table was made.
    EXPECT_EQ(read("SELECT COLNAME,COLNO,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE, "
                   "KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM' AND TABNAME LIKE 'D' ORDER BY 2"),
              "T|0|D|ADM|TIME|SYSJQZ|3|0|-|Y|0|-\n"
              "D|1|D|ADM|DATE|SYSJQZ|4|0|-|Y|0|-\n"
              "S|2|D|ADM|TIMESTAMP|SYSJQZ|10|0|CURRENT TIMESTAMP|Y|0|-\n"
              "I|3|D|ADM|INTEGER|SYSJQZ|4|0|-|Y|0|-\n"
              "M|4|D|ADM|SMALLINT|SYSJQZ|2|0|-|Y|0|-\n"
              "B|5|D|ADM|BIGINT|SYSJQZ|8|0|-|Y|0|-\n"
              "R|6|D|ADM|REAL|SYSJQZ|4|0|-|Y|0|-\n"
              "F|7|D|ADM|DOUBLE|SYSJQZ|8|0|-|Y|0|-\n");
    // The default of NOTE is a dash, and its quotes tell it from the bare dash of a column without
    // a default. SEQ, added by ALTER, takes the next free number, 2. It is in the unique index
    // XORD but not in the primary key, so its KEYSEQ stays unset.
    EXPECT_EQ(read("SELECT COLNAME,COLNO,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE, "
                   "KEYSEQ FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM' AND TABNAME = 'ORDERS' ORDER BY 2"),
              "ID|0|ORDERS|ADM|INTEGER|SYSJQZ|4|0|-|N|0|1\n"
              "NOTE|1|ORDERS|ADM|VARCHAR|SYSJQZ|40|0|'-'|Y|0|-\n"
              "SEQ|2|ORDERS|ADM|INTEGER|SYSJQZ|4|0|0|N|0|-\n");
    // Its index reader (the key's index is the store's, in SYSJQZ) and
    // the table reader of its table-space step.
    EXPECT_EQ(read("SELECT INDSCHEMA, INDNAME, TABSCHEMA, TABNAME, COLNAMES, UNIQUERULE FROM SYSCAT.INDEXES WHERE TABSCHEMA "
                   "= 'ADM' AND TABNAME = 'ORDERS'",
                   true),
              "ADM|XNOTE|ADM|ORDERS|+NOTE|D\nADM|XORD|ADM|ORDERS|+ID-SEQ|U\nSYSJQZ|SQLn|ADM|ORDERS|+ID|P\n");
    // DATACAPTURE is L because the ALTER with INCLUDE LONGVAR COLUMNS came after the plain one.
    // The table was made with IN "TS1" alone, so it has no index table space.
    EXPECT_EQ(read("SELECT TYPE, TBSPACEID, TBSPACE, INDEX_TBSPACE, DATACAPTURE FROM SYSCAT.TABLES WHERE TABSCHEMA='ADM' "
                   "AND TABNAME='ORDERS'"),
              "T|3|TS1|-|L\n");
    // K names an index table space of its own and was never altered, so it shows TS2 and N where
    // ORDERS has none and L.
    EXPECT_EQ(read("SELECT TYPE, TBSPACEID, TBSPACE, INDEX_TBSPACE, DATACAPTURE FROM SYSCAT.TABLES WHERE TABSCHEMA='ADM' "
                   "AND TABNAME='K'"),
              "T|3|TS1|TS2|N\n");
    // The same two tables through the SYSJQZ catalog, whose columns are called CREATOR and NAME
    // instead of TABSCHEMA and TABNAME.
    EXPECT_EQ(read("SELECT CREATOR, NAME, TYPE FROM SYSJQZ.SYSTABLES WHERE CREATOR = 'ADM' AND NAME IN ('K', 'ORDERS')", true),
              "ADM|K|T\nADM|ORDERS|T\n");
}

// Constraints, indexes, schemas, views, triggers, buffer pools and
// privileges as their classes write them; the readers of the constraint,
// index, schema, trigger, package, buffer-pool and authority classes and
// the promotion's view reader read back what they made.
TEST_F(SyscatSchemaGolden, ObjectStatementsGiveTheRowsTheReadersRead) {
    // T2 and its key come first because the foreign keys refer to them; FK2 and FK3 name no column
    // and so take T2's primary key. FK2 sets A to null on delete, which needs A to be nullable.
    // For BP1 the later ALTERs decide: 2000 pages instead of 1000, extended storage on, and 600
    // pages instead of 500 on node 2. The second CREATE of BP3 must leave the first one as it was.
    // The grant on a package that does not exist must leave no authority row.
    runAll({
        {"CREATE TABLE ADM.T1 (C1 INTEGER NOT NULL, C2 INTEGER NOT NULL, A INTEGER, B INTEGER, C INTEGER)", 0},
        {"CREATE TABLE ADM.T2 (K1 INTEGER NOT NULL PRIMARY KEY, K2 INTEGER)", 0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT PK1 PRIMARY KEY (C1,C2)", 0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT U1 UNIQUE (C2)", 0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT CK1 CHECK (C1 > 0 AND C2 IS NOT NULL)", 0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT FK1 FOREIGN KEY (C1) REFERENCES ADM.T2 (K1) ON DELETE CASCADE ON UPDATE "
         "RESTRICT",
         0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT FK2 FOREIGN KEY (A) REFERENCES ADM.T2 ON DELETE SET NULL ON UPDATE NO ACTION", 0},
        {"ALTER TABLE ADM.T1 ADD CONSTRAINT FK3 FOREIGN KEY (B) REFERENCES ADM.T2 ON DELETE NO ACTION", 0},
        {"COMMENT ON CONSTRAINT ADM.T1.PK1 IS 'the key'", 0},
        {"COMMENT ON CONSTRAINT ADM.T1.CK1 IS 'x'", 0},
        {"COMMENT ON CONSTRAINT ADM.T1.NOPE IS 'x'", KVT_STORE_NOT_FOUND},
        {"CREATE UNIQUE INDEX \"ADM\".\"X1\" ON \"ADM\".\"T1\" (\"A\" ASC,\"B\" DESC) INCLUDE (\"C\") CLUSTER PCTFREE 10 "
         "MINPCTUSED 20 ALLOW REVERSE SCANS",
         0},
        {"CREATE INDEX ADM.X2 ON ADM.T1 (A) DISALLOW REVERSE SCANS", 0},
        {"CREATE INDEX OTHER.X2 ON ADM.T1 (B)", 0},
        {"COMMENT ON INDEX \"ADM\".\"X1\" IS 'by key'", 0},
        {"CREATE SCHEMA \"PAYROLL\" AUTHORIZATION \"ADM\"", 0},
        {"COMMENT ON SCHEMA PAYROLL IS 'pay'", 0},
        {"CREATE VIEW ADM.V1 (A, B) AS SELECT A, B FROM ADM.T1 WHERE A > 0", 0},
        {"CREATE VIEW ADM.V2 AS SELECT V1.A, T2.K2 FROM ADM.V1 JOIN ADM.T2 ON V1.A = T2.K1", 0},
        {"CREATE TRIGGER ADM.TR2 AFTER INSERT ON ADM.T1 REFERENCING NEW AS N FOR EACH ROW MODE KVTSQL INSERT INTO ADM.T2 "
         "VALUES (N.C1 + 100, N.C2)",
         0},
        // A trigger the store could record but not fire would be a false
        // success.
        {"CREATE TRIGGER ADM.TR1 NO CASCADE BEFORE UPDATE OF A,B ON ADM.T1 REFERENCING OLD AS O NEW AS N FOR EACH ROW "
         "MODE KVTSQL WHEN (N.A < 0) BEGIN ATOMIC SET N.A = 0; SET N.B = 1; END;",
         KVT_STORE_NOT_SUPPORTED},
        {"CREATE TRIGGER TR3 AFTER INSERT ON ADM.T1 FOR EACH STATEMENT MODE KVTSQL UPDATE ADM.T2 SET K2 = K2 + 1",
         KVT_STORE_NOT_SUPPORTED},
        {"COMMENT ON TRIGGER ADM.TR2 IS 'copies'", 0},
        {"CREATE BUFFERPOOL BP1 SIZE 1000 EXCEPT ON NODES (2 SIZE 500) PAGESIZE 8 K NOT EXTENDED STORAGE", 0},
        {"CREATE BUFFERPOOL BP2 NODEGROUP NG1,NG2 SIZE 250 PAGESIZE 4096 EXTENDED STORAGE", 0},
        {"CREATE BUFFERPOOL BP3 IMMEDIATE SIZE 100 NUMBLOCKPAGES 32 BLOCKSIZE 8", 0},
        {"CREATE BUFFERPOOL BP3 SIZE 100", KVT_STORE_EXISTS},
        // Partition groups are the page store's: the store answers its refusal.
        {"CREATE DATABASE PARTITION GROUP PG1 ON DBPARTITIONNUMS (0 TO 2)", KVT_STORE_NOT_SUPPORTED},
        {"CREATE NODEGROUP PG1", KVT_STORE_NOT_SUPPORTED},
        {"DROP DATABASE PARTITION GROUP PG1", KVT_STORE_NOT_SUPPORTED},
        {"ALTER BUFFERPOOL BP1 EXTENDED STORAGE", 0},
        {"ALTER BUFFERPOOL BP1 NODE 2 SIZE 600", 0},
        {"ALTER BUFFERPOOL BP1 SIZE 2000", 0},
        {"GRANT SELECT, INSERT ON TABLE ADM.T1 TO USER \"JO\"", 0},
        {"GRANT REFERENCES (\"C1\"),UPDATE (\"C1\",\"C2\") ON TABLE \"ADM\".\"T1\" TO USER \"JO\"", 0},
        {"GRANT CONNECT,LOAD ON DATABASE TO PUBLIC", 0},
        {"GRANT USE OF TABLESPACE \"USERSPACE1\" TO USER \"JO\" WITH GRANT OPTION", 0},
        {"GRANT CONTROL ON INDEX \"ADM\".\"X1\" TO \"JO\"", 0},
        {"GRANT CONTROL,BIND,EXECUTE ON PACKAGE \"ADM\".\"P1\" TO USER \"JO\" WITH GRANT OPTION", KVT_STORE_NOT_FOUND},
    });

    // The constraint classes' readers and their key-column reader.
    EXPECT_EQ(read("SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS FROM SYSCAT.TABCONST AS A WHERE TYPE IN "
                   "('U','P')",
                   true),
              "PK1|T1|ADM|P|the key\nSQLn|T2|ADM|P|-\nU1|T1|ADM|U|-\n");
    // The check's text is recorded with its column names delimited, although the statement had
    // them bare. Views keep their text as sent. The join goes by constraint name alone, and CK1 is
    // the only check in the database.
    EXPECT_EQ(read("SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS,TEXT FROM SYSCAT.TABCONST AS A,SYSCAT.CHECKS "
                   "AS B WHERE A.CONSTNAME = B.CONSTNAME"),
              "CK1|T1|ADM|K|x|\"C1\" > 0 AND \"C2\" IS NOT NULL\n");
    // REFERENCES is a reserved word and has to be delimited as a view name. The letters follow the
    // clauses: CASCADE is C, SET NULL is N, NO ACTION is A and RESTRICT is R. FK3 has no ON UPDATE
    // and gets A. REFKEYNAME is a made-up name in all three rows, because T2 declared its key
    // without naming it.
    EXPECT_EQ(read("SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS,REFKEYNAME,REFTABSCHEMA,REFTABNAME,DELETERULE,"
                   "UPDATERULE FROM SYSCAT.TABCONST AS A,SYSCAT.\"REFERENCES\" AS B WHERE A.CONSTNAME = B.CONSTNAME",
                   true),
              "FK1|T1|ADM|F|-|SQLn|ADM|T2|C|R\nFK2|T1|ADM|F|-|SQLn|ADM|T2|N|A\nFK3|T1|ADM|F|-|SQLn|ADM|T2|A|A\n");
    // Both columns of the key, one row each. The reader gives no order, so the test does not look
    // at their position in the key.
    EXPECT_EQ(read("SELECT COLNAME FROM SYSCAT.KEYCOLUSE WHERE TABNAME = 'T1' AND TABSCHEMA = 'ADM' AND CONSTNAME = 'PK1'",
                   true),
              "C1\nC2\n");
    // For a foreign key the columns are those of the referring table: C1 of T1, not K1 of T2.
    EXPECT_EQ(read("SELECT COLNAME FROM SYSCAT.KEYCOLUSE WHERE TABNAME = 'T1' AND TABSCHEMA = 'ADM' AND CONSTNAME = 'FK1'"),
              "C1\n");

    // Indexes, index columns, schemas, triggers and packages, each
    // unfiltered (in its order) and by name.
    const std::string indexes = "SELECT INDNAME, INDSCHEMA, TABNAME, TABSCHEMA, UNIQUERULE, COLCOUNT, INDEXTYPE, PCTFREE, "
                                "MINPCTUSED, REVERSE_SCANS, REMARKS FROM SYSCAT.INDEXES";
    // PK1, U1 and the key of T2 each brought an index with a made-up name in SYSJQZ. X1 counts 3
    // columns, its INCLUDE column among them. INDEXTYPE is four characters wide, so REG carries a
    // blank. PCTFREE is -1 and MINPCTUSED 0 where the statement gave none. There is no filter, so
    // an index of any other table would show up here.
    EXPECT_EQ(read(indexes + " ORDER BY TABNAME", true),
              "SQLn|SYSJQZ|T1|ADM|P|2|REG |-1|0|N|-\n"
              "SQLn|SYSJQZ|T1|ADM|U|1|REG |-1|0|N|-\n"
              "SQLn|SYSJQZ|T2|ADM|P|1|REG |-1|0|N|-\n"
              "X1|ADM|T1|ADM|U|3|CLUS|10|20|Y|by key\n"
              "X2|ADM|T1|ADM|D|1|REG |-1|0|N|-\n"
              "X2|OTHER|T1|ADM|D|1|REG |-1|0|N|-\n");
    // An index name is unique only within its schema: X2 exists twice, on the same table. By name
    // alone the reader gets both.
    EXPECT_EQ(read(indexes + " WHERE INDNAME = 'X2'", true),
              "X2|ADM|T1|ADM|D|1|REG |-1|0|N|-\nX2|OTHER|T1|ADM|D|1|REG |-1|0|N|-\n");
    // With the schema added, the one index of OTHER is left.
    EXPECT_EQ(read(indexes + " WHERE INDNAME = 'X2' AND INDSCHEMA = 'OTHER'"), "X2|OTHER|T1|ADM|D|1|REG |-1|0|N|-\n");
    // ASC and DESC become A and D; the INCLUDE column, which has no order, is marked I.
    EXPECT_EQ(read("SELECT COLNAME, COLORDER FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = 'X1' AND INDSCHEMA = 'ADM'", true),
              "A|A\nB|D\nC|I\n");
    // Gathers the rows in the order the store gives them, which is what is tested here.
    std::vector<std::string> schemas;
    // Goes to the session directly, past read, because sorting the rows there would hide a wrong
    // order of the store.
    std::istringstream ordered(m_session.rows("SELECT SCHEMANAME, OWNER, REMARKS FROM SYSCAT.SCHEMATA ORDER BY SCHEMANAME"));
    for (std::string line; std::getline(ordered, line);) schemas.push_back(line);
    // PAYROLL by its CREATE SCHEMA, ADM and OTHER by the objects made in them, and seven that no
    // step of this test names. A step that uses a further schema raises the number.
    EXPECT_EQ(schemas.size(), 10u);
    // Compares whole lines byte by byte, so the ORDER BY has to follow byte order on both stores,
    // not the collation of a language.
    EXPECT_TRUE(std::is_sorted(schemas.begin(), schemas.end()));
    // No step creates ADM or OTHER: a table in one and an index in the other brought them into
    // being, and SYSJQZ owns them. PAYROLL belongs to the name in its AUTHORIZATION clause.
    EXPECT_EQ(read("SELECT SCHEMANAME, OWNER, REMARKS FROM SYSCAT.SCHEMATA WHERE SCHEMANAME IN ('ADM', 'OTHER', "
                   "'PAYROLL')",
                   true),
              "ADM|SYSJQZ|-\nOTHER|SYSJQZ|-\nPAYROLL|ADM|pay\n");
    EXPECT_EQ(read("SELECT TRIGSCHEMA, TRIGNAME, TABSCHEMA, TABNAME, TRIGTIME, TRIGEVENT, GRANULARITY, VALID, REMARKS FROM "
                   "SYSCAT.TRIGGERS ORDER BY TRIGNAME"),
              "ADM|TR2|ADM|T1|A|I|R|Y|copies\n");
    // Nothing was bound in this database, so the reader's statement has to run and find no row.
    EXPECT_EQ(read("SELECT PKGSCHEMA, PKGNAME, BOUNDBY, VALID, TOTAL_SECT, FORMAT, ISOLATION, BLOCKING, REMARKS FROM "
                   "SYSCAT.PACKAGES ORDER BY PKGNAME"),
              "");

    // The promotion's view readers.
    EXPECT_EQ(read("SELECT BCREATOR, BNAME, BTYPE FROM SYSJQZ.SYSVIEWDEP WHERE DCREATOR = 'ADM' AND DNAME = 'V2'", true),
              "ADM|T2|T\nADM|V1|V\n");
    // The text is the whole CREATE VIEW statement as it was sent, in a single row with SEQNO 1.
    EXPECT_EQ(read("SELECT CREATOR, NAME, SEQNO, TEXT FROM SYSJQZ.SYSVIEWS WHERE CREATOR = 'ADM'", true),
              "ADM|V1|1|CREATE VIEW ADM.V1 (A, B) AS SELECT A, B FROM ADM.T1 WHERE A > 0\n"
              "ADM|V2|1|CREATE VIEW ADM.V2 AS SELECT V1.A, T2.K2 FROM ADM.V1 JOIN ADM.T2 ON V1.A = T2.K1\n");
    // The same text through SYSCAT. VIEWCHECK is N, as neither view was made with a check option.
    // There is no filter, so the two views have to be the only ones that the catalog lists.
    EXPECT_EQ(read("SELECT VIEWNAME,VIEWSCHEMA,VIEWCHECK,TEXT FROM SYSCAT.VIEWS", true),
              "V1|ADM|N|CREATE VIEW ADM.V1 (A, B) AS SELECT A, B FROM ADM.T1 WHERE A > 0\n"
              "V2|ADM|N|CREATE VIEW ADM.V2 AS SELECT V1.A, T2.K2 FROM ADM.V1 JOIN ADM.T2 ON V1.A = T2.K1\n");

    // The buffer-pool readers: the pools (a pool of two node groups is two
    // rows), by name and by id, and the partition sizes.
    EXPECT_EQ(read("SELECT BPNAME,BUFFERPOOLID,NGNAME,NPAGES,PAGESIZE,ESTORE FROM SYSCAT.BUFFERPOOLS ORDER BY BUFFERPOOLID",
                   true),
              "BP1|2|-|2000|8192|Y\nBP2|3|NG1|250|4096|Y\nBP2|3|NG2|250|4096|Y\nBP3|4|-|100|4096|N\n"
              "KVTDEFAULTBP|1|-|1000|4096|N\n");
    // PAGESIZE 8 K is recorded as 8192 bytes. The 2000 pages and the Y are the work of the two
    // ALTER statements.
    EXPECT_EQ(read("SELECT BPNAME,BUFFERPOOLID,NGNAME,NPAGES,PAGESIZE,ESTORE FROM SYSCAT.BUFFERPOOLS WHERE BPNAME = 'BP1' "),
              "BP1|2|-|2000|8192|Y\n");
    // One id gives two rows here, one for each node group of BP2, both with the pool's full 250
    // pages. The order asked for is none, hence the sort.
    EXPECT_EQ(read("SELECT BPNAME,BUFFERPOOLID,NGNAME,NPAGES,PAGESIZE,ESTORE FROM SYSCAT.BUFFERPOOLS WHERE BUFFERPOOLID = "
                   "3 ",
                   true),
              "BP2|3|NG1|250|4096|Y\nBP2|3|NG2|250|4096|Y\n");
    // The CREATE gave node 2 a size of 500 and the ALTER raised it to 600. The later ALTER ...
    // SIZE 2000 changes the pool's own size and leaves this exception alone.
    EXPECT_EQ(read("SELECT NODENUM,NPAGES FROM SYSCAT.BUFFERPOOLNODES WHERE BUFFERPOOLID = 2 ORDER BY NODENUM"), "2|600\n");
    // Without a filter the answer is the same: no other pool has a size of its own for a node.
    EXPECT_EQ(read("SELECT NODENUM,NPAGES FROM SYSCAT.BUFFERPOOLNODES ORDER BY NODENUM"), "2|600\n");

    // The authority readers, every row of each (the creator's own
    // privileges included) and the column privileges of one grantee.
    EXPECT_EQ(read("SELECT GRANTEE, GRANTEETYPE, INDSCHEMA, INDNAME, CONTROLAUTH FROM SYSCAT.INDEXAUTH ORDER BY GRANTEE",
                   true),
              "JO|U|ADM|X1|Y\nME|U|ADM|X1|Y\nME|U|ADM|X2|Y\nME|U|OTHER|X2|Y\n");
    // G is the privilege together with the right to grant it, from WITH GRANT OPTION. SYSJQZ holds
    // it on the three table spaces that the store made itself.
    EXPECT_EQ(read("SELECT GRANTEE, GRANTEETYPE, TBSPACE, USEAUTH FROM SYSCAT.TBSPACEAUTH ORDER BY GRANTEE", true),
              "JO|U|USERSPACE1|G\nSYSJQZ|U|SYSCATSPACE|G\nSYSJQZ|U|TEMPSPACE1|G\nSYSJQZ|U|USERSPACE1|G\n");
    // JO's REFERENCES and UPDATE were granted on columns, so they stay N here and appear in
    // COLAUTH instead. The creator of a table or view has CONTROL as Y, which cannot be passed on,
    // and the other privileges as G.
    EXPECT_EQ(read("SELECT GRANTEE, GRANTEETYPE, TABSCHEMA, TABNAME, CONTROLAUTH, ALTERAUTH, DELETEAUTH, INDEXAUTH, "
                   "INSERTAUTH, SELECTAUTH, REFAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH ORDER BY GRANTEE",
                   true),
              "JO|U|ADM|T1|N|N|N|N|Y|Y|N|N\n"
              "ME|U|ADM|T1|Y|G|G|G|G|G|G|G\n"
              "ME|U|ADM|T2|Y|G|G|G|G|G|G|G\n"
              "ME|U|ADM|V1|Y|G|G|G|G|G|G|G\n"
              "ME|U|ADM|V2|Y|G|G|G|G|G|G|G\n");
    // The creator of the database holds every authority. PUBLIC, of type G, has the CONNECT and
    // LOAD that the test granted. The row with DBADMAUTH Y is also the one from which read learns
    // the name it writes as ME.
    EXPECT_EQ(read("SELECT GRANTEE, GRANTEETYPE, DBADMAUTH, CREATETABAUTH, BINDADDAUTH, CONNECTAUTH, NOFENCEAUTH, "
                   "IMPLSCHEMAAUTH, LOADAUTH FROM SYSCAT.DBAUTH ORDER BY GRANTEE",
                   true),
              "ME|U|Y|Y|Y|Y|Y|Y|Y\nPUBLIC|G|N|N|N|Y|N|N|Y\n");
    // The view's name is in mixed case and not delimited, so it has to be folded to upper case to
    // be found. The only package grant was refused, so there is no row.
    EXPECT_EQ(read("SELECT GRANTEE, GRANTEETYPE, PKGSCHEMA, PKGNAME, CONTROLAUTH, BINDAUTH, EXECUTEAUTH FROM "
                   "SYSCAT.PackageAUTH ORDER BY GRANTEE"),
              "");
    // Three rows for one GRANT: REFERENCES on C1, UPDATE on C1 and UPDATE on C2.
    EXPECT_EQ(read("SELECT COUNT(*) FROM SYSCAT.COLAUTH WHERE GRANTEE = 'JO' AND TABNAME = 'T1' AND TABSCHEMA = 'ADM'"),
              "3\n");
    // The same three in full, R for REFERENCES and U for UPDATE. GRANTABLE is N because the grant
    // came without WITH GRANT OPTION.
    EXPECT_EQ(read("SELECT COLNAME, PRIVTYPE, GRANTABLE FROM SYSCAT.COLAUTH WHERE GRANTEE = 'JO' AND TABNAME = 'T1' AND "
                   "TABSCHEMA = 'ADM'",
                   true),
              "C1|R|N\nC1|U|N\nC2|U|N\n");
}

}  // namespace
