// The back-end peer kvtbp, spoken to through its queues as a front end
// does: the echo of the option record, the answers of its script (chosen by
// command id, by fields, in turn), the blocks it reads and captures with
// their passwords masked, the interrupt, TERMINATE, and its ends of its own
// (an idle limit, a window that is gone, a script it cannot read); and the
// script reader.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "bpscript.h"
#include "clprecords.h"
#include "kvtchannel.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqloproc.h"
#include "sqloque.h"
#include "sqlotime.h"
#include "targetpaths.h"

namespace {

constexpr double kScale = 50;

class BackEndStub : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KVT_TIME_SCALE", "50", 1);
        kvtClockSetScale(kScale);
        setenv("KVTBP_CAPTURE", m_scratch.file("capture").c_str(), 1);
        setenv("KVTBP_SCRIPT", m_scratch.file("script").c_str(), 1);
        setenv("KVTBP_IDLE_LIMIT", "3000", 1);
        script("");
        std::snprintf(m_replyName, sizeof m_replyName, "O33%d", getpid());
        ASSERT_EQ(sqloique(&m_reply, m_replyName, SQLO_QUE_CREATE_DEFAULT), 0);
    }
    void TearDown() override {
        if (m_pid > 0 && sqloqprc(m_pid) == 0) {
            kill(m_pid, SIGTERM);
            SQLO_RESULTCODES result{};
            sqlowchd(m_pid, &result);
        }
        if (m_input.index || m_input.generation) sqlocque(&m_input);
        if (m_request.index || m_request.generation) sqlocque(&m_request);
        sqlodque(&m_reply);
        for (const char* n : {"KVT_TIME_SCALE", "KVTBP_CAPTURE", "KVTBP_SCRIPT", "KVTBP_IDLE_LIMIT"}) unsetenv(n);
        kvtClockReset();
    }
    void script(const std::string& text) { m_scratch.write("script", text); }

    // Starts kvtbp for queue id `id` with window value `window` and opens its queues.
    void start(uint32_t window = 0) {
        const std::string id = std::to_string(m_id);
        const std::string block = "kvtbp" + std::string(1, '\0') + id + std::string(1, '\0') + "5" +
                                  std::string(1, '\0') + std::to_string(window) + std::string(2, '\0');
        SQLO_RESULTCODES result{};
        ASSERT_EQ(sqloexec2(KVTBP_PROGRAM, block.data(), nullptr, SQLO_EXEC_DETACHED, 255, &result, &m_pid, 0), 0);
        ASSERT_TRUE(zqtest::waitUntil([&] { return sqloDoesQueExist(0, ("I22" + id).c_str()) == 0; }, "the queues"));
        ASSERT_EQ(sqloOpenQue(0, &m_request, ("R11" + id).c_str(), SQLO_QUE_OPEN_WRITE), 0);
        ASSERT_EQ(sqloOpenQue(0, &m_input, ("I22" + id).c_str(), SQLO_QUE_OPEN_WRITE), 0);
    }
    // The option record and its echo: the back end's id.
    uint32_t introduce() {
        std::vector<uint8_t> option(CLP_OPTREC_SIZE, 0);
        kvtPut32(option.data(), option.size(), CLPF_opt_rec_length, CLP_OPTREC_SIZE);
        kvtPut32(option.data(), option.size(), CLPF_opt_rec_fe_pid, static_cast<uint32_t>(getpid()));
        EXPECT_EQ(sqlowque(&m_request, option.data(), SQLO_QUE_PRIORITY_CONTROL), 0);
        std::vector<uint8_t> echo = read(CLP_OPTREC_SIZE);
        uint32_t pid = 0;
        kvtGet32(echo.data(), echo.size(), CLPF_bp_pid, &pid);
        return pid;
    }
    std::vector<uint8_t> read(uint32_t size, int32_t timeout = 600) {
        std::vector<uint8_t> area(size, 0);
        kvtPut32(area.data(), area.size(), kvtRecordField{0, 4}, size);
        const int rc = sqlorque2(&m_reply, area.data(), SQLO_QUE_READ_CLIENT, timeout);
        EXPECT_EQ(rc, 0) << "a reply of " << size << " bytes";
        return rc == 0 ? area : std::vector<uint8_t>();
    }
    // A control block of command `id`, with `parms` written at offsets of
    // cmd_parms and the blocks given (the slots' sizes announce them).
    void send(int32_t id, const std::vector<std::pair<uint32_t, std::string>>& parms = {},
              const std::vector<std::string>& blocks = {}) {
        std::vector<uint8_t> cmdcb(CLP_CMDCB_SIZE, 0);
        kvtPut32(cmdcb.data(), cmdcb.size(), CLPF_cmdcb_length, CLP_CMDCB_SIZE);
        kvtPut32(cmdcb.data(), cmdcb.size(), CLPF_cmd_id, static_cast<uint32_t>(id));
        for (const auto& [offset, bytes] : parms)
            std::memcpy(cmdcb.data() + CLPF_cmd_parms.offset + offset, bytes.data(), bytes.size());
        kvtPut32(cmdcb.data(), cmdcb.size(), CLPF_cmdcb_has_blocks, blocks.empty() ? 0 : 1);
        for (size_t slot = 0; slot < blocks.size(); ++slot)
            kvtPut32(cmdcb.data(), cmdcb.size(), kvtBlockSlotSize(static_cast<int>(slot)),
                     static_cast<uint32_t>(blocks[slot].size() + 4));
        ASSERT_EQ(sqlowque(&m_input, cmdcb.data(), SQLO_QUE_PRIORITY_CONTROL), 0);
        for (const std::string& b : blocks) {
            std::vector<uint8_t> element(b.size() + 4);
            kvtPut32(element.data(), element.size(), kvtRecordField{0, 4}, static_cast<uint32_t>(element.size()));
            std::memcpy(element.data() + 4, b.data(), b.size());
            ASSERT_EQ(sqlowque(&m_input, element.data(), SQLO_QUE_PRIORITY_CONTROL), 0);
        }
    }
    sqlca answer() {
        const std::vector<uint8_t> block = read(CLP_CMDCB_SIZE);
        sqlca ca{};
        if (!block.empty()) kvtSqlcaFromBytes(block.data() + CLPF_cmdcb_sqlca.offset, &ca);
        m_lastBlock = block;
        return ca;
    }
    // A message line: its text, "<last>" for the last one.
    std::string line() {
        const std::vector<uint8_t> l = read(CLP_MSGLINE_SIZE);
        uint32_t last = 0;
        kvtGet32(l.data(), l.size(), CLPF_msgline_last, &last);
        return last ? "<last>" : reinterpret_cast<const char*>(l.data() + CLPF_msgline_text.offset);
    }
    std::vector<std::string> captured() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_scratch.file("capture")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string capturedFile(const std::string& name) const { return m_scratch.read("capture/" + name); }
    static std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)); }

    const zqtest::KvtTestInstall m_install{1, {}, {}};
    const zqtest::ScratchFolder m_scratch{"backendstub"};
    const uint32_t m_id = static_cast<uint32_t>(getpid()) + 1000000;
    char m_replyName[SQLO_QUEUE_NAME_SIZE] = {};
    SQLO_QUE_DESC m_reply{}, m_request{}, m_input{};
    SQLO_PROCESS_ID m_pid = 0;
    std::vector<uint8_t> m_lastBlock;
};

