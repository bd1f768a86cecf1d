// The block fetch, the row conversion, the LOB pieces and the pass-through
// description over a real data source, with the wrapper's objects in
// process so that the tests reach the statement's areas and flags.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <numeric>

#include "DrdaTesting.h"
#include "clitesting.h"
#include "drdavalues.h"
#include "kvtfault.h"
#include "sqlqgengine.h"

namespace drdatest {
namespace {

using namespace drda;

// Runs queries, updates and descriptions through the wrapper against a test database and checks
// both the values delivered and the statement's internal state. The fixture fills the tables and
// connects; open then builds a runtime operation and a query over a ValueList, and fetch_row
// converts a row of the fetched block into that list's buffers. LOB columns are read afterwards
// from the current row, in pieces, through fetch_lob. The query is released before its operation
// and the connection. The constant here is the result of a fetch past the last row and of an
// update that finds no row.
constexpr int kEndOfData = static_cast<int>(0x80040001u);

// A run-time value list over buffers of its own.
class ValueList {
public:
    // The returned reference and the data pointer set here stay good while more columns are added,
    // because both containers are deques, which do not move their elements when they grow at the
    // end. The code page starts as 1208; a graphic column overwrites it through the reference.
    // room is the buffer's size in bytes and is separate from the value's length.
    sqlri_rcol& add(uint16_t kind, int16_t length, int32_t columnLength = 0, int room = 16) {
        buffers.emplace_back(static_cast<size_t>(room), '\0');
        columns.emplace_back();
        sqlri_rcol& c = columns.back();
        std::memcpy(c.eye, SQLRI_RCOL_EYE, 4);
        c.value.type = kind;
        c.value.length = length;
        c.value.codepage = 1208;
        c.value.data = buffers.back().data();
        c.buffer_length = room;
        c.column_length = columnLength;
        return c;
    }
    // Builds the list anew from the columns, so it is called after the last add. The result points
    // into this object, which has to live as long as rows are fetched into it.
    sqlri_rcollist* get() {
        pointers.clear();
        for (sqlri_rcol& c : columns) pointers.push_back(&c);
        std::memcpy(list.eye, SQLRI_RCOLLIST_EYE, 4);
        list.count = static_cast<int32_t>(pointers.size());
        list.columns = pointers.data();
        return &list;
    }
    // Takes value.length bytes, so it suits kinds whose length is a byte count; a DECIMAL's length
    // holds its precision and scale instead.
    std::string text(size_t i) const {
        return std::string(static_cast<const char*>(columns[i].value.data), static_cast<size_t>(columns[i].value.length));
    }
    template <class T>
    T as(size_t i) const {
        T v;
        // The buffer is plain bytes; copying avoids reading it through a pointer of another type.
        std::memcpy(&v, columns[i].value.data, sizeof v);
        return v;
    }
    std::deque<sqlri_rcol> columns;
    std::deque<std::vector<char>> buffers;
    // Filled by get, and the array that list.columns points at.
    std::vector<sqlri_rcol*> pointers;
    sqlri_rcollist list{};
};

// Gives its tests a live connection and three tables: SERIES with 1 to 3000, TEXTS with one text a
// row for the conversions, and LOBS with one row of two values and one whose A is null. A derived
// class that holds another object using the connection has to release it before calling this
// TearDown.
class DrdaFetchTest : public DrdaTest {
protected:
    void SetUp() override {
        DrdaTest::SetUp();
        const bool pg = db.backend() != zqtest::Backend::SQLite;
        const std::string series = pg ? "INSERT INTO SERIES SELECT generate_series(1, 3000)"
                                      : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                                        "INSERT INTO SERIES SELECT x FROM c";
        // On SQLite the hex form of 12500 zero bytes gives 25000 characters '0', which replace
        // turns into 'x'. In the same way 150 bytes give the 300 of the second value.
        const std::string big = pg ? "repeat('x', 25000)" : "replace(hex(zeroblob(12500)), '0', 'x')";
        const std::string other = pg ? "repeat('y', 300)" : "replace(hex(zeroblob(150)), '0', 'y')";
        db.run({"CREATE TABLE SERIES (N INTEGER)", series,
                "CREATE TABLE TEXTS (ID INTEGER, T VARCHAR(20))",
                "INSERT INTO TEXTS VALUES (1, '12,50')", "INSERT INTO TEXTS VALUES (2, 'abc')",
                "INSERT INTO TEXTS VALUES (3, '10:30 PM')", "INSERT INTO TEXTS VALUES (4, '12:15 PM')",
                "INSERT INTO TEXTS VALUES (5, '12:15 AM')", "INSERT INTO TEXTS VALUES (6, '10.30.15')",
                "INSERT INTO TEXTS VALUES (7, '10-30-15')", "INSERT INTO TEXTS VALUES (8, '2004-03-07')",
                "INSERT INTO TEXTS VALUES (9, '03/07/2004')", "INSERT INTO TEXTS VALUES (10, '07.03.2004')",
                "CREATE TABLE LOBS (ID INTEGER, A TEXT, B TEXT)",
                "INSERT INTO LOBS SELECT 1, " + big + ", " + other,
                "INSERT INTO LOBS VALUES (2, NULL, 'z')"});
        int rc = 0;
        server = wrapper.server("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}}, &rc);
        ASSERT_EQ(rc, 0);
        user = wrapper.user(server, db.user(), db.password());
        Remote_Connection* made = nullptr;
        ASSERT_EQ(server->create_my_connection(user, &made), 0);
        connection = static_cast<sqlqg_drda_connection*>(made);
        ASSERT_EQ(connection->connect(), 0) << takeError().tokens;
    }
    void TearDown() override {
        // Armed faults go first, or one left over could hit the clean-up calls below.
        kvtFaultReset();
        query.reset();
        runtime.reset();
        // Null when SetUp stopped before the connection was made.
        if (connection) {
            // ODBC refuses to disconnect while a transaction is open, so the work is rolled back
            // first.
            connection->rollback();
            connection->disconnect();
        }
        delete connection;
        delete user;
        // Takes an error the clean-up may have raised, so that it is not left behind.
        takeError();
        DrdaTest::TearDown();
    }
    // A query over `sql` into `outputs`.
    DRDA_Query* open(const char* sql, ValueList& outputs, uint16_t blocking = 1) {
        // The old query goes first, while the operation and the description it was built on are
        // still there.
        query.reset();
        runtime.reset();
        // Clearing the description drops an input list left by a query built by hand, as in the
        // graphic test.
        description = {};
        description.statement = sql;
        description.output = outputs.get();
        description.blocking = blocking;
        int rc = 0;
        // rc is handed to both the allocation and the constructor; OperationDelete frees the
        // object with a plain delete.
        runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
        Remote_Query* made = nullptr;
        EXPECT_EQ(connection->create_remote_query(runtime.get(), &made), 0) << takeError().tokens;
        query.reset(static_cast<DRDA_Query*>(made));
        return query.get();
    }

    // One deleter for both families: queries, updates and pass-through objects convert to
    // Remote_Operation, and a runtime operation picks the second overload.
    struct OperationDelete {
        void operator()(Remote_Operation* op) const { delete op; }
        void operator()(Runtime_Operation* op) const { delete op; }
    };
    kvtclitest::CliDatabase db;
    Wrapper wrapper;
    sqlqg_drda_server* server = nullptr;
    sqlqg_drda_user* user = nullptr;
    sqlqg_drda_connection* connection = nullptr;
    // A member, since the runtime operation is given its address and stays in use after open
    // returns.
    sqlri_rquery description{};
    std::unique_ptr<Runtime_Operation, OperationDelete> runtime;
    // Declared after runtime, so that member destruction, which runs backwards, also takes the
    // query first.
    std::unique_ptr<DRDA_Query, OperationDelete> query;
};

class DrdaBlockFetch : public DrdaFetchTest {};

// A block holds the rows that fit in rqrioblk bytes, but at least one: 1259 rows of two INTEGERs
// share 32767 bytes, about 26 bytes a row, and a block of 40 bytes still fetches one. Blocking
// information of 0 or a CLOB column brings the count down to one even at 32767 bytes.
TEST_F(DrdaBlockFetch, RowsPerBlockFollowTheClientIoBlock) {
    struct Case {
        const char* what;
        int32_t rqrioblk;
        uint16_t blocking;
        bool clob;
        int rows;
    };
    for (const Case c : {Case{"32767 bytes, two INTEGER columns", 32767, 1, false, 1259},
                         Case{"blocking info 0", 32767, 0, false, 1}, Case{"a block below h + s", 40, 1, false, 1},
                         Case{"a CLOB column", 32767, 1, true, 1}}) {
        SCOPED_TRACE(c.what);
        kvt::qg::EngineSettings settings;
        settings.rqrioblk = c.rqrioblk;
        // Set before open, so that the statement is sized by this case's value.
        kvt::qg::setEngineSettings(settings);
        ValueList out;
        out.add(kInteger, 4);
        if (c.clob)
            out.add(kClob, 0);
        else
            out.add(kInteger, 4);
        DRDA_Query* q = open(c.clob ? "SELECT ID, A FROM LOBS ORDER BY ID" : "SELECT N, N FROM SERIES ORDER BY N", out,
                             c.blocking);
        ASSERT_EQ(q->fetch_row(), 0) << takeError().tokens;
        // One row has been delivered, but the header already tells the size of the whole block.
        EXPECT_EQ(q->statement.output_header()->rows, c.rows);
        if (c.clob) {
            ASSERT_NE(q->statement.lob_list, nullptr);
            EXPECT_EQ(q->statement.lob_list->count, 1);
            // Columns count from 0: ID is 0 and A is 1.
            EXPECT_EQ(q->statement.lob_list->entries[0].column, 1);
            EXPECT_EQ(q->statement.lob_list->entries[0].ctype, SQL_C_CHAR);
            EXPECT_EQ(q->statement.lob_status, 2);
        } else {
            EXPECT_EQ(q->statement.lob_status, 0x20);
        }
    }
}

// 3000 rows at 70 a block make 42 full blocks and a last one of 60, so the loop crosses block
// borders and ends in a partly filled block.
TEST_F(DrdaBlockFetch, EveryRowComesOnceAcrossTheBlocks) {
    kvt::qg::EngineSettings settings;
    settings.rqrioblk = 1000;  // 70 rows a block
    kvt::qg::setEngineSettings(settings);
    ValueList out;
    out.add(kInteger, 4);
    DRDA_Query* q = open("SELECT N FROM SERIES ORDER BY N", out);
    int64_t count = 0, sum = 0;
    int rc = 0;
    while ((rc = q->fetch_row()) == 0) {
        ++count;
        sum += out.as<int32_t>(0);
        // A row repeated or lost at a block border stops the test here, at the first wrong number.
        ASSERT_EQ(out.as<int32_t>(0), count);
    }
    EXPECT_EQ(rc, kEndOfData);
    // Still 70 after the last block of 60 rows: this is the size asked for, not the number of rows
    // that came.
    EXPECT_EQ(q->statement.output_header()->rows, 70);
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(sum, 3000 * 3001 / 2);
    EXPECT_EQ(q->status, 3);
}

// 3 and 5 are ODBC's row statuses SQL_ROW_NOROW and SQL_ROW_ERROR. The fault sets one for the row
// whose index, counted from 0, follows the @: 3@1 takes away the row of ID 2, and 5@0 puts the
// first row in error.
TEST_F(DrdaBlockFetch, ARowWithoutDataIsSkippedAndARowInErrorReported) {
    ValueList out;
    out.add(kInteger, 4);
    // Armed before open, so that the query's first block fetch meets it.
    ASSERT_EQ(kvtFaultSet("cli:1:SQLFetchScroll:status=3@1"), 0);
    DRDA_Query* q = open("SELECT ID FROM TEXTS WHERE ID <= 3 ORDER BY ID", out);
    std::vector<int32_t> ids;
    int rc = 0;
    while ((rc = q->fetch_row()) == 0) ids.push_back(out.as<int32_t>(0));
    EXPECT_EQ(rc, kEndOfData);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3})) << "the row of status 3 is skipped";

