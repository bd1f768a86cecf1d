// The link to the back end with the real peer kvtbp: the start with its
// three numbers and the second invocation that finds it, the queue names of
// mode 2, a missing window record, the back end's death while a command
// waits and before its echo, TERMINATE, busy queues retried, the progress
// file shown while the answer is awaited, the interrupt; and hostile
// replies written straight into the reply queue.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "ClpBackEndRig.h"
#include "clpactions.h"
#include "clpparser.h"
#include "sqloque.h"

namespace {

using clptest::ClpBackEndTest;

// The kernel ends each argument in cmdline with a zero byte, so splitting at '\0' gives one word
// per argument, empty ones included. Word 0 is the program name. If the process is gone the list
// comes back empty, which is why callers check the size before they index.
std::vector<std::string> commandLine(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    return words;
}

class ClpLink : public ClpBackEndTest {};

TEST_F(ClpLink, TheFirstInvocationStartsTheBackEndWithItsThreeNumbersAndTheNextFindsIt) {
    script("reply 73\nsqlcode 0\nend\n");
    ASSERT_EQ(connect(), 0) << clptest::screen();
    const int32_t pid = clp_bp_pid.load();
    ASSERT_GT(pid, 0);
    // This process's id plays two parts here: it is the first and third argument of the back end,
    // and the suffix of both queue names, so id 4321 would give R114321 and O334321.
    const std::string me = std::to_string(getpid());
    const std::vector<std::string> words = commandLine(pid);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[1], me);
    EXPECT_EQ(words[2], std::to_string(clp_options.bp_queue_wait));
    EXPECT_EQ(words[3], me);
    EXPECT_STREQ(clp_link.requestName, ("R11" + me).c_str());
    EXPECT_STREQ(clp_link.replyName, ("O33" + me).c_str());
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    EXPECT_EQ(bp_link_state.load(), 3);
    closeLink();
    // Closing gives up only this side of the link: the state drops from 3 to 1 and the reply queue
    // goes, while the back end keeps running for the next connect.
    EXPECT_EQ(bp_link_state.load(), 1);
    EXPECT_FALSE(clp_link.replyCreated);
    // The next invocation finds the same back end and learns its id from
    // the echo.
    ASSERT_EQ(connect(), 0) << clptest::screen();
    // The second connect starts no process, so the id is still 0 here; only the run's echo fills
    // it in.
    EXPECT_EQ(clp_bp_pid.load(), 0);
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    EXPECT_EQ(clp_bp_pid.load(), pid);
    closeLink();
    const std::vector<std::string> names = captured();
    // One option record for each of the two connections: a back end that was already running is
    // sent the options again.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("option") != std::string::npos; }),
              2);
}

TEST_F(ClpLink, QueueIdMode2NamesTheBackEndsQueuesAfterTheGivenId) {
    // Mode and id must be set before connect, which builds the names. Only the back end's queues
    // take the given id; the reply queue keeps this process's own id.
    clp_queue_id_mode = 2;
    clp_queue_id = 1234;
    ASSERT_EQ(connect(), 0) << clptest::screen();
    EXPECT_STREQ(clp_link.requestName, "R111234");
    EXPECT_STREQ(clp_link.inputName, "I221234");
    EXPECT_STREQ(clp_link.replyName, ("O33" + std::to_string(getpid())).c_str());
    const std::vector<std::string> words = commandLine(clp_bp_pid.load());
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[1], "1234");
    EXPECT_EQ(words[3], "1234");
}

TEST_F(ClpLink, WithoutAWindowRecordTheCommandWindowIsUnknown) {
    // The file exists but its one record belongs to another process id, so the lookup fails and
    // connect gives up before it starts a back end.
    install().writeCommandWindowFile({{static_cast<uint32_t>(getpid()) + 1, 7}});
    EXPECT_EQ(connect(), 1);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_NO_WINDOW))) << clptest::screen();
    EXPECT_EQ(clp_bp_pid.load(), 0);
}

