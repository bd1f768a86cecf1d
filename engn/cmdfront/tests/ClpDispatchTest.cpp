// Dispatch through whole invocations in result mode: the handler table,
// CATALOG APPCLU NODE's refusal, parse errors that let the next statement
// run, -1390 that ends the invocation, the echo of option v and the
// statement log, with the front end's grammar and the tests' clause grammar.
#include "ClpClauseGrammar.h"
#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "clpparser.h"
#include "kvtfault.h"
#include "sqlomsg.h"

namespace {

// Runs whole invocations through clp_api. Each run leaves its outcome in m_result, the shared
// screen text, the command id and the exit flags, and the tests read these afterwards.
class ClpDispatch : public clptest::ClpTest {
protected:
    void SetUp() override {
        clptest::ClpTest::SetUp();
        // The connect step is replaced by one that returns 0, its success value, so dispatch goes
        // on without a real back end. The base SetUp runs first.
        clpSetBackEndConnectForTests([] { return 0; });
    }
    // clp_api with a result over the words, with the clause grammar when asked.
    int run(std::vector<std::string> words, bool clauses = true) {
        // Set on each run, so the choice made for an earlier run does not last. nullptr selects
        // the front end's own grammar.
        clpSetGrammarForTests(clauses ? clpt_install : nullptr);
        // The pointers lead into `words`, the function's own copy, which must neither grow nor go
        // away before clp_api returns.
        std::vector<char*> argv{const_cast<char*>("clp")};
        for (std::string& w : words) argv.push_back(w.data());
        return clp_api(static_cast<int>(argv.size()), argv.data(), &m_result, 0, 0);
    }
    // The statements of `script` from an option f file.
    int runScript(const std::string& script, std::vector<std::string> options = {}) {
        // The options come before -f and its file. The run uses the clause grammar, since
        // `clauses` keeps its default.
        options.push_back("-f");
        options.push_back(m_files.write("script.clp", script));
        return run(options);
    }
    // Gives the fixed start of a message, for searching on the screen or in the log. The text is
    // cut at the first % or line end, because what follows a % depends on the tokens of the real
    // error: "ab %1 cd" would give "ab ".
    static std::string message(const char* catalogue, int32_t number) {
        sqlca ca;
        clp_init_sqlca(&ca);
        ca.sqlcode = number;
        char text[4096];
        sqlaintp_api(text, sizeof text, 79, catalogue, &ca);
        std::string out = text;
        return out.substr(0, out.find_first_of("%\n"));
    }
    // The screen text grows from run to run, so a test that looks for a message to be absent
    // clears it first.
    static bool shows(const std::string& text) { return clptest::screen().find(text) != std::string::npos; }

    // Faults are reset here as well as in the test that sets them, so that a test that stops early
    // leaves none armed for the next.
    void TearDown() override {
        kvtFaultReset();
        clptest::ClpTest::TearDown();
    }

    // Holds the result of the last statement that ran, so after a script it says nothing about the
    // earlier ones.
    sqlca m_result{};
    const zqtest::KvtTestInstall m_install{1, {}, {}};
    const zqtest::ScratchFolder m_files{"clpdispatch"};
};

// The statement parses under its own id; dispatch then replaces the id with the refusal's. The
// return value stays 0: the failure shows only in the sqlcode, the message and the error bit.
TEST_F(ClpDispatch, CatalogAppcluNodeRunsTheRefusalOfId132) {
    EXPECT_EQ(run({"CATALOG", "APPCLU", "NODE"}), 0);
    EXPECT_EQ(m_result.sqlcode, -1297);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_NOT_SUPPORTED);
    EXPECT_TRUE(shows(message(kSqlCatalogue, -1297))) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
}

TEST_F(ClpDispatch, AParseErrorIsReportedAndTheNextStatementRuns) {
    const std::string log = m_files.file("log.txt");
    EXPECT_EQ(runScript("CATALOG APPCLU XYZ\nCATALOG APPCLU NODE\n", {"-l", log}), 0);
    const std::string screen = clptest::screen();
    // Positions are kept, not just presence, because the reports must appear in the order of the
    // statements.
    const size_t error = screen.find(message(kSqlCatalogue, -104)), refused = screen.find(message(kSqlCatalogue, -1297));
    ASSERT_NE(error, std::string::npos) << screen;
    ASSERT_NE(refused, std::string::npos) << screen;
    EXPECT_LT(error, refused);
    EXPECT_EQ(m_result.sqlcode, -1297);
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
    // The log holds each statement before its result.
    const std::string written = m_files.read("log.txt");
    const size_t first = written.find("CATALOG APPCLU XYZ"), firstResult = written.find(message(kSqlCatalogue, -104));
    EXPECT_NE(first, std::string::npos) << written;
    EXPECT_LT(first, firstResult) << written;
    EXPECT_LT(firstResult, written.find("CATALOG APPCLU NODE")) << written;
}