    ASSERT_EQ(kvtFaultSet("cli:1:SQLFetchScroll:status=5@0"), 0);
    q = open("SELECT ID FROM TEXTS WHERE ID <= 3 ORDER BY ID", out);
    // A pattern that a conversion would destroy: the INTEGER 1 has 1 or 0 in its first byte,
    // depending on the byte order.
    std::memset(out.buffers[0].data(), 0x7F, 4);
    EXPECT_EQ(q->fetch_row(), kErrorRaised);
    EXPECT_EQ(takeError().sqlcode, -1822) << "the row's error is mapped";
    EXPECT_EQ(out.buffers[0][0], 0x7F) << "and the row is not converted";
}

class DrdaRowConvert : public DrdaFetchTest {};

TEST_F(DrdaRowConvert, FetchedTextsIntoTheirKinds) {
    using namespace std::string_literals;
    struct Case {
        int id;
        uint16_t kind;
        // For the DECIMAL the low byte is the precision and the high byte the scale: the shift
        // binds before the or, so 5 | 2 << 8 is 5 + 512 = 517, precision 5 and scale 2.
        int16_t length;
        int32_t columnLength;
        std::string expected;  // the value's bytes; empty: "Bad time format"
    };
    // Times and dates are packed two digits to a byte: 10:30 PM is 22 30 00, 12:15 PM keeps its 12
    // and 12:15 AM becomes 00. The DECIMAL's digits 01250 end in the sign C. Dots are accepted in
    // a time and dashes are not, while the three date styles give the same four bytes. The s
    // suffix keeps the zero bytes, which would end a plain literal.
    const Case cases[] = {
        {1, kDecimal, 5 | 2 << 8, 0, "\x01\x25\x0C"s},  // 12,50 is 12.50
        {2, kChar, 5, 5, "abc  "s},
        {3, kTime, 3, 0, "\x22\x30\x00"s},
        {4, kTime, 3, 0, "\x12\x15\x00"s},
        {5, kTime, 3, 0, "\x00\x15\x00"s},
        {6, kTime, 3, 0, "\x10\x30\x15"s},
        {7, kTime, 3, 0, ""},
        {8, kDate, 4, 0, "\x20\x04\x03\x07"s},
        {9, kDate, 4, 0, "\x20\x04\x03\x07"s},
        {10, kDate, 4, 0, "\x20\x04\x03\x07"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ValueList out;
        out.add(c.kind, c.length, c.columnLength);
        const std::string sql = "SELECT T FROM TEXTS WHERE ID = " + std::to_string(c.id);
        DRDA_Query* q = open(sql.c_str(), out);
        const int rc = q->fetch_row();
        // An empty expectation marks a text that has to be refused; the fetch itself then fails
        // and there is no value to compare.
        if (c.expected.empty()) {
            EXPECT_EQ(rc, -901);
            EXPECT_EQ(takeError().tokens, "Bad time format");
            continue;
        }
        ASSERT_EQ(rc, 0) << takeError().tokens;
        // Compares as many bytes as are expected instead of calling text, since the DECIMAL's
        // length was given as 517 and is no byte count.
        EXPECT_EQ(std::string(out.buffers[0].data(), c.expected.size()), c.expected);
    }
}

// Graphic values are big-endian UTF-16 (code page 1200) in the engine and
// the host's UTF-16 at the CLI: a fetched text comes in the engine's order
// (GRAPHIC padded with its blank), and a bound graphic value selects the row
// whose text it holds.
TEST_F(DrdaRowConvert, GraphicValuesAreTheEnginesUtf16BothWays) {
    using namespace std::string_literals;
    // Six bytes, the high one of each pair first; without the s suffix the leading zero byte would
    // make the string empty.
    const std::string abc = "\0a\0b\0c"s;
    ValueList out;
    out.add(kVargraphic, 20, 20, 32).value.codepage = 1200;
    out.add(kGraphic, 10, 10, 16).value.codepage = 1200;
    DRDA_Query* q = open("SELECT T, T FROM TEXTS WHERE ID = 2", out);
    ASSERT_EQ(q->fetch_row(), 0) << takeError().tokens;
    EXPECT_EQ(out.text(0), abc);
    // Ten bytes of GRAPHIC hold five characters: the three of the text and two blanks of two bytes
    // each.
    EXPECT_EQ(std::string(out.buffers[1].data(), 10), abc + "\0 \0 "s);

    // Both kinds are bound with the 6 bytes of the text in a column of 20, and both have to find
    // the row of ID 2.
    for (uint16_t kind : {kVargraphic, kGraphic}) {
        SCOPED_TRACE(kind);
        ValueList in, ids;
        sqlri_rcol& text = in.add(kind, 6, 20, 32);
        text.value.codepage = 1200;
        std::memcpy(text.value.data, abc.data(), abc.size());
        ids.add(kInteger, 4);
        description = {};
        // The marker :H0 refers to the first column of the input list.
        description.statement = "SELECT ID FROM TEXTS WHERE T = :H0 ";
        description.input = in.get();
        description.output = ids.get();
        int rc = 0;
        runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
        Remote_Query* made = nullptr;
        ASSERT_EQ(connection->create_remote_query(runtime.get(), &made), 0) << takeError().tokens;
        query.reset(static_cast<DRDA_Query*>(made));
        ASSERT_EQ(query->fetch_row(), 0) << takeError().tokens;
        EXPECT_EQ(ids.as<int32_t>(0), 2);
        // One row and no more: the comparison matched a single text.
        EXPECT_EQ(query->fetch_row(), kEndOfData);
    }

    // A DBCLOB's pieces too.
    ValueList lob;
    // The single character of B comes back as two bytes, high byte first, even though add left
    // this column's code page at 1208.
    lob.add(kDbclob, 0);
    q = open("SELECT B FROM LOBS WHERE ID = 2", lob);
    ASSERT_EQ(q->fetch_row(), 0) << takeError().tokens;
    char piece[16] = {};
    int32_t column = 0, returned = 0, total = 0;
    ASSERT_EQ(q->statement.fetch_lob(&column, sizeof piece, &returned, &total, piece), 0) << takeError().tokens;
    EXPECT_EQ(std::string(piece, static_cast<size_t>(returned)), "\0z"s);
}

// Adds a way to stand on one LOB row and read it in pieces. The LOB columns enter the value list
// with length 0, because the tests take their bytes from fetch_lob and not from the list's
// buffers.
class DrdaLobPieces : public DrdaFetchTest {
protected:
    // The row of ID 1 (A 25000 bytes of 'x', B 300 of 'y') or 2 (A null).
    DRDA_Query* lobRow(ValueList& out, int id, bool two = true) {
        out.add(kInteger, 4);
        out.add(kClob, 0);
        if (two) out.add(kClob, 0);
        const std::string sql = std::string(two ? "SELECT ID, A, B" : "SELECT ID, A") + " FROM LOBS WHERE ID = " +
                                std::to_string(id);
        // Kept in the fixture, because open is given a pointer to the text and the local string
        // ends with this call.
        sqlText = sql;
        DRDA_Query* q = open(sqlText.c_str(), out);
        EXPECT_EQ(q->fetch_row(), 0) << takeError().tokens;
        return q;
    }
    struct Piece {
        int32_t returned, status;
    };
    // Calls fetch_lob a fixed number of times with one buffer size and keeps the byte count and
    // the status of each call. It does not stop at the end of the LOB, so calls has to match the
    // number of pieces expected.
    std::vector<Piece> pieces(DRDA_Query* q, uint32_t size, int32_t column, int32_t* total, int calls) {
        std::vector<Piece> got;
        for (int i = 0; i < calls; ++i) {
            std::vector<char> buffer(size);  // exactly the size: asan sees a write past it
            int32_t returned = -1;
            // Set anew for each call, since fetch_lob writes the column it served back into it.
            int32_t named = column;
            EXPECT_EQ(q->statement.fetch_lob(&named, size, &returned, total, buffer.data()), 0) << takeError().tokens;
            // Read at once, because the next call sets the status again.
            got.push_back({returned, q->statement.lob_status});
        }
        return got;
    }
    std::string sqlText;
};

// The 25000 bytes come as 9998, 9998 and 5004 into a buffer of 10000, and as 20480 and 4520 into
// one of 30000, so a large buffer is not filled by one call. Status 8 goes with a piece that has
// more behind it. A buffer of 1 byte receives nothing, and its status still says that data is
// left.
TEST_F(DrdaLobPieces, AClobComesInPiecesOfTheBuffer) {
    struct Case {
        uint32_t size;
        std::vector<int32_t> returned, status;
    };
    // The only LOB of the row: its last piece says 0x30.
    for (const Case& c : {Case{10000, {9998, 9998, 5004}, {8, 8, 0x30}}, Case{30000, {20480, 4520}, {8, 0x30}},
                          Case{20480, {20479}, {8}}, Case{1, {0}, {8}}}) {
        SCOPED_TRACE(c.size);
        ValueList out;
        DRDA_Query* q = lobRow(out, 1, false);
        int32_t total = 0;
        // The number of calls comes from the expected list, so the cases of 20480 and 1 leave the
        // LOB partly unread when their query is released.
        const std::vector<Piece> got = pieces(q, c.size, 1, &total, static_cast<int>(c.returned.size()));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].returned, c.returned[i]) << i;
            EXPECT_EQ(got[i].status, c.status[i]) << i;
        }
        // total adds up the pieces read so far and is not the LOB's length: after the one piece of
        // 20479 it is 20479, not 25000.
        EXPECT_EQ(total, std::accumulate(c.returned.begin(), c.returned.end(), 0));
    }
}