TEST_F(ClpLink, ABackEndKilledDuringASlowStatementGives1018AndTheNextInvocationStartsAFreshOne) {
    script("reply 73\ndelay 6000000\nend\n");
    ASSERT_EQ(connect(), 0);
    const int32_t first = clp_bp_pid.load();
    // The kill needs its own thread because run blocks until the answer or the back end's death.
    // Waiting for the captured control block makes sure that the statement has arrived, so this is
    // not the case of a death before the echo.
    zqtest::BoundedThread killer([&] {
        EXPECT_TRUE(zqtest::waitUntil([&] { return !lastCaptured("cmdcb-73.bin").empty(); }, "the statement's arrival"));
        kill(first, SIGKILL);
    });
    EXPECT_EQ(run(CLP_CMD_SQL), 1);
    killer.join("the killer");
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_SYSTEM_ERROR))) << clptest::screen();
    EXPECT_EQ(bp_link_state.load(), 1);
    clp_bp_close(1, CLP_CMD_SQL);
    script("reply 73\nsqlcode 0\nend\n");
    clptest::screen().clear();
    ASSERT_EQ(connect(), 0) << clptest::screen();
    EXPECT_NE(clp_bp_pid.load(), first);
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
}

TEST_F(ClpLink, TerminateEndsTheBackEndWithoutAnError) {
    ASSERT_EQ(connect(), 0);
    const int32_t pid = clp_bp_pid.load();
    EXPECT_EQ(run(CLP_CMD_TERMINATE), 0);
    EXPECT_EQ(clp_stop_input.load(), 1);
    EXPECT_FALSE(shows(message(kClpCatalogue, CLP_MSG_SYSTEM_ERROR))) << clptest::screen();
    clp_bp_close(0, CLP_CMD_TERMINATE);
    // The process ends in its own time after the close, so the test polls for its end before it
    // checks that the request queue is gone.
    EXPECT_TRUE(zqtest::waitUntil([&] { return sqloqprc(pid) != 0; }, "the back end's end"));
    EXPECT_NE(sqloDoesQueExist(0, ("R11" + std::to_string(getpid())).c_str()), 0);
}

TEST_F(ClpLink, ABackEndThatDiesBeforeItsEchoGives1018InsteadOfAWait) {
    script("die-before-echo\n");
    // Connect still succeeds with this script; the death shows only once a command is sent.
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(run(CLP_CMD_SQL), 1);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_SYSTEM_ERROR))) << clptest::screen();
    EXPECT_EQ(bp_link_state.load(), 1);
}

TEST_F(ClpLink, BusyQueuesAreRetriedAndOtherWriteFailuresReported) {
    script("reply 73\nsqlcode 0\nend\n");
    ASSERT_EQ(connect(), 0);
    // This fault and the one below differ only in their return code, so it is the code that
    // decides between another try and the report.
    ASSERT_EQ(kvtFaultSet("qwrite:1:0x870F00D3"), 0);  // the option record meets a full queue once
    EXPECT_EQ(run(CLP_CMD_SQL), 0) << clptest::screen();
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0);
    ASSERT_EQ(kvtFaultSet("qwrite:1:0x870F0035"), 0);  // the next write fails for good
    EXPECT_EQ(run(CLP_CMD_SQL), 1);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_SEND_FAILED))) << clptest::screen();
}