TEST_F(BackEndStub, EchoesTheOptionRecordAndAnswersWhatItsScriptDoesNotKnowWithMinus1297) {
    start();
    EXPECT_EQ(introduce(), static_cast<uint32_t>(m_pid));
    send(58);  // REORGCHK: not carried out here
    EXPECT_EQ(answer().sqlcode, -1297);
    send(87);  // the server-level query: the back end's level
    EXPECT_EQ(answer().sqlcode, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(m_lastBlock.data() + CLPF_cmdcb_server_prdid.offset), "SQL08015");
    struct stat st {};
    ASSERT_EQ(stat(m_scratch.file("capture").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const std::string& name : captured()) {
        ASSERT_EQ(stat(m_scratch.file("capture/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(captured(), (std::vector<std::string>{"000001-option.bin", "000002-cmdcb-58.bin", "000003-cmdcb-87.bin",
                                                     "pid"}));
}

TEST_F(BackEndStub, RepliesAreChosenByFieldsAndTakenInTurn) {
    script(
        "# a question loop: the first request, then the answer word\n"
        "reply 64 when 0 2 1 once\nsqlcode 2523\ntoken first\nend\n"
        "reply 64 when 0 2 0 when 4 4 2\nsqlcode 0\nset 8 4 77\nset 12 10 done\nline row one\npart no end\nlast newline\nend\n"
        "reply 64\nsqlcode -1\nsqlstate 58004\nerrp SQLXY001\nwarn 1 W\nend\n");
    start();
    introduce();
    send(64, {{0, std::string("\x01\x00", 2)}});
    sqlca ca = answer();
    EXPECT_EQ(ca.sqlcode, 2523);
    EXPECT_EQ(tokens(ca), "first");
    send(64, {{0, std::string("\x01\x00", 2)}});  // the once reply is used up
    ca = answer();
    EXPECT_EQ(ca.sqlcode, -1);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "58004");
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLXY001");
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    send(64, {{0, std::string("\x00\x00", 2)}, {4, std::string("\x02\x00\x00\x00", 4)}});
    EXPECT_EQ(answer().sqlcode, 0);
    uint32_t written = 0;
    kvtGet32(m_lastBlock.data(), m_lastBlock.size(), kvtRecordField{CLPF_cmd_parms.offset + 8, 4}, &written);
    EXPECT_EQ(written, 77u);
    EXPECT_STREQ(reinterpret_cast<const char*>(m_lastBlock.data() + CLPF_cmd_parms.offset + 12), "done");
    EXPECT_EQ(line(), "row one");
    EXPECT_EQ(line(), "no end");
    EXPECT_EQ(line(), "<last>");
}

TEST_F(BackEndStub, AnnouncedBlocksAreReadAndCapturedWithPasswordsMasked) {
    start();
    introduce();
    send(83, {{0x414, std::string("s3cret\0", 7)}, {0x13, std::string("joe\0", 4)}}, {"first block", "second"});
    EXPECT_EQ(answer().sqlcode, -1297);
    const std::vector<std::string> names = captured();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[2], "000003-block-0.bin");
    EXPECT_EQ(capturedFile(names[2]).substr(4), "first block");
    EXPECT_EQ(capturedFile(names[3]).substr(4), "second");
    const std::string cmdcb = capturedFile(names[1]);
    EXPECT_STREQ(cmdcb.c_str() + CLPF_cmd_parms.offset + 0x414, "******");
    EXPECT_STREQ(cmdcb.c_str() + CLPF_cmd_parms.offset + 0x13, "joe");
    EXPECT_EQ(cmdcb.find("s3cret"), std::string::npos);
}