TEST_F(DrdaLobPieces, TwoLobsOfARowThenTheFirstAgain) {
    ValueList out;
    DRDA_Query* q = lobRow(out, 1);
    int32_t total = 0;
    // The two calls bring 20480 and 4520 bytes. The last status is 0x10 and not 0x30 as for a row
    // with one LOB, because B is still to be read.
    EXPECT_EQ(pieces(q, 30000, 1, &total, 2).back().status, 0x10) << "another LOB follows";
    EXPECT_EQ(q->statement.lob_list->index, 1);
    int32_t second = 0;
    const std::vector<Piece> got = pieces(q, 30000, 2, &second, 1);
    EXPECT_EQ(got[0].returned, 300);
    EXPECT_EQ(got[0].status, 0x30) << "the row's last LOB";
    // index counts the row's LOBs from 0 and goes back to the first after the last one is
    // finished.
    EXPECT_EQ(q->statement.lob_list->index, 0);
}

// Row 2 has a null A and a B of one character. LOBs are served in the order of the list, so a call
// that asks for column 2 first still gets column 1, and the caller learns it from the changed
// argument.
TEST_F(DrdaLobPieces, ANullLobAndAColumnNamedOutOfOrder) {
    ValueList out;
    DRDA_Query* q = lobRow(out, 2);
    int32_t total = 0;
    int32_t named = 2;  // the list's current LOB is column 1
    int32_t returned = -1;
    std::vector<char> buffer(100);
    ASSERT_EQ(q->statement.fetch_lob(&named, 100, &returned, &total, buffer.data()), 0);
    EXPECT_EQ(named, 1) << "the column argument names the LOB returned";
    EXPECT_EQ(returned, 0);
    // 4 marks the null, and 0x10 without 0x20 says that this LOB is finished and another one
    // follows.
    EXPECT_EQ(q->statement.lob_status, 4 | 0x10);
    EXPECT_EQ(out.columns[1].value.flags & 1, 1) << "the null LOB is marked null";
    named = 2;
    ASSERT_EQ(q->statement.fetch_lob(&named, 100, &returned, &total, buffer.data()), 0);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(q->statement.lob_status, 0x30);
}