TEST_F(ClpLink, TheProgressFileIsShownWhileTheAnswerIsAwaitedButNeverThroughALink) {
    script("reply 26\nmsgfile 0 progress one\ndelay 20000\nmsgfile 0 progress two\nsqlcode 0\nlast\nend\n");
    ASSERT_EQ(connect(), 0);
    // The default message file's name goes into the first 260 bytes of the command's parameters,
    // and must be there before the run that sends them.
    ASSERT_EQ(clp_default_msgfile(kvtRecordField{CLPF_cmd_parms.offset, 260}), 0);
    EXPECT_EQ(run(CLP_CMD_GET_DB_CFG), 0);
    const std::string shown = clptest::screen();
    EXPECT_NE(shown.find("progress one\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("progress two\n"), std::string::npos) << shown;
    EXPECT_EQ(clp_msgs_pending, 0);
    // A link planted where the file goes is not followed.
    clptest::screen().clear();
    const std::string file = text(0);
    // The stored name may hold backslashes, which the host's file calls need as slashes. The old
    // file is removed first because a link cannot be created over an existing name.
    std::string host = file;
    std::replace(host.begin(), host.end(), '\\', '/');
    const std::string secret = m_scratch.write("secret", "not to be shown\n");
    std::filesystem::remove(host);
    std::filesystem::create_symlink(secret, host);
    ASSERT_EQ(clp_default_msgfile(kvtRecordField{CLPF_cmd_parms.offset, 260}), 0);
    // This script writes no progress text, so the planted file's content could reach the screen
    // only through the link.
    script("reply 26\ndelay 10000\nsqlcode 0\nlast\nend\n");
    EXPECT_EQ(run(CLP_CMD_GET_DB_CFG), 0);
    EXPECT_EQ(clptest::screen().find("not to be shown"), std::string::npos) << clptest::screen();
}

TEST_F(ClpLink, TheStartFolderVariableStartsTheBackEndFromAnAbsoluteFolderOnly) {
    setVariable(SQLO_ENV_BP_START_FOLDER, "relative/bin");
    EXPECT_EQ(connect(), 1);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_SYSTEM_ERROR))) << clptest::screen();
    EXPECT_EQ(clp_bp_pid.load(), 0);
    clptest::screen().clear();
    clp_options_defaults();
    setVariable(SQLO_ENV_BP_START_FOLDER, (install().install() + "/bin").c_str());
    ASSERT_EQ(connect(), 0) << clptest::screen();
    EXPECT_EQ(clp_options.bp_start_wait, 5u);
    // The folder decides where the program is started from, but argument 0 stays the bare name.
    EXPECT_EQ(commandLine(clp_bp_pid.load())[0], "kvtbp");
}

TEST_F(ClpLink, AttachedBlocksGoInSlotOrderEachElementCountingItselfAndAreFreed) {
    script("reply 73\nsqlcode 0\nend\n");
    ASSERT_EQ(connect(), 0);
    // The attach call returns the block's memory, which the caller fills with exactly the size
    // asked for. Slot 1 stays empty on purpose, to show that a gap is skipped.
    std::memcpy(clp_block_attach(0, 5), "first", 5);
    std::memcpy(clp_block_attach(2, 3), "two", 3);
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    EXPECT_EQ(clp_blocks_held(), 0);
    // Starts at 1 so that a read that stores nothing cannot pass for a cleared flag.
    uint32_t has = 1;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &has);
    EXPECT_EQ(has, 0u);
    const std::vector<std::string> names = captured();
    ASSERT_GE(names.size(), 4u);
    EXPECT_NE(names[names.size() - 2].find("block-0"), std::string::npos);
    EXPECT_NE(names.back().find("block-2"), std::string::npos);
    const std::string first = lastCaptured("block-0.bin"), two = lastCaptured("block-2.bin");
    // The length word counts its own four bytes: 4 + 5 = 9 for "first" and 4 + 3 = 7 for "two",
    // low byte first. The explicit string length is needed because the literal holds zero bytes.
    EXPECT_EQ(first, std::string("\x09\0\0\0first", 9));
    EXPECT_EQ(two, std::string("\x07\0\0\0two", 7));
}

TEST_F(ClpLink, ACancelInterruptsTheBackEndsWork) {
    script("reply 73\ndelay 6000000\nend\n");
    ASSERT_EQ(connect(), 0);
    zqtest::BoundedThread canceller([&] {
        EXPECT_TRUE(zqtest::waitUntil([&] { return clp_request_active.load() == 1; }, "the request"));
        EXPECT_TRUE(zqtest::waitUntil([&] { return !lastCaptured("cmdcb-73.bin").empty(); }, "the statement's arrival"));
        clp_cancel();
    });
    // An interrupted statement still gets its answer, so run returns 0 and the interruption shows
    // only in the SQL code and the exit flag.
    EXPECT_EQ(run(CLP_CMD_SQL), 0);
    canceller.join("the cancel");
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, CLP_SQL_INTERRUPTED);
    EXPECT_TRUE(clp_exit_flags & CLP_EXIT_SYSTEM);
}

