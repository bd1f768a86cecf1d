// A load's media reader whose input comes from the client, as a real EDU
// driven by a scripted agent, over the double of the client-data reader
// (`ctest -R MediaReader`): the client's data in aligned buffers and its
// end as the end of the file, the file flags' and the data's failures as
// their warnings, and a reader whose queues cannot be opened ending before
// its first message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "handoffdoubles.h"
#include "kvtnumbers.h"
#include "scriptedagent.h"

namespace {

using mediatest::ScriptedAgent;

// Plays the agent's side of the message exchange with sqlumMRMain while remotedouble supplies the
// client's bytes and counts the calls made to it. After INITIATE the reader answers PARMSOK, and a
// CONTINUE brings the media type and then the media header. Once empty buffers are queued, a
// second CONTINUE starts the data, which comes back on the full queue. The end of the data and its
// failures arrive as warnings, after which the reader waits for the agent's closing message.
// Replies are taken strictly in order, so a test has to consume each one before it can check the
// next.
class MediaReaderClientData : public testing::Test {
protected:
    void SetUp() override {
        remotedouble::reset();
        sqluInitSeqShared(&shared_);
        remotedouble::clientData.resize(100000);
        // Neighbouring bytes differ and the pattern repeats only after 256 (5, 18, 31 and so on),
        // so a lost or doubled byte shows up in the comparison.
        for (size_t i = 0; i < remotedouble::clientData.size(); ++i)
            remotedouble::clientData[i] = uint8_t(i * 13 + 5);
    }

    // A load reader of a client's file, started and initiated.
    SQLU_INITIATE_MSG initiate(ScriptedAgent& agent) {
        // The client's control block has to be in the parameters before the EDU starts on them.
        agent.parms().remote = &cb_;
        agent.start(sqlumMRMain);
        SQLU_INITIATE_MSG init{};
        init.head.action = SQLU_ACTION_LOAD;
        init.deviceClass = 'C';
        std::snprintf(init.deviceName, sizeof init.deviceName, "%s", kClientName);
        init.bufferSize = 32768;
        init.tailDetection = 2;  // a load input: no media header, no tail
        agent.initiate(init);
        return init;
    }
    // Empty buffers for the reader, with room for its alignment.
    void giveBuffers(ScriptedAgent& agent, size_t count) {
        // Both vectors get their full size before any address is taken, because the reader keeps
        // pointers to the descriptors and their bytes. As fixture members they also outlive the
        // agent, which is local to the test body.
        storage_.assign(count, std::vector<uint8_t>(32768 * 3 + 8192));
        buffers_.assign(count, SQLU_XFER_BUFFER{});
        for (size_t i = 0; i < count; ++i) {
            // The size announced is the transfer size of 32768, although the storage behind it has
            // 106496 bytes; the surplus lets the reader move data up to an aligned address.
            buffers_[i].size = 32768;
            buffers_[i].data = storage_[i].data();
            agent.buffer(&buffers_[i], agent.empty());
        }
    }
    static std::string tokens(const SQLU_WARNING_MSG& w) {
        // The token area is taken by its length field, not up to a terminator; several tokens sit
        // in it with 0xFF between them.
        return std::string(w.ca.sqlerrmc, size_t(w.ca.sqlerrml));
    }

    static constexpr const char* kClientName = "C:\\client only\\input.del";  // no file here
    zqtest::KvtTestInstall install_{1, {}, {}};
    SQLU_SEQ_SHARED shared_;
    SQLU_REMLD_CB cb_{};
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<SQLU_XFER_BUFFER> buffers_;
};

TEST_F(MediaReaderClientData, TheClientsDataFillsAlignedBuffersAndItsEndIsTheEndOfTheFile) {
    ScriptedAgent agent(&shared_);
    initiate(agent);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_PARMSOK_MSG);
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_TYPE_MSG);
    EXPECT_EQ(agent.lastAs<SQLU_DEVICE_MSG>().deviceType, SQLUM_DEV_DISK);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_HEADER_MSG);
    // Six buffers are offered for four that are needed, so the reader does not run short before it
    // meets the end.
    giveBuffers(agent, 6);
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    std::vector<uint8_t> got;
    // 100000 bytes in pieces of 32768 make three full buffers (98304 bytes) and a fourth with the
    // remaining 1696.
    for (int i = 0; i < 4; ++i) {
        SQLU_XFER_BUFFER* b = agent.bufferFrom(agent.full());
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 4096, 0u);
        got.insert(got.end(), b->data, b->data + b->used);
    }
    EXPECT_EQ(got, remotedouble::clientData);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    const auto& w = agent.lastAs<SQLU_WARNING_MSG>();
    EXPECT_EQ(w.ca.sqlcode, SQLUM_END_OF_FILE);
    EXPECT_EQ(tokens(w), kClientName);
    // The end of the file does not end the reader: it stays until this message and answers with
    // the same kind.
    agent.control(sqluKind::SQLU_END_OF_LOAD_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_LOAD_MSG);
    ASSERT_TRUE(agent.waitEnded());
    EXPECT_EQ(remotedouble::openCalls, 1);
    EXPECT_EQ(remotedouble::nextFileCalls, 1);
    EXPECT_EQ(remotedouble::closeCalls, 1) << "the queues are closed once, at the reader's end";
}