// ERROR makes the first statement fail with the given code. The second would leave -1297, so the
// absence of that message, with a return value of 1, proves that the script stopped.
TEST_F(ClpDispatch, NoInstanceEndsTheInvocationWithBit8) {
    for (const char* code : {"-1390", "-1393"}) {
        clptest::screen().clear();
        EXPECT_EQ(runScript(std::string("COMMAND 1 ERROR ") + code + "\nCATALOG APPCLU NODE\n"), 1) << code;
        EXPECT_EQ(m_result.sqlcode, std::stoi(code));
        EXPECT_FALSE(shows(message(kSqlCatalogue, -1297))) << code;
        // The mask leaves out other exit bits, so only these two must be set.
        EXPECT_EQ(clp_exit_flags.load() & (CLP_EXIT_ERROR | CLP_EXIT_SYSTEM), CLP_EXIT_ERROR | CLP_EXIT_SYSTEM) << code;
    }
}

TEST_F(ClpDispatch, HelpLeavesTheDocumentationCommandLine) {
    run({"HELP", "backup"}, false);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_HELP);
    EXPECT_STREQ(reinterpret_cast<const char*>(cmdcb + CLPF_cmd_parms.offset), "kvtic -j \"backup\"");
}

// No command is recognised, so the id stays 0 while the error is still reported and sets the error
// bit.
TEST_F(ClpDispatch, TheLoneProductWordReportsText500) {
    EXPECT_EQ(run({"KVT"}, false), 0);
    EXPECT_EQ(m_result.sqlcode, -104);
    EXPECT_EQ(clp_cmd_id(), 0);
    const std::string report = clptest::screen();
    EXPECT_NE(report.find(message(kClpCatalogue, 500)), std::string::npos) << report;
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_ERROR);
}

TEST_F(ClpDispatch, ARuleTakingANameAcceptsKeywordsAndWords) {
    for (const char* name : {"ALL", "TEMP"}) {
        clptest::screen().clear();
        run({"COMMAND", "159", "NAME", name});
        EXPECT_FALSE(shows(message(kSqlCatalogue, -104))) << name;
        // The name must arrive unchanged at the start of the parameter record, whichever kind of
        // token it was read as.
        EXPECT_STREQ(reinterpret_cast<const char*>(cmdcb + CLPF_cmd_parms.offset), name);
        // Its handler ran: UNCATALOG LDAP DATABASE's, with no directory server.
        EXPECT_EQ(m_result.sqlcode, -3276) << name;
    }
}

TEST_F(ClpDispatch, OptionVEchoesEveryStatementButEcho) {
    run({"-v", "COMMAND", "1"});
    // rfind with position 0 matches only at the very start, so the echo must come before any other
    // output.
    EXPECT_EQ(clptest::screen().rfind("COMMAND 1\n", 0), 0u) << clptest::screen();
    clptest::screen().clear();
    run({"-v", "COMMAND", "135"});
    EXPECT_EQ(clptest::screen().find("COMMAND 135"), std::string::npos) << clptest::screen();
}

TEST_F(ClpDispatch, AFailedUpdateCommandOptionsIsLoggedBeforeItsError) {
    const std::string log = m_files.file("log.txt");
    run({"-l", log, "COMMAND", "78", "ERROR", "-104"});
    const std::string written = m_files.read("log.txt");
    const size_t statement = written.find("COMMAND 78"), result = written.find(message(kSqlCatalogue, -104));
    ASSERT_NE(statement, std::string::npos) << written;
    EXPECT_LT(statement, result) << written;
    // Searching on from one past the first hit shows that the statement is logged once, not again
    // with its error.
    EXPECT_EQ(written.find("COMMAND 78", statement + 1), std::string::npos) << written;
}

TEST_F(ClpDispatch, AListThatCannotGrowFreesEveryBlockAndFailsWithMessage1054) {
    // LOAD's partitioning list fails at its first block; the output list goes too.
    run({"COMMAND", "44", clptest::poke(0x1c10a, 2, 578), "DBPARTITIONNUMS", "(1)", clptest::poke(0x1c10a, 2, 598),
         "LIMIT", "1", "DBPARTITIONNUMS", "(2)"});
    // No block may stay held after the failure, including those of the list that had already been
    // built.
    EXPECT_EQ(clp_blocks_held(), 0);
    EXPECT_EQ(m_result.sqlcode, -930);
    EXPECT_TRUE(shows(message(kClpCatalogue, 1054))) << clptest::screen();
    EXPECT_NE(clptest::screen().find("\"11\""), std::string::npos) << clptest::screen();
    kvtFaultReset();
    // A step-5 list that cannot grow at its sixth number, in a range.
    clptest::screen().clear();
    // The range stands for seven numbers, 1 to 7, so the failure at the sixth comes in the middle
    // of it, when 1 to 5 are already stored and their block has to be freed.
    run({"COMMAND", "93", "LIMIT", "2", "DBPARTITIONNUMS", "(1 TO 7)"});
    EXPECT_EQ(clp_blocks_held(), 0);
    EXPECT_EQ(m_result.sqlcode, -930);
    EXPECT_NE(clptest::screen().find("\"10\""), std::string::npos) << clptest::screen();
    kvtFaultReset();
}

}  // namespace
