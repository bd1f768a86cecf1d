// The media reader as a real EDU driven by a scripted agent
// (`ctest -R MediaReader`): a restore reads an image written by a writer
// from a disk file and from the test vendor library back into buffers with
// the same bytes and reports the tail once; a load reads its input; a file
// without a media header, a header of no known level and a header read
// already are reported; two readers of one restore set never share a file;
// TERMINATE while reading from the vendor library abandons the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "kvtclock.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "mediastreams.h"

namespace {

using namespace mediatest;

// Each test plays the agent: it prepares an input, starts sqlumMRMain and answers the reader's
// messages in the order they come. openReader() covers the exchange up to the media type, and
// restore() carries on from there through the header, the buffers and the closing handshake. Tests
// that read an image set the shared sequence state anew first, because the writer used the same
// block. TearDown puts the fault points and the clock back, since both would outlast a test.
class MediaReader : public testing::Test {
protected:
    void TearDown() override {
        kvtFaultReset();
        kvtClockReset();
    }

    // Starts a reader and takes it through INITIATE, PARMSOK and the media
    // type; false when a reply was not the expected one.
    bool openReader(ScriptedAgent& agent, SQLU_INITIATE_MSG& init) {
        agent.start(sqlumMRMain);
        agent.initiate(init);
        if (agent.replyKind() != sqluKind::SQLU_PARMSOK_MSG) return false;
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        // On true the reader has announced its media type and the caller owes it the next
        // CONTINUE; the media header has not been reported yet.
        return agent.replyKind() == sqluKind::SQLU_MEDIA_TYPE_MSG;
    }

    // Reads a whole restore: every buffer's bytes as handed on, the tail
    // messages, and the code of the warning that ended it.
    struct Restored {
        std::vector<Bytes> buffers;
        int tails = 0;
        // 0 means that no warning came, and -1 that the closing reply was not the expected one.
        int32_t endWarning = 0;
        uint32_t chosenSize = 0;
    };
    // The caller prepares the shared state and passes an agent that has not been started. An early
    // return gives an empty result, which is why the callers assert the number of buffers before
    // they index them.
    Restored restore(ScriptedAgent& agent, SQLU_INITIATE_MSG& init, size_t expected) {
        Restored r;
        if (!openReader(agent, init)) return r;
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        if (agent.replyKind() != sqluKind::SQLU_MEDIA_HEADER_MSG) return r;
        r.chosenSize = agent.lastAs<SQLU_MEDIA_HEADER_MSG>().bufferSize;
        // Full buffers are not handed back to the reader, so the pool must cover the whole image;
        // the two extra ones leave room for the reads that find the end.
        Buffers empty(expected + 2, init.bufferSize);
        for (size_t i = 0; i < empty.size(); ++i) agent.buffer(&empty[i], agent.empty());
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        for (size_t i = 0; i < expected; ++i) {
            SQLU_XFER_BUFFER* b = agent.bufferFrom(agent.full());
            if (!b) break;
            // The bytes are copied because the pool goes away when this function returns.
            r.buffers.emplace_back(b->data, b->data + b->used);
        }
        // Every tail message up to the first other message is counted, so a tail reported twice
        // would show as 2. Anything but a tail or a warning also ends the loop and leaves
        // endWarning at 0.
        for (;;) {
            const uint32_t kind = agent.replyKind();
            if (kind == sqluKind::SQLU_TAIL_MSG) {
                ++r.tails;
                continue;
            }
            if (kind == sqluKind::SQLU_WARNING_MSG) r.endWarning = agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode;
            break;
        }
        agent.control(sqluKind::SQLU_END_OF_RESTORE_MSG);
        // A wrong closing reply overwrites the warning's code, so a test that checks the code also
        // checks the handshake.
        if (agent.replyKind() != sqluKind::SQLU_END_OF_RESTORE_MSG) r.endWarning = -1;
        EXPECT_TRUE(agent.waitEnded());
        return r;
    }

