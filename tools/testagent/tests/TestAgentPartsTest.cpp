// The test agent's parts that need no process: its codes and their texts,
// its start arguments, its script, its masking, its connect strings and
// its split of an insert into the head and the row that many-row inserts repeat.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "agentconnection.h"
#include "agentoptions.h"
#include "agentscript.h"
#include "agentsecrets.h"
#include "insertgroups.h"
#include "codecatalogue.h"
#include "testagentcodes.h"

namespace {

// Calls the agent's parts directly and compares what they return with expected values. Arguments,
// script lines, messages, connect requests and SQL go in, and parsed fields, rewritten text or a
// refusal come out. The script tests share a fixture that puts each text into a scratch file,
// since a script is loaded by its path. Refused input is listed beside accepted input, so a change
// to a parser has to keep its refusals too.
TEST(TestAgentCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(testAgentCodes()), testing::IsEmpty());
}

TEST(TestAgentCodes, LieInTheRangeTheServerReportsUnderTheirOwnNumber) {
    // Both ends belong to the range: 15599 passes and 15600 fails. The name is printed because the
    // loop runs over the whole catalogue.
    for (const CodeInfo& c : testAgentCodes()) EXPECT_TRUE(c.number >= 15000 && c.number <= 15599) << c.name;
    // The two catalogues are checked together, so a new agent code needs a number that the
    // runtime's codes do not use either.
    EXPECT_THAT(zqtest::sharedNumbers({testAgentCodes(), runtimeCodes()}), testing::IsEmpty());
}

TEST(TestAgentOptions, TakesTheServersStartArgumentsAndKeepsTheRest) {
    AgentOptions o;
    std::string error;
    // A value follows its letter without a space, so -K1234 gives port 1234. The arguments -D0 and
    // -Xyz are no failure: they are kept whole and in their order.
    ASSERT_TRUE(parseAgentOptions({"-K1234", "-H10.0.0.7", "-T1", "-P0", "-W2", "-D0", "-Xyz"}, o, error)) << error;
    EXPECT_EQ(o.kernelPort, 1234u);
    EXPECT_EQ(o.kernelHost, "10.0.0.7");
    EXPECT_EQ(o.stepType, 1);
    EXPECT_EQ(o.dataNotPresent, 0);
    EXPECT_EQ(o.sqlWarning, 2);
    EXPECT_THAT(o.others, testing::ElementsAre("-D0", "-Xyz"));
}