// Built on DrdaTest alone: the type mapping is called directly and needs no connection.
class DrdaDescribe : public DrdaTest {};

TEST_F(DrdaDescribe, TheSqlTypeTable) {
    struct Case {
        const char* what;
        SQLSMALLINT type;
        SQLULEN size;
        int serverKind;
        bool mapped;
        int16_t kind;
        int32_t length;
        // Whether the value takes the connection's code page; false for the binary and decimal
        // cases, whose bytes are not text.
        bool codepage;
    };
    // The kind can depend on size and server: LONG VARCHAR of 30000 is 448 from kind 2 but 456
    // from kind 1, and from kind 2 a size of 32673 gives 456 too. BINARY changes from 452 to 448
    // between 254 and 255. GRAPHIC(10) gets a length of 20, two bytes a character, while LONG
    // VARGRAPHIC keeps its 16000.
    const Case cases[] = {
        {"LONG VARCHAR 30000 from kind 2", SQL_LONGVARCHAR, 30000, 2, true, 448, 30000, true},
        {"LONG VARCHAR 32673 from kind 2", SQL_LONGVARCHAR, 32673, 2, true, 456, 32673, true},
        {"LONG VARCHAR 30000 from kind 1", SQL_LONGVARCHAR, 30000, 1, true, 456, 30000, true},
        {"LONG VARGRAPHIC 16000 from kind 3", KVTCLI_LONGVARGRAPHIC, 16000, 3, true, 464, 16000, true},
        {"BINARY 254", SQL_BINARY, 254, 1, true, 452, 254, false},
        {"BINARY 255", SQL_BINARY, 255, 1, true, 448, 255, false},
        {"GRAPHIC(10)", KVTCLI_GRAPHIC, 10, 1, true, 468, 20, true},
        {"DECIMAL(31,2)", SQL_DECIMAL, 31, 1, true, 484, 31, false},
        {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 26, 1, true, 392, 26, true},
        {"long binary", SQL_LONGVARBINARY, 1000000, 1, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Described d{};
        ASSERT_EQ(describedAs(c.type, c.size, c.serverKind, &d), c.mapped);
        // An unmapped type has no description to compare.
        if (!c.mapped) continue;
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.connectionCodepage, c.codepage);
    }
}