    Env env_;
};

TEST_F(MediaReader, ARestoreReadsADiskImageBackIntoTheSameBytesAndReportsTheTailOnce) {
    const Stream s = imageStream(65536);
    const std::string root = env_.folder("images");
    writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
    sqluInitSeqShared(&env_.shared());
    ScriptedAgent agent(&env_.shared());
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'L', root, s);
    init.tailDetection = 1;
    const Restored r = restore(agent, init, s.buffers.size());
    ASSERT_EQ(r.buffers.size(), s.buffers.size());
    for (size_t i = 0; i < s.buffers.size(); ++i) EXPECT_EQ(r.buffers[i], s.buffers[i]) << i;
    EXPECT_EQ(r.tails, 1);
    // After its one file the reader looks for another of the set, so a restore from disk ends for
    // want of files and not with the end of a file.
    EXPECT_EQ(r.endWarning, SQLUM_NO_FILE_LEFT);
    EXPECT_EQ(r.chosenSize, 65536u);
}

TEST_F(MediaReader, ARestoreReadsAVendorImageBack) {
    const Stream s = imageStream(65536);
    writeStream(env_, s, 'O', "vendor", TEST_VENDOR_LIBRARY, env_.options(), SQLU_ACTION_BACKUP);
    sqluInitSeqShared(&env_.shared());
    ScriptedAgent agent(&env_.shared());
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'O', "vendor", s);
    std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", TEST_VENDOR_LIBRARY);
    // vendorOptions is a plain pointer into this string, so the string has to live until the
    // reader has ended, which restore() waits for.
    const std::string options = env_.options();
    init.vendorOptions = options.c_str();
    init.tailDetection = 1;
    const Restored r = restore(agent, init, s.buffers.size());
    ASSERT_EQ(r.buffers.size(), s.buffers.size());
    for (size_t i = 0; i < s.buffers.size(); ++i) EXPECT_EQ(r.buffers[i], s.buffers[i]) << i;
    EXPECT_EQ(r.tails, 1);
    EXPECT_EQ(r.endWarning, SQLUM_NO_FILE_LEFT);
}

TEST_F(MediaReader, AnImageOfOneMegabyteBuffersIsReadInWholeNumbersOfThem) {
    const Stream s = imageStream(1u << 20, 4);
    const std::string root = env_.folder("large");
    writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
    struct Case {
        uint32_t given, chosen;
        bool logged;
    } cases[] = {{4u << 20, 4u << 20, false}, {3u << 20, 2u << 20, true}, {512u << 10, 1u << 20, true}};
    for (const Case& c : cases) {
        // The same image is read three times; without a new sequence state the second round would
        // find it claimed.
        sqluInitSeqShared(&env_.shared());
        ScriptedAgent agent(&env_.shared());
        SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'L', root, s);
        init.tailDetection = 1;
        init.bufferSize = c.given;
        ASSERT_TRUE(openReader(agent, init));
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_HEADER_MSG);
        EXPECT_EQ(agent.lastAs<SQLU_MEDIA_HEADER_MSG>().bufferSize, c.chosen) << c.given;
        // The log grows over the rounds, so the line is searched with both numbers, such as
        // 3145728 to 2097152, and an earlier round cannot satisfy a later one.
        const std::string line = "Transfer buffer size was changed from " + std::to_string(c.given) + " to " +
                                 std::to_string(c.chosen);
        EXPECT_EQ(env_.diagLog().find(line) != std::string::npos, c.logged) << line;
        // The chosen size is known from the header message, so the round stops here without
        // handing over a buffer.
        agent.control(sqluKind::SQLU_TERMINATE_MSG);
        EXPECT_TRUE(agent.waitEnded());
    }
    // The size that already fits must not be logged with any target, while the loop looked just
    // for 4194304 to 4194304.
    EXPECT_EQ(env_.diagLog().find("Transfer buffer size was changed from 4194304"), std::string::npos);
}

