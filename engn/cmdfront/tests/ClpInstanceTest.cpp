// The instance start and stop handlers against a real test instance of two
// nodes (zqservice and one kvtinstd per node line): the front end parses a
// statement and its handler calls the administration interface, whose
// answer is the command's result; a stop that drops a node asks first when
// the output is shown, and the answer decides what happens to the node file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "clpapi.h"
#include "clphandlers.h"
#include "clpparser.h"
#include "sqle.h"
#include "sqlomsg.h"
#include "targetpaths.h"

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

// What the stand-ins of the interface's calls saw, call by call.
struct SeenStart {
    uint8_t isRemote = 0;
    const char* remoteInstance = nullptr;
    bool haveRemote = false;
    kvtRemoteInstance remote{};
    kvtStartOptions options{};
    int16_t active = 0;
};
struct SeenStop {
    uint8_t isRemote = 0;
    kvtStopOptions options{};
    int16_t active = 0;
};
std::vector<SeenStart> g_starts;
std::vector<SeenStop> g_stops;
std::vector<int32_t> g_codes;  // the SQL codes the stand-ins answer, in turn

int32_t nextCode(sqlca* ca) {
    clp_init_sqlca(ca);
    ca->sqlcode = g_codes.empty() ? 0 : g_codes.front();
    if (!g_codes.empty()) g_codes.erase(g_codes.begin());
    return ca->sqlcode;
}
int startStandIn(int32_t version, kvtStartRequest* request, sqlca* ca) {
    EXPECT_EQ(version, 8010000);
    SeenStart seen;
    seen.isRemote = request->is_remote;
    seen.remoteInstance = request->remote_instance;
    seen.haveRemote = request->remote != nullptr;
    if (request->remote) seen.remote = *request->remote;
    seen.options = *request->options;
    seen.active = clp_request_active;
    g_starts.push_back(seen);
    return nextCode(ca);
}
int stopStandIn(int32_t version, kvtStopRequest* request, sqlca* ca) {
    EXPECT_EQ(version, 8010000);
    g_stops.push_back({request->is_remote, *request->options, clp_request_active});
    return nextCode(ca);
}

class ClpInstanceRequests : public ClpInstanceStartStop {
protected:
    void SetUp() override {
        ClpInstanceStartStop::SetUp();
        g_starts.clear();
        g_stops.clear();
        g_codes.clear();
        clpSetInstanceCallsForTests(startStandIn, stopStandIn);
    }
    void TearDown() override {
        clpSetInstanceCallsForTests(nullptr, nullptr);
        ClpInstanceStartStop::TearDown();
    }
    static const char* at(uint32_t offset) { return reinterpret_cast<const char*>(clp_parms() + offset); }
};

TEST_F(ClpInstanceRequests, TheStartRequestCarriesTheRecordsFieldsAndAddresses) {
    run("kvtstart");
    ASSERT_EQ(g_starts.size(), 1u);
    const SeenStart& plain = g_starts[0];
    EXPECT_EQ(plain.isRemote, 0);
    EXPECT_EQ(plain.remoteInstance, nullptr);
    EXPECT_FALSE(plain.haveRemote);
    EXPECT_EQ(plain.active, 1);
    EXPECT_EQ(clp_request_active, 0);
    EXPECT_EQ(plain.options.tablespace_type, 2u);
    EXPECT_EQ(plain.options.computer_user_ref, at(0x338));
    EXPECT_EQ(plain.options.computer_password_ref, at(0x739));
    EXPECT_EQ(plain.options.profile, at(0xc));
    EXPECT_EQ(plain.options.admin_mode_kind, 0);

    struct Row {
        std::string clauses;
        uint8_t kind;
    } rows[] = {{"admin mode user bob", 'U'}, {"admin mode group grp", 'G'}, {"admin mode", 0}};
    for (const Row& row : rows) {
        g_starts.clear();
        run("kvtstart " + row.clauses);
        ASSERT_EQ(g_starts.size(), 1u) << row.clauses;
        EXPECT_EQ(g_starts[0].options.admin_mode_kind, row.kind) << row.clauses;
        EXPECT_EQ(g_starts[0].options.admin_mode, 1) << row.clauses;
    }
    // Both names set: the user's kind.
    g_starts.clear();
    run("kvtstart admin mode user bob");
    std::memcpy(clp_parms() + 0xb4e, "GRP", 4);
    ASSERT_EQ(clp_handler_of(CLP_CMD_KVTSTART)(), 0);
    EXPECT_EQ(g_starts.back().options.admin_mode_kind, 'U');

    g_starts.clear();
    run("kvtstart remote inst1 hostname hx user u using pw dbpartitionnum 3 restart hostname h2 port 7 netname nn");
    ASSERT_EQ(g_starts.size(), 1u);
    const SeenStart& remote = g_starts[0];
    EXPECT_EQ(remote.isRemote, 1);
    EXPECT_EQ(remote.remoteInstance, at(0xf50));
    ASSERT_TRUE(remote.haveRemote);
    EXPECT_EQ(remote.remote.remote_by_hostname, 1);
    EXPECT_EQ(remote.remote.remote_host_or_node, at(0xf63));
    EXPECT_EQ(remote.remote.remote_user, at(0x1063));
    EXPECT_EQ(remote.remote.remote_password, at(0x1464));
    EXPECT_EQ(remote.options.is_partition, 1u);
    EXPECT_EQ(remote.options.partition_num, 3);
    EXPECT_EQ(remote.options.start_option, 6u);
    EXPECT_EQ(remote.options.hostname, at(0x108));
    EXPECT_EQ(remote.options.port, 7);
    EXPECT_EQ(remote.options.netname, at(0x214));

    g_starts.clear();
    run("kvtstart remote inst1 adminnode an1 user u using pw");
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].remote.remote_by_hostname, 0);
    EXPECT_EQ(g_starts[0].remote.remote_host_or_node, at(0xf5a));
}

TEST_F(ClpInstanceRequests, TheDropWarningAsksAndTheSecondCallCarriesTheAnswer) {
    struct Row {
        std::string answer;  // empty: the end of the input
        uint32_t second;
    } rows[] = {{"yes", 3}, {"no", 4}, {"", 4}};
    for (const Row& row : rows) {
        g_stops.clear();
        g_codes = {SQLE_RC_DROP_NODE_WARNING, -1032};
        g_answer = row.answer;
        // The second call's SQL code is the one reported.
        EXPECT_EQ(run("kvtstop drop dbpartitionnum 1"), -1032) << row.answer;
        ASSERT_EQ(g_stops.size(), 2u) << row.answer;
        EXPECT_EQ(g_stops[0].options.caller_action, 2u);
        EXPECT_EQ(g_stops[0].options.stop_option, 2u);
        EXPECT_EQ(g_stops[0].active, 1);
        EXPECT_EQ(g_stops[1].options.caller_action, row.second) << row.answer;
        EXPECT_EQ(g_stops[1].active, 1);
        // The record itself keeps what the statement said.
        EXPECT_EQ(clp_parms()[0xfc], 2);
    }
    // Any other SQL code: one call, no question.
    g_stops.clear();
    g_codes = {-1032};
    EXPECT_EQ(run("kvtstop drop dbpartitionnum 1"), -1032);
    EXPECT_EQ(g_stops.size(), 1u);
}

}  // namespace
