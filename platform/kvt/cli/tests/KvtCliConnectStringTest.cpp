// Connect strings: the builder's quoting, the keywords that would load a
// library, and the statement recorder, which shows what a connection got.
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "clitesting.h"

namespace kvtclitest {
namespace {

// Checks connect strings from both ends: the builder's output is compared with exact texts, and
// SQLDriverConnect is given strings that it must refuse or take whole. The statement recorder is
// the witness. A test switches it on before the calls it wants to see, reads the kept records back
// through recorded(), and may take a record's text apart with keysOf().
std::vector<kvtcli_recorded_statement> recorded() {
    // The first call passes no buffer and is used only for the number of records. The second call
    // fills the vector, which then takes the size that call returns.
    std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
    records.resize(kvtcliRecordedStatements(records.data(), records.size()));
    return records;
}

// The keys of a recorded connect string (its values hold no ';').
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    // Each part must end in ';', the last one too, because the next part starts one past it. For
    // "DSN=a;UID=b;" the start moves from 0 to 6 to 12, which is the text's size, and the loop
    // ends.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find(';', at);
        keys.push_back(text.substr(at, text.find('=', at) - at));
        at = end + 1;
    }
    return keys;
}

class KvtCliConnectString : public CliTest {};

TEST_F(KvtCliConnectString, BuilderQuotesEveryValueAndDoublesClosingBraces) {
    struct Case { const char* dsn; const char* uid; const char* pwd; const char* built; };
    // In the second row the password's own '}' is doubled and the closing brace follows, which
    // gives three in a row; its ';' and '=' stay as they are inside the braces. A null value is
    // written like an empty one, as {}.
    const Case cases[] = {
        {"DB1", "me", "pw", "DSN={DB1};UID={me};PWD={pw};"},
        {"a}b", "", "x;DRIVER=y}", "DSN={a}}b};UID={};PWD={x;DRIVER=y}}};"},
        {nullptr, nullptr, nullptr, "DSN={};UID={};PWD={};"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(kvtcliBuildConnectString(c.dsn, c.uid, c.pwd, out, sizeof out), SQL_SUCCESS);
        EXPECT_STREQ(out, c.built);
    }
}

TEST_F(KvtCliConnectString, BuilderRefusesWhatDoesNotFitAndCutsNothing) {
    const std::string built = "DSN={DB1};UID={me};PWD={pw};";
    char out[64];
    // The filler makes each byte the builder writes visible, so the check past the end can tell an
    // untouched byte from a terminator.
    std::memset(out, 'x', sizeof out);
    // The text has 28 characters, so 29 bytes are just enough with the terminator. The second call
    // below gives 28 and must fail.
    EXPECT_EQ(kvtcliBuildConnectString("DB1", "me", "pw", out, built.size() + 1), SQL_SUCCESS);
    EXPECT_EQ(out, built);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(kvtcliBuildConnectString("DB1", "me", "pw", out, built.size()), SQL_ERROR);
    // A refusal leaves an empty string, so a caller that ignores the return code does not connect
    // with half a string.
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[built.size()], 'x') << "nothing written past the size given";
}

TEST_F(KvtCliConnectString, KeywordsThatLoadALibraryAndUnreadableStringsAreRefused) {
    CliDatabase db;
    // `named` is the keyword the message must mention, in capitals however the string spells it
    // ("driver", "SaveFile"). It is null where the string cannot be read and there is no keyword
    // to blame.
    struct Case { std::string text; const char* named; };
    const std::vector<Case> cases = {
        {"DRIVER={/tmp/x.so};DSN=" + db.dataSource(), "DRIVER"},
        {"DSN=" + db.dataSource() + ";driver=x", "DRIVER"},
        {"FILEDSN=/tmp/x.dsn", "FILEDSN"},
        {"DSN=" + db.dataSource() + ";SaveFile=/tmp/x.dsn", "SAVEFILE"},
        {"DSN={" + db.dataSource(), nullptr},       // a brace left open
        {"DSN=" + db.dataSource() + ";stray", nullptr},  // a part without '='
        {"DSN={" + db.dataSource() + "}x", nullptr},     // text after the brace
    };
    kvtcliRecordStatements(1);
    for (const Case& c : cases) {
        // A new handle for each case keeps one refusal's diagnostics from answering for the next.
        Connection connection;
        EXPECT_EQ(SQLDriverConnect(connection.dbc(), nullptr, sqlChars(c.text), SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT),
                  SQL_ERROR)
            << c.text;
        const Record record = diagnostic(SQL_HANDLE_DBC, connection.dbc());
        EXPECT_EQ(record.sqlstate, "08001") << c.text;
        EXPECT_LT(record.native, 0) << c.text;
        if (c.named) {
            EXPECT_NE(record.message.find(c.named), std::string::npos) << record.message;
        }
    }
    // Recording was on for the whole loop, so a single string passed on by mistake would show
    // here.
    EXPECT_TRUE(recorded().empty()) << "a refused string goes nowhere";
}