class DrdaDescribeRemote : public DrdaFetchTest {
protected:
    void TearDown() override {
        passthru.reset();  // before its connection goes
        DrdaFetchTest::TearDown();
    }
    // Prepares and then describes, returning the first result that is not 0, so a failure does not
    // tell which step refused. The operation reaches info through the description, and the caller
    // reads described from it afterwards.
    int describe(const char* sql, Runtime_Data_Desc_List* list, sqlri_rpassthru* info) {
        description = {};
        description.statement = sql;
        description.passthru = info;
        int rc = 0;
        runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
        Remote_Passthru* made = nullptr;
        EXPECT_EQ(connection->create_remote_passthru(runtime.get(), &made), 0);
        passthru.reset(made);
        const int prepared = made->prepare_remote_passthru(list);
        if (prepared != 0) return prepared;
        return made->describe_passthru(list);
    }
    std::unique_ptr<Remote_Passthru, OperationDelete> passthru;
};

TEST_F(DrdaDescribeRemote, AnUpdateHasNoResultAndABlobIsABadType) {
    int rc = 0;
    Runtime_Data_Desc_List list(&rc);
    sqlri_rpassthru info{};
    ASSERT_EQ(describe("UPDATE TEXTS SET T = 'q' WHERE ID = 0", &list, &info), 0) << takeError().tokens;
    EXPECT_EQ(list.get_number_of_values(), 0);
    // No columns together with described set to 1 tells a statement without a result from one that
    // has not been described.
    EXPECT_EQ(info.described, 1);
    const bool pg = db.backend() != zqtest::Backend::SQLite;
    if (pg) {
        db.run({"CREATE TABLE NUMS (D DECIMAL(31,2))"});
        // Cleared so that described cannot carry over from the statement before.
        info = {};
        ASSERT_EQ(describe("SELECT D FROM NUMS", &list, &info), 0) << takeError().tokens;
        ASSERT_EQ(list.get_number_of_values(), 1);
        // 484 is what the type table gives for DECIMAL(31,2), reached here through a column
        // described by the server.
        EXPECT_EQ(list.get_ith_value(0)->kind, 484);
        EXPECT_EQ(list.get_ith_value(0)->precision, 31);
        EXPECT_EQ(list.get_ith_value(0)->scale, 2);
    }
    // A long binary column (SQLite's driver reports a BLOB as VARBINARY).
    db.run({pg ? "CREATE TABLE BLOBS (B BYTEA)" : "CREATE TABLE BLOBS (B LONGVARBINARY)"});
    info = {};
    // One column without a mapping makes the whole description fail.
    EXPECT_EQ(describe("SELECT B FROM BLOBS", &list, &info), -901);
    EXPECT_EQ(takeError().tokens, "Describe found bad type");
}

