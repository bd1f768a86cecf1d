// Diagnostics: native codes normalised to the engine's SQL codes through
// every diagnostics call, SQLError's one pass, the sqlca, messages cut on a
// character boundary; and the information call's product identifier.
#include <cstring>

#include "clitesting.h"

namespace kvtclitest {
namespace {

// Whether text ends on a character boundary (no lead byte without its
// continuation bytes).
bool wholeCharacters(const std::string& text) {
    // The loop walks back over continuation bytes (10xxxxxx) and counts them until it meets the
    // byte that began the last character.
    size_t i = text.size();
    size_t continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i, ++continuation;
    // Nothing is left in front: an empty text is whole, one made only of continuation bytes is
    // not.
    if (i == 0) return continuation == 0;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    // The lead byte tells how many bytes must follow it. A text ending in C3 A9 expects one and
    // has one; cut after C3, it expects one and has none, and is not whole. An ASCII byte expects
    // none.
    const size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return continuation == expected;
}

// Takes the field by its size, because the state fills it and is not read as a terminated string.
std::string sqlstateOf(const sqlca& ca) { return std::string(ca.sqlstate, sizeof ca.sqlstate); }

class KvtCliDiagnostics : public CliTest {
protected:
    // Declared before the connection, so it is destroyed after it and the database outlives its
    // user.
    CliDatabase db_;
    Connection connection_;

    void SetUp() override { ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS); }
};

TEST_F(KvtCliDiagnostics, AMissingTableIs204InEveryDiagnosticsCall) {
    SQLHSTMT stmt = connection_.statement();
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT * FROM no_such_table"), SQL_NTS), SQL_ERROR);
    const Record first = diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(first.native, -204) << first.message;
    // Only the native code is the same on both back ends; the state is passed on as each driver
    // gives it.
    EXPECT_EQ(first.sqlstate, db_.backend() == zqtest::Backend::SQLite ? "HY000" : "42P01") << "the driver's state";
    SQLINTEGER native = 0;
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_NATIVE, &native, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(native, -204);

    sqlca ca;
    // The filler makes a field that the call leaves unset show up as a wrong value, where zeros
    // could pass for a result.
    std::memset(&ca, 0x55, sizeof ca);
    ASSERT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), stmt, &ca), SQL_SUCCESS);
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlcabc, 136);
    EXPECT_EQ(ca.sqlcode, -204);
    EXPECT_EQ(sqlstateOf(ca), first.sqlstate);
    // Checked before the length is used, since it decides how many bytes are read from the 70-byte
    // field. It is an ASSERT because going on would read past it.
    ASSERT_LE(ca.sqlerrml, 70);
    EXPECT_EQ(std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)), "no_such_table")
        << "the undefined object's name is the token";

    // SQLError hands out each record once, then SQL_NO_DATA, and again.
    int handedOut = 0;
    // The calls above must not have used a record up: the first one SQLError gives is still the
    // -204, with the same message SQLGetDiagRec gave.
    for (;;) {
        SQLCHAR state[6];
        SQLCHAR message[1025];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLError(connection_.env(), connection_.dbc(), stmt, state, &native, message,
                                      sizeof message, &length);
        if (rc == SQL_NO_DATA) break;
        ASSERT_EQ(rc, SQL_SUCCESS);
        if (++handedOut == 1) {
            EXPECT_EQ(native, -204);
            EXPECT_EQ(reinterpret_cast<const char*>(message), first.message);
        }
        // Stops the test if SQLError hands out the same record again and again.
        ASSERT_LT(handedOut, 100) << "SQLError never ends";
    }
    EXPECT_GE(handedOut, 1);
    // Asks SQLGetDiagRec for the record after the last one counted. An empty state means that
    // SQLError left none out.
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, static_cast<SQLSMALLINT>(handedOut + 1)).sqlstate, "")
        << "as many as SQLGetDiagRec has";
    EXPECT_EQ(SQLError(connection_.env(), connection_.dbc(), stmt, nullptr, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
}

TEST_F(KvtCliDiagnostics, TheSqlcaDescribesTheLastCallOfTheMostSpecificHandle) {
    SQLHSTMT stmt = connection_.statement();
    // The condition matches no row, yet the call itself succeeds. Code 0 therefore belongs to the
    // execution, and 100 appears only after the fetch has found nothing.
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 1 WHERE 1 = 0"), SQL_NTS), SQL_SUCCESS);
    sqlca ca;
    ASSERT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), stmt, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(sqlstateOf(ca), "00000");
    ASSERT_EQ(SQLFetch(stmt), SQL_NO_DATA);
    ASSERT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), stmt, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, 100);
    EXPECT_EQ(sqlstateOf(ca), "02000");

    // A warning: a code that is not positive becomes 0, with the warning flag.
    char id[4];
    // Four bytes cannot hold the eight-character identifier, so the call succeeds with the
    // truncation warning 01004.
    ASSERT_EQ(SQLGetInfo(connection_.dbc(), KVTCLI_INFO_PRODUCT_ID, id, sizeof id, nullptr), SQL_SUCCESS_WITH_INFO);
    // With no statement given, the connection is the most specific handle and its warning is the
    // one described.
    ASSERT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), nullptr, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ca.sqlwarn[0], 'W');
    EXPECT_EQ(sqlstateOf(ca), "01004");

    // The address of the sqlca was never a statement handle. It must be refused, although the
    // environment and connection beside it are good, and not passed over in favour of the
    // connection.
    EXPECT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), reinterpret_cast<SQLHSTMT>(&ca), &ca),
              SQL_INVALID_HANDLE);
}