TEST_F(MediaReader, ALoadReadsItsInputFileIntoAlignedBuffers) {
    Bytes data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
    const std::string input = env_.file("input.del");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    ScriptedAgent agent(&env_.shared());
    Stream none;
    none.header.assign(4096, 0);
    none.transfer = 32768;
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD, 'L', input, none);
    init.tailDetection = 2;  // no media header, no tail
    agent.start(sqlumMRMain);
    agent.initiate(init);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_PARMSOK_MSG);
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_TYPE_MSG);
    // A load sends its header message straight after the media type. A CONTINUE in between, as a
    // restore needs, would be one message too many.
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_HEADER_MSG);
    Buffers empty(6, 32768);
    for (size_t i = 0; i < empty.size(); ++i) agent.buffer(&empty[i], agent.empty());
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    Bytes got;
    // 100000 bytes are three full buffers of 32768, together 98304, and a fourth with 1696.
    for (int i = 0; i < 4; ++i) {
        SQLU_XFER_BUFFER* b = agent.bufferFrom(agent.full());
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % 4096, 0u);
        EXPECT_EQ(b->flags, i == 0 ? 1u : 0u) << "the first buffer after the header is marked";
        got.insert(got.end(), b->data, b->data + b->used);
    }
    EXPECT_EQ(got, data);
    // With tail detection off the end warning is the very next message after the data; a tail
    // message here would fail the test.
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    EXPECT_EQ(agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode, SQLUM_END_OF_FILE);
    agent.control(sqluKind::SQLU_END_OF_LOAD_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_LOAD_MSG);
    EXPECT_TRUE(agent.waitEnded());
}

TEST_F(MediaReader, AWriterKilledMidwayLeavesAMediumThatReadsBackAsIncomplete) {
    const Stream s = imageStream(65536);
    ASSERT_GE(s.buffers.size(), 3u);
    const std::string root = env_.folder("killed");
    // The kill point ends the whole process, so the writer runs in a child; what it had written by
    // then stays in the file for the parent to read.
    const std::vector<int> status = zqtest::inChildren({[&] {
        kvtKillPointSet("media.buffer.written", 2);
        writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
        return 0;
    }});
    ASSERT_EQ(status, std::vector<int>{KVT_KILLPOINT_STATUS}) << "the writer's process ends after its second buffer";
    const auto files = filesUnder(root);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(verify(files).find("(-2538)"), std::string::npos) << "an image without its tail";
    // A reader gives back what was written and reports no tail: the agent
    // sees the image is incomplete; nothing hangs.
    sqluInitSeqShared(&env_.shared());
    ScriptedAgent agent(&env_.shared());
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'L', root, s);
    init.tailDetection = 1;
    // Two buffers are expected because the writer ended at its second one.
    const Restored r = restore(agent, init, 2);
    ASSERT_EQ(r.buffers.size(), 2u);
    EXPECT_EQ(r.buffers[0], s.buffers[0]);
    EXPECT_EQ(r.buffers[1], s.buffers[1]);
    EXPECT_EQ(r.tails, 0);
    // The reader treats the missing tail as no error of its own: the warning is the same as for a
    // complete image, and the tail count alone tells them apart.
    EXPECT_EQ(r.endWarning, SQLUM_NO_FILE_LEFT);
}