// A name of 128 characters comes back whole from SQLite; PostgreSQL's server
// keeps the first 63 of it, which come back whole.
TEST_F(DrdaDescribeRemote, AColumnNameOf128CharactersIsTakenWhole) {
    const std::string asked(128, 'N');
    const std::string name = db.backend() == zqtest::Backend::SQLite ? asked : asked.substr(0, 63);
    const std::string sql = "SELECT 1 AS \"" + asked + "\" FROM TEXTS";  // delimited: its case kept
    int rc = 0;
    Runtime_Data_Desc_List list(&rc);
    sqlri_rpassthru info{};
    ASSERT_EQ(describe(sql.c_str(), &list, &info), 0) << takeError().tokens;
    ASSERT_EQ(list.get_number_of_values(), 1);
    // Built from name_length, so the comparison does not rely on a terminator after the last
    // character.
    EXPECT_EQ(std::string(list.get_ith_value(0)->name, static_cast<size_t>(list.get_ith_value(0)->name_length)), name);
    EXPECT_EQ(info.described, 1);
}

class DrdaIudPrepare : public DrdaFetchTest {};

// The first update_row prepares the statement, and later ones reuse it with new bytes in the same
// input buffer, unless prepare_again is set. The expected counts are running totals: 1, 1, 1, and
// 2 after the step that asks.
TEST_F(DrdaIudPrepare, TwoExecutionsPrepareOnceUnlessTheFrameworkAsks) {
    ValueList in;
    sqlri_rcol& id = in.add(kInteger, 4);
    description = {};
    description.statement = "UPDATE TEXTS SET T = 'q' WHERE ID = :H0 ";
    description.input = in.get();
    int rc = 0;
    runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
    Remote_IUD* made = nullptr;
    ASSERT_EQ(connection->create_remote_iud(runtime.get(), &made), 0);
    // Local to the test body, so it is gone before TearDown deletes the connection it uses.
    std::unique_ptr<Remote_IUD, OperationDelete> iud(made);
    // Recording starts after the objects are made, so the counts cover the updates alone.
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    struct Step {
        int32_t id;
        bool again;
        int rc, rows;
        size_t prepares;
    };
    // ID 99 does not exist: the update reports the end of data with 0 rows, and the same object
    // still works in the next step.
    for (const Step s : {Step{1, false, 0, 1, 1}, Step{2, false, 0, 1, 1}, Step{99, false, kEndOfData, 0, 1},
                         Step{3, true, 0, 1, 2}}) {
        SCOPED_TRACE(s.id);
        std::memcpy(id.value.data, &s.id, 4);
        iud->prepare_again = s.again ? 1 : 0;
        // Starting at -1 shows that a count of 0 was written and not just left there.
        int32_t rows = -1;
        EXPECT_EQ(iud->update_row(&rows), s.rc) << takeError().tokens;
        EXPECT_EQ(rows, s.rows);
        EXPECT_EQ(recorded("SQLPrepare").size(), s.prepares);
    }
    // The named marker is sent as a question mark and the text around it is unchanged, its
    // trailing blank included.
    EXPECT_EQ(recorded("SQLPrepare").back(), "UPDATE TEXTS SET T = 'q' WHERE ID = ? ");
}