TEST(TestAgentOptions, RefusesWhatItCannotServeBy) {
    // In the last two rows port and host are good, so the refusal comes from -Tz, whose value is
    // no number, or from the word without a dash.
    const std::vector<std::vector<std::string>> refused = {
        {"-H127.0.0.1"},               // no port
        {"-K1234"},                    // no host
        {"-K0", "-H127.0.0.1"},        // no port either
        {"-K70000", "-H127.0.0.1"},    // beyond the ports
        {"-Kx", "-H127.0.0.1"},
        {"-K1", "-H127.0.0.1", "-Tz"},
        {"-K1", "-H127.0.0.1", "loose"},
    };
    for (const auto& arguments : refused) {
        // Options and error text start fresh for each row, so a text found afterwards comes from
        // this refusal and not from the row before.
        AgentOptions o;
        std::string error;
        EXPECT_FALSE(parseAgentOptions(arguments, o, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

class TestAgentScriptTest : public testing::Test {
protected:
    bool load(const std::string& text, AgentScript& script, std::string& error) {
        const std::string path = (folder.path() / "script").string();
        // The stream is a temporary that ends with this statement. That flushes and closes the
        // file before the script reads it, and opening it again truncates what an earlier load
        // wrote.
        std::ofstream(path) << text;
        return script.load(path, error);
    }
    zqtest::ScratchFolder folder{"zqagentscript"};
};

TEST_F(TestAgentScriptTest, LinesForOneCodeAddUp) {
    AgentScript script;
    std::string error;
    // Code 15 gets its row delay and its warning from two lines, and code 28 is built from three.
    // A later line must therefore add to the entry and not replace it. Text after # is dropped,
    // also behind a command.
    ASSERT_TRUE(load("# faults\n"
                     "15 rowdelay 20\n15 warning   # and a warning\n"
                     "9 error 15003 one two\n"
                     "25 reply rows=3 bytes=12 status=done\n"
                     "28 delay 100\n28 first 14\n28 asrequest\n13 never\n14 exit\n"
                     "notice delay 50\nnotice crash\nspawn asrequest\nspawn delay 10\n",
                     script, error))
        << error;
    const CodeScript* fetch = script.forCode(15);
    // A code without lines yields a null pointer, as the check of code 2 below shows, so the
    // pointer is tested before it is read.
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->rowDelayMs, 20u);
    EXPECT_TRUE(fetch->warning);
    EXPECT_EQ(script.forCode(9)->error, 15003);
    EXPECT_THAT(script.forCode(9)->tokens, testing::ElementsAre(ZQSTRING("one"), ZQSTRING("two")));
    const CodeScript* system = script.forCode(25);
    EXPECT_TRUE(system->canned);
    EXPECT_EQ(system->rows, 3);
    EXPECT_EQ(system->bytes, 12);
    EXPECT_EQ(system->status, ZQSTRING("done"));
    EXPECT_EQ(script.forCode(28)->delayMs, 100u);
    EXPECT_EQ(script.forCode(28)->firstOther, 14);
    EXPECT_TRUE(script.forCode(28)->asRequest);
    EXPECT_TRUE(script.forCode(13)->never);
    EXPECT_TRUE(script.forCode(14)->exitFirst);
    EXPECT_EQ(script.forCode(2), nullptr);
    EXPECT_EQ(script.notice().delayMs, 50u);
    EXPECT_TRUE(script.notice().crash);
    EXPECT_TRUE(script.spawn().asRequest);
    EXPECT_EQ(script.spawn().delayMs, 10u);
}

TEST_F(TestAgentScriptTest, ALineItDoesNotUnderstandIsRefusedWithItsNumber) {
    // The refusals cover an unknown word, codes 50 and -1, an error number that is zero or no
    // number, a missing value, a word too many, and words that notice, spawn or reply do not take.
    for (const char* line : {"15 explode", "50 warning", "-1 never", "9 error 0", "9 error x", "15 delay",
                             "15 never now", "notice later", "spawn error", "25 reply rows=x", "25 reply colour=red"}) {
        AgentScript script;
        std::string error;
        EXPECT_FALSE(load(std::string("# ok\n") + line + "\n", script, error)) << line;
        EXPECT_THAT(error, testing::HasSubstr(":2:")) << line;
    }
}

TEST(TestAgentSecrets, PasswordsAreMaskedWhereverTheyStand) {
    ZQAgentMessage m;
    m.SourceDBPassword = u"s3cret-src";
    m.TargetDBPassword = u"Tgt-Pw9";
    const auto secrets = messageSecrets(m);
    // Two of the three passwords are known from the message. The third, "other", is in no message
    // field and has to be found by the PWD= in front of it.
    const ZQSTRING text = scrubbed(u"login s3cret-src failed; DSN=x;PWD=other;UID=u and Tgt-Pw9", secrets);
    EXPECT_EQ(text.find(u"s3cret-src"), ZQSTRING::npos) << text.toAscii();
    EXPECT_EQ(text.find(u"Tgt-Pw9"), ZQSTRING::npos);
    EXPECT_EQ(text.find(u"other"), ZQSTRING::npos);
    EXPECT_NE(text.find(u"UID=u"), ZQSTRING::npos);
    // A mask is as long as what it hides: the ten characters of s3cret-src stay ten places, and
    // the text keeps its size.
    EXPECT_EQ(text.size(), ZQSTRING(u"login s3cret-src failed; DSN=x;PWD=other;UID=u and Tgt-Pw9").size());
}

TEST(TestAgentConnectString, RequestsLogOnIsAddedUnlessTheStringHasOne) {
    struct Case {
        ConnectRequest request;
        const char16_t* full;
        const char16_t* dataSource;
    };
    // The password p;w needs braces because a semicolon would end the value. In u} the closing
    // brace is doubled inside the braces, which gives {u}}}. A string with its own log-on keeps it
    // and ignores the request's user, password and database. An empty user or password adds no
    // keyword, and a semicolon at the end is not doubled.
    const Case cases[] = {
        {{.connectString = u"", .database = u"SRC", .userId = u"u", .password = u"p;w"}, u"DSN=SRC;UID=u;PWD={p;w}", u"SRC"},
        {{.connectString = u"DSN=S1;UID=a;PWD=b", .database = u"X", .userId = u"u", .password = u"p"},
         u"DSN=S1;UID=a;PWD=b", u"S1"},
        {{.connectString = u"DSN=S2", .database = u"", .userId = u"", .password = u""}, u"DSN=S2", u"S2"},
        {{.connectString = u"DSN=S3;", .database = u"", .userId = u"u}", .password = u""}, u"DSN=S3;UID={u}}}", u"S3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fullConnectString(c.request), ZQSTRING(c.full)) << ZQSTRING(c.full).toAscii();
        EXPECT_EQ(dataSourceOf(c.request), ZQSTRING(c.dataSource));
    }
}

// The schemas of a data source: its ZQSchemaFiles entry's, then the files
// of an engine store's schema folder whose names are upper-case schemas.
TEST(TestAgentConnectString, SchemaFilesComeFromTheEntryAndTheStoresSchemaFolder) {
    zqtest::ScratchFolder folder("agentschemas");
    // Just SAMPLTBC.db and A_1.db count as schemas. The others have lower-case letters in the
    // name, another extension, or no name before the extension.
    for (const char* file : {"SAMPLTBC.db", "A_1.db", "main.db", "lower.db", "NOTES.txt", "Mixed.db", ".db"})
        std::ofstream(folder.path() / file).put('\n');
    zqtest::odbcFolder();
    zqtest::addDataSource("AGENTSTORE", {{"Driver", zqtest::kSqliteDriver},
                                         {"ZQSchemaFiles", "src=/data/src.db"},
                                         {"KvtSchemaFolder", folder.path().string()}});
    zqtest::addDataSource("AGENTPLAIN", {{"Driver", zqtest::kSqliteDriver}});
    const std::string dir = folder.path().string();
    std::vector<std::string> found;
    for (const auto& [schema, file] : schemaFiles(u"AGENTSTORE")) found.push_back(schema.toAscii() + "=" + file.toAscii());
    // The order is fixed: the entry's own schema comes first, then the folder's by name, so A_1
    // precedes SAMPLTBC although its file was written later.
    EXPECT_THAT(found, testing::ElementsAre("src=/data/src.db", "A_1=" + dir + "/A_1.db",
                                            "SAMPLTBC=" + dir + "/SAMPLTBC.db"));
    EXPECT_TRUE(schemaFiles(u"AGENTPLAIN").empty());
}

struct SplitCase {
    const char* insert;
    const char* head;  // nullptr: not split
    const char* row;
    std::size_t markers;
};

TEST(TestAgentInsertGroups, OneValuesRowAtTheEndIsRepeatedAnythingElseIsLeft) {
    // Only markers outside quotes count. In the second case the quoted text holds a bracket and a
    // question mark that are skipped, while the one inside f(?, 2) counts, which makes two. A
    // quoted "VALUES" and the name MYVALUES are not the keyword. Two rows, no marker, text after
    // the row, or an open quote or bracket leave the insert unsplit.
    const SplitCase cases[] = {
        {"INSERT INTO s.t (A, B, EDNO) VALUES (?, ?, 7)", "INSERT INTO s.t (A, B, EDNO) VALUES", "(?, ?, 7)", 2},
        {"insert into t values(?,'a)?''', \"x(\", f(?, 2));  ", "insert into t values",
         "(?,'a)?''', \"x(\", f(?, 2))", 2},
        {"INSERT INTO \"VALUES\" (\"values\") VALUES (?)", "INSERT INTO \"VALUES\" (\"values\") VALUES", "(?)", 1},
        {"INSERT INTO t (A) SELECT ? FROM u", nullptr, nullptr, 0},
        {"INSERT INTO t (A) VALUES (?), (?)", nullptr, nullptr, 0},
        {"INSERT INTO t (A) VALUES (7)", nullptr, nullptr, 0},
        {"INSERT INTO t (A) VALUES (?) RETURNING A", nullptr, nullptr, 0},
        {"INSERT INTO t (A) VALUES ('?)", nullptr, nullptr, 0},
        {"INSERT INTO t (A) VALUES (?", nullptr, nullptr, 0},
        {"INSERT INTO t (MYVALUES) SELECT 1", nullptr, nullptr, 0},
    };
    for (const SplitCase& c : cases) {
        const auto parts = splitInsert(c.insert);
        ASSERT_EQ(parts.has_value(), c.head != nullptr) << c.insert;
        // An unsplit insert has no parts to compare, so the row and marker count in its case are
        // not read.
        if (!parts) continue;
        EXPECT_EQ(parts->head, c.head) << c.insert;
        EXPECT_EQ(parts->row, c.row) << c.insert;
        EXPECT_EQ(parts->markers, c.markers) << c.insert;
    }
    // The head is written once and the row three times with commas between. The semicolon at the
    // end belongs to neither part.
    EXPECT_EQ(splitInsert("INSERT INTO t VALUES (?, 1);")->statement(3), "INSERT INTO t VALUES (?, 1), (?, 1), (?, 1)");
}

}  // namespace