TEST_F(MediaReader, HeadersThatCannotBeTrustedAreReported) {
    struct Case {
        const char* what;
        // Each function changes a few bytes of a valid header, which are read with the low byte
        // first. 0xE8, 0x03 makes the sequence number 1000, and a low byte of 1 turns the transfer
        // size 65536 into 65537, which is not a multiple of 4096.
        void (*spoil)(Bytes& header);
        int32_t code;
    } cases[] = {
        {"a file without a media header", [](Bytes& h) { std::memcpy(h.data(), "NOTAHEADER!!!", 13); },
         SQLUM_NO_MEDIA_HEADER},
        {"a header of no known level", [](Bytes& h) { h[60] = 0x00, h[61] = 0x07; }, SQLUM_BAD_HEADER},
        {"a transfer size of 0", [](Bytes& h) { std::memset(h.data() + 468, 0, 4); }, SQLUM_BAD_HEADER},
        {"a transfer size that is not whole pages", [](Bytes& h) { h[468] = 0x01; }, SQLUM_BAD_HEADER},
        {"a sequence number out of range", [](Bytes& h) { h[52] = 0xE8, h[53] = 0x03; }, SQLUM_SEQ_MISMATCH},
    };
    const Stream s = imageStream(65536);
    int n = 0;
    for (const Case& c : cases) {
        const std::string root = env_.folder("spoilt" + std::to_string(n++));
        // The writer numbers its media from the shared state, so it is set anew before the write
        // as well as before the read; otherwise the numbers would run on from case to case.
        sqluInitSeqShared(&env_.shared());
        writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
        const auto files = filesUnder(root);
        ASSERT_EQ(files.size(), 1u);
        Bytes header(4096);
        {
            // Opening for both reading and writing keeps the rest of the image. The seek is also
            // what the stream requires between a read and a write, and the end of this scope
            // flushes the change before the reader opens the file.
            std::fstream f(files[0], std::ios::binary | std::ios::in | std::ios::out);
            f.read(reinterpret_cast<char*>(header.data()), 4096);
            c.spoil(header);
            f.seekp(0);
            f.write(reinterpret_cast<const char*>(header.data()), 4096);
        }
        sqluInitSeqShared(&env_.shared());
        ScriptedAgent agent(&env_.shared());
        SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'L', root, s);
        init.tailDetection = 1;
        // The reader gets this far even with a spoilt header, because it reports on the header
        // after the next CONTINUE.
        ASSERT_TRUE(openReader(agent, init)) << c.what;
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        const uint32_t kind = agent.replyKind();
        ASSERT_TRUE(kind == sqluKind::SQLU_WARNING_MSG || kind == sqluKind::SQLU_ERROR_MSG) << c.what << " " << kind;
        // The two kinds of message carry their code in different fields.
        const int32_t code = kind == sqluKind::SQLU_WARNING_MSG ? agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode
                                                                : agent.lastAs<SQLU_ERROR_MSG>().condition;
        EXPECT_EQ(code, c.code) << c.what;
    }
}

TEST_F(MediaReader, AHeaderReadAlreadyIsAWarningWithTheFirstFreeNumber) {
    const Stream s = imageStream(65536);
    const std::string root = env_.folder("again");
    writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
    sqluInitSeqShared(&env_.shared());
    // This has to follow sqluInitSeqShared(), which would clear the mark again.
    env_.shared().slots[1] = '3';  // medium 1 was read before
    ScriptedAgent agent(&env_.shared());
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD_COPY_RESTORE, 'L', filesUnder(root)[0], s);
    init.tailDetection = 1;
    ASSERT_TRUE(openReader(agent, init));
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    const auto& w = agent.lastAs<SQLU_WARNING_MSG>();
    EXPECT_EQ(w.ca.sqlcode, SQLUM_SEQ_DONE_ALREADY);
    const std::string tokens(w.ca.sqlerrmc, size_t(w.ca.sqlerrml));
    // The tokens are separated by the byte 0xFF and the second is the number to use next: with 1
    // taken, that is 2. The text's length comes from sqlerrml, not from a closing zero byte.
    EXPECT_EQ(tokens.substr(tokens.find('\xFF') + 1), "2");
}