TEST_F(BackEndStub, PasswordsInsideListEntriesAreMaskedInTheCapture) {
    // UPDATE ALERT CONFIGURATION: an action entry of kind 32768 in block 3,
    // its password at 0x6e2; an entry of another kind keeps its bytes.
    const auto entry = [](uint32_t kind, const std::string& password) {
        std::string e(2040, '\0');
        std::memcpy(e.data(), &kind, sizeof kind);
        std::memcpy(e.data() + 0x6e2, password.c_str(), password.size());
        return e;
    };
    start();
    introduce();
    send(116, {}, {"", "", "", entry(32768, "hidden1") + entry(1, "visible")});
    answer();
    const std::vector<std::string> names = captured();
    const auto third = std::find(names.begin(), names.end(), "000006-block-3.bin");
    ASSERT_NE(third, names.end());
    const std::string block = capturedFile(*third);
    ASSERT_EQ(block.size(), 4 + 2 * 2040u);
    EXPECT_EQ(block.find("hidden1"), std::string::npos);
    EXPECT_STREQ(block.c_str() + 4 + 0x6e2, "*******");
    EXPECT_STREQ(block.c_str() + 4 + 2040 + 0x6e2, "visible");
}

TEST_F(BackEndStub, TheInterruptCutsTheWorkShortWithMinus952) {
    script("reply 73\nline before\ndelay 60000000\nline never\nlast\nend\n");
    start();
    introduce();
    send(73);
    EXPECT_EQ(answer().sqlcode, 0);
    EXPECT_EQ(line(), "before");
    ASSERT_EQ(sqlossig(SQLO_SIGNAL_INTERRUPT, m_pid), 0);
    EXPECT_EQ(line(), "<last>");
    // The next command is answered as usual.
    send(58);  // REORGCHK: not carried out here
    EXPECT_EQ(answer().sqlcode, -1297);
}