// Replies written straight into the reply queue, by a peer in this process.
class ClpLinkReplies : public clptest::ClpBackEndTest {
protected:
    // Builds by hand the state that a connect and a first echo would leave: a reply queue, a known
    // process id and link state 3. The queue must exist before the peer opens it for writing.
    void SetUp() override {
        clptest::ClpBackEndTest::SetUp();
        std::snprintf(clp_link.replyName, sizeof clp_link.replyName, "O33%d", getpid());
        ASSERT_EQ(sqloique(&clp_link.reply, clp_link.replyName, SQLO_QUE_CREATE_DEFAULT), 0);
        clp_link.replyCreated = true;
        const int rc = sqloOpenQue(0, &m_peer, clp_link.replyName, SQLO_QUE_OPEN_WRITE);
        // The queue is already open in this process, so the code for an open queue counts as
        // success too.
        ASSERT_TRUE(rc == 0 || rc == static_cast<int>(SQLO_QUEUE_OPEN)) << rc;
        clp_bp_note_pid(getpid());
        bp_link_state = 3;
    }
    void TearDown() override {
        sqlocque(&m_peer);
        clp_bp_note_pid(0);  // this process stands for the back end: it is not stopped
        clptest::ClpBackEndTest::TearDown();
    }
    // Stamps the element's full size into its first four bytes, so callers fill in only what
    // follows and must pass at least four bytes. A failed assertion here leaves only this helper,
    // not the calling test.
    void put(std::vector<uint8_t> element) {
        kvtPut32(element.data(), element.size(), kvtRecordField{0, 4}, static_cast<uint32_t>(element.size()));
        ASSERT_EQ(sqlowque(&m_peer, element.data(), SQLO_QUE_PRIORITY_CONTROL), 0);
    }
    SQLO_QUE_DESC m_peer{};
};

TEST_F(ClpLinkReplies, AnElementOfAnotherLengthIsRefusedAndLeavesTheControlBlock) {
    // A known command id is set first, so that a refused element copied into the control block
    // would show as a changed id.
    clp_set_cmd_id(CLP_CMD_SQL);
    put(std::vector<uint8_t>(CLP_MSGLINE_SIZE, 0));
    EXPECT_EQ(clp_bp_read_cmdcb(), 1);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL);
    EXPECT_TRUE(shows(message(kClpCatalogue, CLP_MSG_QUEUE_FAILED, {std::to_string(static_cast<int32_t>(SQLO_QUEUE_GONE))})))
        << clptest::screen();
    put(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(clp_bp_read_msgline(), 1);
}

TEST_F(ClpLinkReplies, ALinesTextAndAReplysTokensStayWithinTheirFields) {
    // Filling the whole line with 'x' leaves its text without a terminating zero. The three flags
    // are then cleared, since they would otherwise read as nonzero.
    std::vector<uint8_t> line(CLP_MSGLINE_SIZE, 'x');
    kvtPut32(line.data(), line.size(), CLPF_msgline_last, 0);
    kvtPut32(line.data(), line.size(), CLPF_msgline_newline, 0);
    kvtPut32(line.data(), line.size(), CLPF_msgline_convert, 0);
    put(line);
    std::vector<uint8_t> last(CLP_MSGLINE_SIZE, 0);
    kvtPut32(last.data(), last.size(), CLPF_msgline_last, 1);
    put(last);
    std::vector<uint8_t> block(CLP_CMDCB_SIZE, 0);
    // Offset 16 in the sqlca is the length of the message tokens. The reply claims 0x7FFF, or
    // 32,767, and the read must cut it to the 70 bytes that the field holds.
    kvtPut16(block.data(), block.size(), kvtRecordField{CLPF_cmdcb_sqlca.offset + 16, 2}, 0x7FFF);
    kvtPut32(block.data(), block.size(), kvtBlockSlotAddress(0), 0xDEADBEEF);
    kvtPut32(block.data(), block.size(), CLPF_cmdcb_has_blocks, 1);
    put(block);
    // All three elements have the same priority and are read in the order written: the long line,
    // the empty line marked last, then the control block.
    EXPECT_EQ(clp_bp_read_msglines(1), 0);
    EXPECT_EQ(clptest::screen().size(), CLPF_msgline_text.width - 1);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlerrml, 70);
    // The address word that came back is never used: nothing is held.
    EXPECT_EQ(clp_blocks_held(), 0);
    EXPECT_EQ(clp_block_data(0), nullptr);
}

}  // namespace