TEST_F(MediaReader, TwoReadersOfOneRestoreSetNeverClaimTheSameFile) {
    // A set of four files, each one medium of the same image.
    Stream s = imageStream(65536);
    const std::string root = env_.folder("set");
    // The sequence state is not reset between these writes, so the four files carry the numbers 1
    // to 4.
    for (int i = 0; i < 4; ++i) writeStream(env_, s, 'L', root, "", "", SQLU_ACTION_BACKUP);
    ASSERT_EQ(filesUnder(root).size(), 4u);
    // Reset once, before either thread starts: a reset in each thread could wipe out claims the
    // other reader had already made.
    sqluInitSeqShared(&env_.shared());
    std::vector<std::vector<int16_t>> seen(2);
    std::vector<int32_t> endWarning(2);
    std::vector<std::thread> agents;
    for (int r = 0; r < 2; ++r) {
        agents.emplace_back([&, r] {
            ScriptedAgent agent(&env_.shared());
            SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'L', root, s);
            init.tailDetection = 1;
            if (!openReader(agent, init)) return;
            agent.control(sqluKind::SQLU_CONTINUE_MSG);
            const uint32_t first = agent.replyKind();
            if (first == sqluKind::SQLU_WARNING_MSG) {
                // The other reader claimed every file first: none is left at the start.
                endWarning[size_t(r)] = agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode;
                agent.control(sqluKind::SQLU_END_OF_RESTORE_MSG);
                EXPECT_TRUE(agent.waitEnded());
                return;
            }
            if (first != sqluKind::SQLU_MEDIA_HEADER_MSG) return;
            // How the files are shared out is not fixed, so each pool is large enough for one
            // reader that gets all four.
            Buffers empty(4 * (s.buffers.size() + 2), 65536);
            for (size_t i = 0; i < empty.size(); ++i) agent.buffer(&empty[i], agent.empty());
            agent.control(sqluKind::SQLU_CONTINUE_MSG);
            for (;;) {
                // The number of buffers is unknown for the same reason, so a bounded wait that
                // brings nothing ends the loop.
                SQLU_XFER_BUFFER* b = agent.bufferFrom(agent.full(), 2);
                if (!b) break;
                // A number is noted when it changes, which gives one entry per file as long as a
                // reader finishes one file before it starts the next.
                if (seen[r].empty() || seen[r].back() != b->mediaSequence) seen[r].push_back(int16_t(b->mediaSequence));
            }
            // Tail messages are passed over here; 0xFFFF stands for a wait without a reply and
            // leaves the warning at 0.
            for (uint32_t kind; (kind = agent.replyKind()) != 0xFFFF;) {
                if (kind == sqluKind::SQLU_WARNING_MSG) {
                    endWarning[size_t(r)] = agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode;
                    break;
                }
            }
            agent.control(sqluKind::SQLU_END_OF_RESTORE_MSG);
            (void)agent.replyKind();
            EXPECT_TRUE(agent.waitEnded());
        });
    }
    for (auto& t : agents) t.join();
    std::vector<int16_t> all = seen[0];
    all.insert(all.end(), seen[1].begin(), seen[1].end());
    std::sort(all.begin(), all.end());
    // Sorting removes the question of who read what. A file claimed twice would give a fifth
    // entry, and a file missed would leave three.
    EXPECT_EQ(all, (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(endWarning, (std::vector<int32_t>{SQLUM_NO_FILE_LEFT, SQLUM_NO_FILE_LEFT}));
}

TEST_F(MediaReader, TerminateWhileReadingFromTheVendorLibraryAbandonsTheObject) {
    const Stream s = imageStream(65536);
    writeStream(env_, s, 'O', "vendor", TEST_VENDOR_LIBRARY, env_.options(), SQLU_ACTION_BACKUP);
    sqluInitSeqShared(&env_.shared());
    // The clock is sped up after the image is written, so the writer still runs at normal speed.
    ASSERT_EQ(kvtClockSetScale(40), 0);
    ScriptedAgent agent(&env_.shared());
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_RESTORE, 'O', "vendor", s);
    std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", TEST_VENDOR_LIBRARY);
    const std::string options = env_.options();
    init.vendorOptions = options.c_str();
    init.tailDetection = 1;
    ASSERT_TRUE(openReader(agent, init));
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_MEDIA_HEADER_MSG);
    // With a single buffer the reader can hand on one piece and then has nothing to fill, so it is
    // still in the middle of the object when TERMINATE comes.
    Buffers empty(1, 65536);
    agent.buffer(&empty[0], agent.empty());
    agent.control(sqluKind::SQLU_CONTINUE_MSG);
    ASSERT_NE(agent.bufferFrom(agent.full()), nullptr);
    agent.control(sqluKind::SQLU_TERMINATE_MSG);
    // The limit counts engine time: 800000 at 40 times the speed is 20000 of real time.
    EXPECT_TRUE(agent.waitEnded(40 * 20000)) << "engine time runs 40 times as fast";
    EXPECT_EQ(countOf(env_.calls(), "sqluvend:2"), 1);
}

}  // namespace