TEST_F(KvtCliDiagnostics, AFailedConnectReachesTheConnectionStepOnce) {
    Connection failed;
    // No server is named and no local data source is set, so this fails before any database is
    // needed.
    ASSERT_EQ(SQLConnect(failed.dbc(), nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS), SQL_ERROR);
    sqlca ca;
    ASSERT_EQ(kvtcliGetSqlca(failed.env(), failed.dbc(), nullptr, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, KVTCLI_NO_LOCAL_DATA_SOURCE);
    EXPECT_EQ(sqlstateOf(ca), "08001");
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[1025];
    SQLSMALLINT length = 0;
    // The sqlca was filled first and the record is still there, so reading the one does not use up
    // the other.
    EXPECT_EQ(SQLError(failed.env(), failed.dbc(), nullptr, state, &native, message, sizeof message, &length),
              SQL_SUCCESS);
    EXPECT_EQ(native, KVTCLI_NO_LOCAL_DATA_SOURCE);
    EXPECT_EQ(SQLError(failed.env(), failed.dbc(), nullptr, state, &native, message, sizeof message, &length),
              SQL_NO_DATA);
    // At the end SQLError also resets the state, so a caller that looks only at the state does not
    // see the old 08001 again.
    EXPECT_STREQ(reinterpret_cast<const char*>(state), "00000");
}

TEST_F(KvtCliDiagnostics, MessagesAreCutOnACharacterBoundaryAndTheirLengthsGivenWhole) {
    SQLHSTMT stmt = connection_.statement();
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT * FROM tabl\xC3\xA9_missing"), SQL_NTS), SQL_ERROR);
    const std::string whole = diagnostic(SQL_HANDLE_STMT, stmt).message;
    const size_t accent = whole.find("\xC3\xA9");
    ASSERT_NE(accent, std::string::npos) << whole;
    // Room for the bytes before the accent and one of its two.
    SQLCHAR message[256];
    std::memset(message, 'x', sizeof message);
    // One byte for half the accent and one for the terminator. With the accent at offset 30 the
    // size is 32: 31 bytes of text would fit, but the cut falls back to 30 so that no half
    // character is left.
    const auto size = static_cast<SQLSMALLINT>(accent + 2);
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, nullptr, nullptr, message, size, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(reinterpret_cast<const char*>(message), whole.substr(0, accent));
    EXPECT_EQ(message[size], 'x') << "nothing past the buffer";
    // The length is that of the uncut message, from which a caller can size a second buffer.
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(whole.size()));
    // SQLError has a pass of its own, so it still gives the first record here and must cut it in
    // the same place.
    EXPECT_EQ(SQLError(connection_.env(), connection_.dbc(), stmt, nullptr, nullptr, message, size, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(reinterpret_cast<const char*>(message), whole.substr(0, accent));

    // The sqlca's 70 bytes: one of two names puts an accent across the cut.
    bool straddled = false;
    // Each accent has two bytes. After "t", 34 of them end at byte 69 and the next would need
    // bytes 70 and 71, so the token stops at 69. After "tx" the same 34 end exactly at 70 and
    // nothing is split.
    for (const std::string pad : {"", "x"}) {
        std::string name = "t" + pad;
        for (int i = 0; i < 40; ++i) name += "\xC3\xA9";
        ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT * FROM " + name), SQL_NTS), SQL_ERROR);
        sqlca ca;
        ASSERT_EQ(kvtcliGetSqlca(connection_.env(), connection_.dbc(), stmt, &ca), SQL_SUCCESS);
        const std::string text(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml));
        EXPECT_TRUE(wholeCharacters(text)) << text;
        // Compares only as many bytes as were kept, so it holds for the sqlca's cut as well as for
        // a name the server had already shortened.
        EXPECT_EQ(name.substr(0, text.size()), text) << "the table's name is the token";
        straddled |= ca.sqlerrml == 69;
    }
    // PostgreSQL cuts a name to 63 bytes itself, inside the sqlca's 70.
    if (db_.backend() == zqtest::Backend::SQLite) {
        // Without this the loop could pass with no name ever cut inside a character.
        EXPECT_TRUE(straddled);
    }
}

class KvtCliInformation : public CliTest {};

TEST_F(KvtCliInformation, TheProductIdentifierIsTheDataSourcesOrTheDefault) {
    // The database's own data source carries the entry; `plain` leads to the same database without
    // it, so only the data source can make the difference.
    CliDatabase db(zqtest::DataSourceEntries{{"KvtProductId", "XYZ01020"}});
    const std::string plain = db.addDataSource({});
    struct Case { std::string dataSource; const char* id; };
    for (const Case& c : {Case{db.dataSource(), "XYZ01020"}, Case{plain, KVTCLI_DEFAULT_PRODUCT_ID}}) {
        Connection connection;
        ASSERT_EQ(connection.connect(db, c.dataSource), SQL_SUCCESS);
        // Eight characters and the terminator fill this exactly.
        char id[9];
        std::memset(id, 'x', sizeof id);
        EXPECT_EQ(SQLGetInfo(connection.dbc(), KVTCLI_INFO_PRODUCT_ID, id, sizeof id, nullptr), SQL_SUCCESS);
        EXPECT_STREQ(id, c.id);
        // One byte larger than the size passed, so the last one shows whether the call writes too
        // far. The four given hold three characters and the terminator.
        char small[5];
        std::memset(small, 'x', sizeof small);
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQLGetInfo(connection.dbc(), KVTCLI_INFO_PRODUCT_ID, small, 4, &length), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(std::string(small, 4), std::string(c.id, 3) + '\0');
        EXPECT_EQ(small[4], 'x');
        // Again the whole length, not the three characters that were copied.
        EXPECT_EQ(length, 8);
        EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection.dbc()).sqlstate, "01004");
        // Every other type is the driver's.
        char dbms[64] = {};
        EXPECT_EQ(SQLGetInfo(connection.dbc(), SQL_DBMS_NAME, dbms, sizeof dbms, nullptr), SQL_SUCCESS);
        EXPECT_STREQ(dbms, db.backend() == zqtest::Backend::SQLite ? "SQLite" : "PostgreSQL");
    }
}

}  // namespace
}  // namespace kvtclitest