TEST_F(KvtCliConnectString, APasswordWithAKeywordInItConnectsWholeAndAddsNoAttribute) {
    CliDatabase db;
    // Without quoting, this would read as the password "a" followed by a DRIVER attribute.
    const std::string password = "a;DRIVER=x";
    std::string user = db.user();
    // On PostgreSQL a role with exactly this password is created, so that the server judges
    // whether the password arrived whole. Elsewhere the database's own user is kept.
    if (db.backend() == zqtest::Backend::PostgreSQL) {
        static std::atomic<int> roles{0};
        // Roles belong to the whole server, not to one database, so the process id and a counter
        // keep the names of parallel and repeated runs apart.
        user = "kvtcli_role_" + std::to_string(getpid()) + "_" + std::to_string(++roles);
        db.run({"CREATE ROLE " + user + " LOGIN PASSWORD 'a;DRIVER=x'"});
    }
    char text[256];
    ASSERT_EQ(kvtcliBuildConnectString(db.dataSource().c_str(), user.c_str(), password.c_str(), text, sizeof text),
              SQL_SUCCESS);
    // Switched on right before the connect, so the one record expected below is that connect's.
    kvtcliRecordStatements(1);
    {
        Connection connection;
        ASSERT_EQ(SQLDriverConnect(connection.dbc(), nullptr, sqlChars(text), SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT),
                  SQL_SUCCESS)
            << diagnostic(SQL_HANDLE_DBC, connection.dbc()).message;
        const std::vector<kvtcli_recorded_statement> records = recorded();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].connection, connection.dbc());
        EXPECT_STREQ(records[0].call, "SQLDriverConnect");
        const std::string shown = records[0].text;
        // The list must match exactly, so an attribute that slipped out of the password would show
        // as a fourth key. Splitting at ';' works here because the password's own ';' is already
        // masked.
        EXPECT_EQ(keysOf(shown), (std::vector<std::string>{"DSN", "UID", "PWD"})) << shown;
        // The mask has one star for each of the password's ten characters.
        EXPECT_NE(shown.find("PWD=" + std::string(password.size(), '*') + ";"), std::string::npos) << shown;
        if (db.backend() == zqtest::Backend::PostgreSQL) {
            // The session's own answer shows that the connect used the new role.
            EXPECT_EQ(connection.single("SELECT current_user"), user);
        }
    }
    if (db.backend() == zqtest::Backend::PostgreSQL) {
        // The password as a plain attribute would be cut at its ';'.
        Connection cut;
        EXPECT_EQ(SQLDriverConnect(cut.dbc(), nullptr, sqlChars("DSN=" + db.dataSource() + ";UID=" + user + ";PWD=a;"),
                                   SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
                  SQL_ERROR);
        db.run({"DROP ROLE " + user});
    }
}

class KvtCliRecorder : public CliTest {};

TEST_F(KvtCliRecorder, KeepsStatementTextsAndConnectsWithTheirConnectionOnlyWhileOn) {
    CliDatabase db;
    Connection connection;
    ASSERT_EQ(connection.connect(db), SQL_SUCCESS);
    EXPECT_EQ(connection.exec("SELECT 1"), SQL_SUCCESS);
    // The connect and the query above both ran before recording was switched on, and neither may
    // appear.
    EXPECT_TRUE(recorded().empty()) << "off by default";

    kvtcliRecordStatements(1);
    Connection second;
    ASSERT_EQ(second.connect(db), SQL_SUCCESS);
    SQLHSTMT stmt = second.statement();
    EXPECT_EQ(SQLPrepare(stmt, sqlChars("SELECT 2"), SQL_NTS), SQL_SUCCESS);
    // The length 8 covers just "SELECT 3". The record must hold the text by its given length and
    // not up to the terminator.
    EXPECT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 3 AND MORE"), 8), SQL_SUCCESS);
    kvtcliRecordStatements(0);
    // Switching off stops new records but keeps the old ones, so this statement must be missing
    // from the three read below.
    EXPECT_EQ(connection.exec("SELECT 4"), SQL_SUCCESS);

    const std::vector<kvtcli_recorded_statement> records = recorded();
    ASSERT_EQ(records.size(), 3u);
    const std::string stars(db.password().size(), '*');
    EXPECT_STREQ(records[0].call, "SQLConnect");
    // SQLConnect takes three separate values. The recorder shows them in the builder's quoted
    // form, with the password starred.
    EXPECT_EQ(std::string(records[0].text),
              "DSN={" + db.dataSource() + "};UID={" + db.user() + "};PWD={" + stars + "};");
    EXPECT_STREQ(records[1].call, "SQLPrepare");
    EXPECT_STREQ(records[1].text, "SELECT 2");
    EXPECT_STREQ(records[2].call, "SQLExecDirect");
    EXPECT_STREQ(records[2].text, "SELECT 3");
    for (const kvtcli_recorded_statement& r : records) EXPECT_EQ(r.connection, second.dbc());

    // Only the reset empties the records; reading them with recorded() leaves them in place.
    kvtcliResetRecordedStatements();
    EXPECT_TRUE(recorded().empty());
}

}  // namespace
}  // namespace kvtclitest