TEST_F(BackEndStub, TheEndBlockWaitsForTheNextFrontEndAndTerminateEndsTheBackEnd) {
    start();
    introduce();
    send(-1);
    EXPECT_EQ(introduce(), static_cast<uint32_t>(m_pid));
    send(76);
    EXPECT_EQ(answer().sqlcode, 0);
    SQLO_RESULTCODES result{};
    ASSERT_EQ(zqtest::within("the back end's end", [&] { return sqlowchd(m_pid, &result); }), 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(sqloDoesQueExist(0, ("R11" + std::to_string(m_id)).c_str()), 0);
}

TEST_F(BackEndStub, ItEndsByItselfWhenIdleOrWhenItsWindowIsGone) {
    setenv("KVTBP_IDLE_LIMIT", "5", 1);
    start();
    SQLO_RESULTCODES result{};
    EXPECT_EQ(zqtest::within("the end of an idle back end", [&] { return sqlowchd(m_pid, &result); }), 0);
    sqlocque(&m_request);
    sqlocque(&m_input);
    m_request = m_input = SQLO_QUE_DESC{};
    setenv("KVTBP_IDLE_LIMIT", "3000", 1);
    // A window: a child that ends when the test says.
    SQLO_PROCESS_ID window = 0;
    const std::string sleeper = std::string("sleep") + std::string(1, '\0') + "600" + std::string(2, '\0');
    ASSERT_EQ(sqloexec2("/bin/sleep", sleeper.data(), nullptr, SQLO_EXEC_DETACHED, 255, &result, &window, 0), 0);
    start(static_cast<uint32_t>(window));
    kill(window, SIGKILL);
    sqlowchd(window, &result);
    EXPECT_EQ(zqtest::within("the end of a back end without its window", [&] { return sqlowchd(m_pid, &result); }), 0);
}

TEST(BackEndStubScript, LinesThatCannotBeReadAreRefusedWithTheirNumber) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"reply 9\nsqlcode -1\ntoken a b\nend\n", true},
        {"reply 9 when 0 2 1 when 4 9 text once\nset 0 4 0x10\nset 4 20 a\\x41\\n\nend\n", true},
        {"die-before-echo\n# a comment\n\n", true},
        {"pause-before-answer 1500\n", true},
        {"pause-before-answer soon\n", false},
        {"pause-before-answer 60001\n", false},
        {"sqlcode 1\n", false},               // a step outside a reply
        {"reply x\n", false},
        {"reply 9\nsqlcode one\n", false},
        {"reply 9\nwarn 11 W\n", false},
        {"reply 9\nset 0 4 text\n", false},
        {"reply 9\nlast maybe\n", false},
        {"reply 9\nfly\n", false},
        {"reply 9 when 0 0 1\n", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<kvtpeers::BpScript> s = kvtpeers::readBpScript(c.text, error);
        EXPECT_EQ(s.has_value(), c.ok) << c.text << " " << error;
        if (!c.ok) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
    std::string error;
    kvtpeers::BpScript s = *kvtpeers::readBpScript("reply 9\nset 4 20 a\\x41\\n\nend\n", error);
    EXPECT_EQ(s.replies[0].steps[0].field.text, "aA\n");
}

}  // namespace
