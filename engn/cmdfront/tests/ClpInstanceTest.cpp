// The instance start and stop handlers against a real test instance of two
// nodes (zqservice and one kvtinstd per node line): the front end parses a
// statement and its handler calls the administration interface, whose
// answer is the command's result; a stop that drops a node asks first when
// the output is shown, and the answer decides what happens to the node file.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "clpapi.h"
#include "clpparser.h"
#include "sqle.h"
#include "sqlomsg.h"

namespace {

std::string g_answer, g_prompt;
int g_questions = 0;
int answer(const char* prompt, char* buffer, int size) {
    ++g_questions;
    g_prompt = prompt ? prompt : "";
    if (g_answer.empty()) return 0;  // the end of the input
    std::snprintf(buffer, static_cast<size_t>(size), "%s", g_answer.c_str());
    return 1;
}

class ClpInstanceStartStop : public clptest::ClpTest {
protected:
    void SetUp() override {
        ClpTest::SetUp();
        clp_options.opt_o = 1;
        g_answer.clear();
        g_questions = 0;
        clp_set_getstr_callback(answer);
    }
    void TearDown() override {
        clp_set_getstr_callback(nullptr);
        ClpTest::TearDown();
    }
    // Runs one statement as the statement loop does; answers its SQL code.
    int32_t run(const std::string& statement) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", statement.c_str());
        clptest::screen().clear();
        EXPECT_EQ(zqtest::within(statement, [] { return clp_dispatch(); }), 0) << statement;
        return clp_cmdcb_sqlca().sqlcode;
    }
    bool running(int node) const {
        char name[32];
        std::snprintf(name, sizeof name, "/node%04d.sock", node);
        return std::filesystem::exists(m_install.layout().runFolder() + name);
    }
    std::string nodeFile() const {
        std::ifstream in(m_install.layout().nodesCfg(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string message(const char* catalogue, int32_t number, const std::string& token = "") {
        sqlca ca;
        clp_init_sqlca(&ca);
        const char* texts[] = {token.c_str()};
        const uint16_t lengths[] = {static_cast<uint16_t>(token.size())};
        clp_set_sqlca(&ca, number, nullptr, token.empty() ? 0 : 1, texts, lengths);
        char out[4096] = {};
        sqlaintp_api(out, sizeof out, 79, catalogue, &ca);
        const std::string text = out;
        return text.substr(0, text.find('\n'));
    }
    static bool shows(const std::string& text) { return clptest::screen().find(text) != std::string::npos; }

    zqtest::KvtTestInstall m_install{2, {KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}};
};

TEST_F(ClpInstanceStartStop, StartsOneNodeProcessPerLineAndStopsThemAll) {
    EXPECT_EQ(run("kvtstart"), 0);
    EXPECT_TRUE(running(0));
    EXPECT_TRUE(running(1));
    EXPECT_EQ(clp_exit_flags.load(), 0u);
    EXPECT_FALSE(clptest::screen().empty());
    EXPECT_EQ(run("START DATABASE MANAGER"), SQLE_RC_ALREADY_STARTED);
    EXPECT_TRUE(shows(message(kSqlCatalogue, SQLE_RC_ALREADY_STARTED))) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), uint32_t{CLP_EXIT_ERROR});
    EXPECT_EQ(run("kvtstop"), 0);
    EXPECT_FALSE(running(0));
    EXPECT_FALSE(running(1));
    EXPECT_EQ(run("STOP DBM"), SQLE_RC_NOT_STARTED);
}

TEST_F(ClpInstanceStartStop, APartitionNumberStartsAndStopsThatNodeAlone) {
    EXPECT_EQ(run("kvtstart dbpartitionnum 1"), 0);
    EXPECT_FALSE(running(0));
    EXPECT_TRUE(running(1));
    EXPECT_EQ(run("kvtstart"), 0);  // node 0 joins
    EXPECT_TRUE(running(0));
    EXPECT_EQ(run("kvtstop dbpartitionnum 1"), 0);
    EXPECT_TRUE(running(0));
    EXPECT_FALSE(running(1));
    EXPECT_EQ(run("kvtstop"), 0);
    EXPECT_FALSE(running(0));
}

TEST_F(ClpInstanceStartStop, DroppingANodeAsksAndTheAnswerDecides) {
    const std::string lines = nodeFile();
    const std::string question = message(kClpCatalogue, 4028);
    struct Row {
        std::string answer;  // empty: the end of the input
        bool removed;
    } rows[] = {{"n", false}, {"", false}, {"Y", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE("answer " + row.answer);
        // Node 0 keeps its service name only while the node file has two
        // lines: it does not run while node 1 is dropped, so that nothing
        // outlives the test.
        ASSERT_EQ(run(row.removed ? "kvtstart dbpartitionnum 1" : "kvtstart"), 0);
        g_answer = row.answer;
        g_questions = 0;
        EXPECT_EQ(run("kvtstop drop dbpartitionnum 1"), 0) << row.answer;
        EXPECT_EQ(g_questions, 1) << row.answer;
        EXPECT_TRUE(shows(message(kSqlCatalogue, SQLE_RC_DROP_NODE_WARNING, "1"))) << clptest::screen();
        EXPECT_NE(g_prompt.find(question), std::string::npos) << g_prompt;
        EXPECT_EQ(running(0), !row.removed);
        if (row.removed) {
            EXPECT_FALSE(running(1));
            EXPECT_EQ(nodeFile(), lines.substr(0, lines.find('\n') + 1));
        } else {
            EXPECT_EQ(nodeFile(), lines) << row.answer;
        }
        if (!row.removed) {
            EXPECT_EQ(run("kvtstop"), 0);
        }
    }
}

TEST_F(ClpInstanceStartStop, WithoutOutputTheDropWarningIsTheResultOfOneCall) {
    const std::string lines = nodeFile();
    ASSERT_EQ(run("kvtstart dbpartitionnum 1"), 0);
    clp_options.opt_o = 0;
    EXPECT_EQ(run("kvtstop drop dbpartitionnum 1"), SQLE_RC_DROP_NODE_WARNING);
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(clp_exit_flags.load(), uint32_t{CLP_EXIT_WARNING});
    EXPECT_EQ(nodeFile(), lines);
    EXPECT_TRUE(running(1));
    // DROPC confirms in the statement itself: no question.
    clp_options.opt_o = 1;
    EXPECT_EQ(run("kvtstop dropc dbpartitionnum 1"), 0);
    EXPECT_EQ(g_questions, 0);
    EXPECT_FALSE(running(1));
    EXPECT_EQ(nodeFile(), lines.substr(0, lines.find('\n') + 1));
}

TEST_F(ClpInstanceStartStop, ARemoteRequestIsRefusedAndItsPasswordsLeaveTheRecord) {
    EXPECT_EQ(run("kvtstart remote inst1 hostname hx user u using Remote1 "), SQLE_RC_COMM_ERROR);
    EXPECT_EQ(clp_cmdcb_text(kvtRecordField{CLPF_cmd_parms.offset + 0x1464, 19}).find("REMOTE1"), std::string::npos);
    EXPECT_EQ(clp_cmdcb_text(kvtRecordField{CLPF_cmd_parms.offset + 0x1464, 19}), std::string(7, ' '));
    EXPECT_EQ(run("kvtstop remote inst1 adminnode an user u using Remote2"), SQLE_RC_COMM_ERROR);
    EXPECT_EQ(clp_cmdcb_text(kvtRecordField{CLPF_cmd_parms.offset + 0x615, 19}), std::string(7, ' '));
    EXPECT_FALSE(running(0));
    EXPECT_EQ(run("kvtstart dbpartitionnum 0 restart computer cx user u password Secret3"), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(clp_cmdcb_text(kvtRecordField{CLPF_cmd_parms.offset + 0x739, 19}), std::string(7, ' '));
}

TEST_F(ClpInstanceStartStop, DifferingNewPasswordsPrint1084AndRunNothing) {
    // The confirmation's action ends the parse (its result 4).
    run("attach to inst1 user u using p new a confirm b");
    EXPECT_TRUE(shows(message(kClpCatalogue, 1084))) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load() & CLP_EXIT_ERROR, uint32_t{CLP_EXIT_ERROR});
    // No handler ran: the back end was never looked for.
    EXPECT_EQ(bp_link_state, 0);
}

}  // namespace