TEST_F(MediaReaderClientData, TheFileFlagsAndTheDataFailAsTheirWarnings) {
    const std::string device = kClientName;
    struct Case {
        const char* what;
        // failGetAt counts from 0, and -1 means that no read fails. With 1 the first read succeeds
        // and the second fails, hence one buffer before the warning.
        int nextFile, failGetAt, getAnswer;
        bool mediaType;  // the media type goes to the agent first
        int32_t code;
        // A failure code outside the known answers goes ahead of the device name as a signed
        // decimal: 0x860F0005 gives "-2045837307", then 0xFF, then the name.
        std::string tokens;
        size_t buffers;  // handed on before the warning
    } cases[] = {
        {"no further file", SQLO_NOT_FOUND, -1, 0, false, SQLUM_BAD_DEVICE, device, 0},
        {"flags without data", int(0x860F0005), -1, 0, true, SQLUM_IO_ERROR,
         std::to_string(int32_t(0x860F0005)) + "\xFF" + device, 0},
        {"a failure of the data", 0, 1, SQLO_NOT_OPENABLE, true, SQLUM_IO_ERROR, device, 1},
    };
    for (const Case& c : cases) {
        remotedouble::reset();
        remotedouble::clientData.assign(100000, 7);
        remotedouble::nextFileAnswer = c.nextFile;
        remotedouble::failGetAt = c.failGetAt;
        remotedouble::failGetAnswer = c.getAnswer;
        ScriptedAgent agent(&shared_);
        initiate(agent);
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_PARMSOK_MSG) << c.what;
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        uint32_t kind = agent.replyKind();
        if (c.mediaType) {
            ASSERT_EQ(kind, sqluKind::SQLU_MEDIA_TYPE_MSG) << c.what;
            // From here on kind holds the newest reply not yet checked, so the final check for the
            // warning serves every case however far it got.
            kind = agent.replyKind();
        }
        // Only the data failure gets past the file flags, so only this case sees a media header
        // and needs buffers.
        if (c.failGetAt >= 0) {
            ASSERT_EQ(kind, sqluKind::SQLU_MEDIA_HEADER_MSG) << c.what;
            giveBuffers(agent, 4);
            agent.control(sqluKind::SQLU_CONTINUE_MSG);
            for (size_t i = 0; i < c.buffers; ++i) ASSERT_NE(agent.bufferFrom(agent.full()), nullptr) << c.what;
            kind = agent.replyKind();
        }
        ASSERT_EQ(kind, sqluKind::SQLU_WARNING_MSG) << c.what;
        const auto& w = agent.lastAs<SQLU_WARNING_MSG>();
        EXPECT_EQ(w.ca.sqlcode, c.code) << c.what;
        EXPECT_EQ(tokens(w), c.tokens) << c.what;
        agent.control(sqluKind::SQLU_TERMINATE_MSG);
        ASSERT_TRUE(agent.waitEnded()) << c.what;
        // Whichever step failed, the queues are closed exactly once.
        EXPECT_EQ(remotedouble::closeCalls, 1) << c.what;
    }
}

TEST_F(MediaReaderClientData, AReaderWhoseQueuesCannotBeOpenedEndsBeforeItsFirstMessage) {
    remotedouble::openAnswer = SQLO_NO_MEMORY;
    ScriptedAgent agent(&shared_);
    initiate(agent);
    // Waiting for the end first makes the following check conclusive: an ended reader can send no
    // late reply. The INITIATE stays unanswered because the queues are opened before it is
    // handled.
    ASSERT_TRUE(agent.waitEnded());
    EXPECT_EQ(agent.replyKind(1), 0xFFFFu) << "no reply: the reader ended at its start";
    EXPECT_EQ(remotedouble::openCalls, 1);
    EXPECT_EQ(remotedouble::closeCalls, 1) << "what was opened is closed";
    EXPECT_EQ(remotedouble::getCalls, 0);
}

}  // namespace