class DrdaLiteralRetry : public DrdaFetchTest {};

// A value marked literal 1 is written into the statement's text when it fits; otherwise it is
// bound through a marker and the mark becomes 2. That mark is not final: the next preparation
// tries the literal again, here with a value of 3 characters.
TEST_F(DrdaLiteralRetry, ARefusedLiteralIsBoundThenTriedAgainAtTheNextPreparation) {
    ValueList in, out;
    sqlri_rcol& text = in.add(kVarchar, 300, 300, 400);
    std::memset(text.value.data, 'q', 300);
    text.literal = 1;
    out.add(kInteger, 4);
    description = {};
    description.statement = "SELECT COUNT(*) FROM TEXTS WHERE T = :H0 ";
    description.input = in.get();
    description.output = out.get();
    // Asks for a new preparation when the query is reopened, which is what gives the shorter value
    // its second chance as a literal.
    sqlri_rqinfo again{SQLRI_QUERY_PREPARE_AGAIN};
    description.info = &again;
    int rc = 0;
    runtime.reset(new (&rc) Runtime_Operation(&rc, &description));
    Remote_Query* made = nullptr;
    ASSERT_EQ(connection->create_remote_query(runtime.get(), &made), 0);
    query.reset(static_cast<DRDA_Query*>(made));
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    ASSERT_EQ(query->fetch_row(), 0) << takeError().tokens;
    EXPECT_EQ(text.literal, 2) << "300 characters pass the limit of 254: bound at this preparation";
    EXPECT_EQ(recorded("SQLPrepare").back(), "SELECT COUNT(*) FROM TEXTS WHERE T = ? ");
    ASSERT_EQ(query->close_query(0), 0);
    // The first three bytes are overwritten, and the new length hides the 297 old ones behind
    // them.
    std::memcpy(text.value.data, "abc", 3);
    text.value.length = 3;
    ASSERT_EQ(query->reopen_query(1), 0) << takeError().tokens;
    ASSERT_EQ(query->fetch_row(), 0) << takeError().tokens;
    EXPECT_EQ(text.literal, 1) << "tried again, and now it fits";
    EXPECT_EQ(recorded("SQLPrepare").back(), "SELECT COUNT(*) FROM TEXTS WHERE T = 'abc' ");
    // The row of ID 2 is the one that holds abc.
    EXPECT_EQ(out.as<int32_t>(0), 1);
}

}  // namespace
}  // namespace drdatest
