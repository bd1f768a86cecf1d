// The writing media controller as a real EDU driven by a scripted agent
// (`ctest -R MediaController`): a stream on a disk file of its image tree,
// on a FIFO read by a thread and on the test vendor library, each walked
// by kvtimg; a full disk and the end of a vendor medium followed by a new
// device; the drain; the silent ends; an unload target that exists; a FIFO
// whose reader went away; four writers at once numbering their media.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "kvtfault.h"
#include "mediastreams.h"

namespace {

using namespace mediatest;

// Runs sqlumMCMain as a writer and plays its agent: filled buffers go in on the full queue,
// written ones return on the empty queue, and replies arrive on a queue of their own. openWriter
// takes the controller through the opening exchange, which the test with four writers spells out
// step by step. The resulting media are then checked as one image by verify, where an empty string
// means no complaint. The media numbers come from the sequence state in env_, which all
// controllers of a test share. Injected faults apply to the process, so they are armed at an exact
// point in the exchange and cleared after each test.
class MediaController : public testing::Test {
protected:
    // A failed ASSERT leaves the test body at once, so an armed fault is cleared here and not left
    // to strike the next test.
    void TearDown() override { kvtFaultReset(); }
    Env env_;
};

TEST_F(MediaController, AWriterPutsAStreamOnADiskFileOfItsImageTree) {
    const Stream s = imageStream(65536);
    ASSERT_GE(s.buffers.size(), 3u);
    const std::string root = env_.folder("images");
    writeStream(env_, s, 'L', root);
    // The controller builds its own folders below the root, so the file is found by walking the
    // tree. Both the file (0600) and the folder holding it (0700) must be open to the owner alone.
    const auto files = filesUnder(root);
    ASSERT_EQ(files.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(files[0]).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(verify(files), "");
}

TEST_F(MediaController, AWriterPutsAStreamOnAFifoReadByAThread) {
    const Stream s = imageStream(65536);
    const std::string fifo = env_.file("stream.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bytes got;
    // Opening a FIFO waits for the other end, so the reader needs a thread of its own, started
    // before the writer opens its side.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    writeStream(env_, s, 'L', fifo);
    // The reader finishes only when the writer has closed the FIFO, and got may be read only after
    // the join.
    reader.join();
    const std::string copy = env_.file("stream.001");
    // The stream object is a temporary: it is flushed and closed at the end of this statement,
    // before verify opens the copy.
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(got.data()), long(got.size()));
    EXPECT_EQ(verify({copy}), "");
}

TEST_F(MediaController, AWriterPutsAStreamOnTheTestVendorLibrary) {
    const Stream s = imageStream(65536);
    writeStream(env_, s, 'O', "vendor", TEST_VENDOR_LIBRARY, env_.options());
    const auto objects = filesUnder(env_.objects());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(verify(objects), "");
}

TEST_F(MediaController, ADiskFullIsAWarningAndANewDeviceTakesTheNextNumberBeforeAnyBuffer) {
    Stream s = imageStream(65536);
    // The tail records how many media the image has, so it has to say 2 before the stream is split
    // over two devices.
    setTailMedia(s, 2);
    ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    const std::string first = env_.folder("first"), second = env_.folder("second");
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD, 'L', first, s);
    ASSERT_TRUE(openWriter(agent, init));
    Buffers buffers(s);
    // Writes counted from here: the second buffer finds the disk full.
    ASSERT_EQ(kvtFaultSet("write:2:enospc"), 0);
    for (size_t i = 0; i < buffers.size(); ++i) agent.buffer(&buffers[i], agent.full());
    // Just the first buffer comes back before the warning; the one that met the full disk stays
    // with the controller for the next device.
    ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    const auto& w = agent.lastAs<SQLU_WARNING_MSG>();
    EXPECT_EQ(w.ca.sqlcode, SQLUM_DISK_FULL);
    EXPECT_EQ(std::string(w.ca.sqlerrmc, size_t(w.ca.sqlerrml)), first);
    SQLU_NEW_DEVICE_MSG next{};
    next.head = {sizeof next, sqluKind::SQLU_NEW_DEVICE_MSG, SQLU_ACTION_LOAD, agent.id()};
    std::snprintf(next.deviceName, sizeof next.deviceName, "%s", second.c_str());
    agent.send(&next.head);
    // The new medium announces number 2 before any further buffer returns.
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_SEQUENCE_NO_MSG);
    EXPECT_EQ(agent.lastAs<SQLU_DEVICE_MSG>().sequence, 2);
    // Counting resumes at 1, so the buffer that failed on the first disk has to come back as well,
    // now written to the second.
    for (size_t i = 1; i < buffers.size(); ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
    agent.control(sqluKind::SQLU_END_OF_LOAD_MSG, agent.full());
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_LOAD_MSG);
    EXPECT_TRUE(agent.waitEnded());
    auto files = filesUnder(first);
    const auto more = filesUnder(second);
    // The files are put in the order of their media, first folder before second, ahead of the
    // check.
    files.insert(files.end(), more.begin(), more.end());
    ASSERT_EQ(files.size(), 2u);
    // Two media of one image, the second's tail counting them.
    EXPECT_EQ(verify(files), "");
}

TEST_F(MediaController, TheEndOfAVendorMediumIsAWarningAndTheNewDeviceOpensTheNextObject) {
    Stream s = imageStream(65536);
    setTailMedia(s, 2);
    // Each object takes the header and half of the buffers.
    const size_t half = (s.buffers.size() + 1) / 2;
    ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD, 'O', "vendor", s);
    std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", TEST_VENDOR_LIBRARY);
    // The limit is the 4096-byte header plus whole buffers: with half = 2 it is 4096 + 131072 =
    // 135168. The first half fits exactly, and the next buffer meets the end of the medium.
    const std::string options = env_.options("fault=eom:" + std::to_string(4096 + half * 65536));
    // The message carries only a pointer, so the option text needs a named string that lives as
    // long as the controller may read it.
    init.vendorOptions = options.c_str();
    ASSERT_TRUE(openWriter(agent, init));
    Buffers buffers(s);
    for (size_t i = 0; i < buffers.size(); ++i) agent.buffer(&buffers[i], agent.full());
    for (size_t i = 0; i < half; ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    EXPECT_EQ(agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode, SQLUM_END_OF_TAPE);
    EXPECT_STREQ(agent.lastAs<SQLU_WARNING_MSG>().text, "Media controller -- vendor device end of tape");
    SQLU_NEW_DEVICE_MSG next{};
    next.head = {sizeof next, sqluKind::SQLU_NEW_DEVICE_MSG, SQLU_ACTION_LOAD, agent.id()};
    std::snprintf(next.deviceName, sizeof next.deviceName, "vendor");
    agent.send(&next.head);
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_SEQUENCE_NO_MSG);
    EXPECT_EQ(agent.lastAs<SQLU_DEVICE_MSG>().sequence, 2);
    // The buffer that met the end of the first object is the first of these; it is written to the
    // second object and not lost.
    for (size_t i = half; i < buffers.size(); ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
    agent.control(sqluKind::SQLU_END_OF_LOAD_MSG, agent.full());
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_LOAD_MSG);
    EXPECT_TRUE(agent.waitEnded());
    const auto objects = filesUnder(env_.objects());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(verify(objects), "");
}

TEST_F(MediaController, ALoadCopysTailCountsItsMediaAndEndsTheWriter) {
    Stream s = imageStream(65536);
    ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    const std::string root = env_.folder("copy");
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD, 'L', root, s);
    ASSERT_TRUE(openWriter(agent, init));
    Buffers buffers(1, 65536);
    agent.buffer(&buffers[0], agent.full());
    ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr);
    // The end travels on the full queue, behind the buffers, and the controller answers with the
    // same kind after writing the tail.
    agent.control(sqluKind::SQLU_END_LOAD_W_READ_MSG, agent.full());
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_LOAD_W_READ_MSG);
    EXPECT_EQ(agent.last().size(), sizeof(SQLU_END_MSG));
    EXPECT_TRUE(agent.waitEnded());
    const auto files = filesUnder(root);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), 4096u + 65536u + 4096u) << "header, buffer, tail block";
    std::ifstream in(files[0], std::ios::binary);
    // The tail block begins at 4096 + 65536 = 69632, right behind the header and the single
    // buffer; only its first 24 bytes are looked at.
    in.seekg(4096 + 65536);
    uint8_t tail[24] = {};
    in.read(reinterpret_cast<char*>(tail), sizeof tail);
    // Thirteen characters are compared, the trailing blank included; the zero byte that follows is
    // checked on its own.
    EXPECT_EQ(std::memcmp(tail, "SQLUBRCKTAIL ", 13), 0);
    EXPECT_EQ(tail[13], 0);
    EXPECT_EQ(tail[16], 24);
    EXPECT_EQ(tail[20], 1) << "nextSeqNum - 1: one medium";
}

TEST_F(MediaController, ADrainWritesWhatIsQueuedAndAFailedWriteStopsItWithoutAnEnd) {
    const Stream s = imageStream(65536);
    for (const bool failing : {false, true}) {
        // Both passes share one Env, so the numbering is started afresh for the second.
        sqluInitSeqShared(&env_.shared());
        ScriptedAgent agent(&env_.shared());
        agent.start(sqlumMCMain);
        const std::string root = env_.folder(failing ? "failing" : "draining");
        SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_BACKUP, 'L', root, s);
        Buffers buffers(s);
        // Everything is queued before the medium starts; the agent's last
        // word overtakes the buffers, so the drain writes them all.
        ASSERT_TRUE(openWriter(agent, init, [&] {
            for (size_t i = 0; i < buffers.size(); ++i) agent.buffer(&buffers[i], agent.full());
            SQLU_END_MSG drain{};
            drain.head = {sizeof drain - 4, sqluKind::SQLU_END_BKUP_W_READ_MSG, 0, agent.id()};
            // Queued directly to set its priority: the message has to be seen while all the
            // buffers are still waiting behind it.
            ASSERT_EQ(sqlowque(agent.full(), &drain, SQLO_QUE_PRIORITY_CONTROL), 0);
            if (failing) {
                ASSERT_EQ(kvtFaultSet("write:3:eio"), 0);  // the header, the first buffer, then the second
            }
        }));
        if (!failing) {
            for (size_t i = 0; i < buffers.size(); ++i) ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr) << i;
            ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_END_OF_BACKUP_MSG);
            const auto& end = agent.lastAs<SQLU_END_MSG>();
            EXPECT_EQ(end.buffersWritten, buffers.size() + 1) << "the header and every buffer";
            EXPECT_TRUE(agent.waitEnded());
            EXPECT_EQ(verify(filesUnder(root)), "");
        } else {
            // The first buffer was written before the fault, so it alone returns on the empty
            // queue.
            ASSERT_NE(agent.bufferFrom(agent.empty()), nullptr);
            ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
            EXPECT_EQ(agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode, SQLUM_IO_ERROR);
            EXPECT_EQ(agent.replyKind(1), 0xFFFFu) << "no end message after a failed drain";
            // The test reads the full queue itself here. The third write was buffers[1], and
            // finding it at the head shows that the failed buffer went back in front of those
            // never tried.
            SQLU_XFER_BUFFER* back = agent.bufferFrom(agent.full());
            ASSERT_NE(back, nullptr) << "the buffer is back on the full-buffer queue";
            EXPECT_EQ(back, &buffers[1]) << "ahead of the buffers behind it";
        }
        kvtFaultReset();
    }
}

TEST_F(MediaController, SilentEndsAndRefusedTargets) {
    struct Case {
        const char* what;
        int32_t action;
        std::string device;
        // Added to the agent's own id, so 99 makes the INITIATE look as if another thread had sent
        // it.
        uint32_t sender;  // 0: the agent's
        // 0xFFFF stands for no reply within the wait.
        uint32_t firstReply;
        int32_t code;  // of a warning or error
    } cases[] = {
        {"an INITIATE from another thread ends the controller silently", SQLU_ACTION_BACKUP, env_.folder("a"), 99, 0xFFFF,
         0},
        {"an unload to an existing file", SQLU_ACTION_UNLOAD, env_.file("exists"), 0, sqluKind::SQLU_WARNING_MSG,
         SQLUM_DEVICE_ERROR},
        {"a device that does not exist", SQLU_ACTION_BACKUP, env_.file("missing/x"), 0, sqluKind::SQLU_WARNING_MSG,
         SQLUM_BAD_DEVICE},
        {"an action a writer does not take", SQLU_ACTION_RESTORE, env_.folder("b"), 0, sqluKind::SQLU_ERROR_MSG, -93},
        {"a device of no known type", SQLU_ACTION_BACKUP, env_.file("socket"), 0, sqluKind::SQLU_ERROR_MSG,
         SQLUM_BAD_DEVICE},
    };
    // The cases above hold only paths; the existing file and the socket are created before the
    // loop uses them.
    std::ofstream(env_.file("exists")) << "x";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", env_.file("socket").c_str());
    // Binding is enough to create a socket node at the path, which gives the controller something
    // that exists but is no device type it handles; nothing listens on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Stream s = imageStream(65536);
    for (const Case& c : cases) {
        ScriptedAgent agent(&env_.shared());
        agent.start(sqlumMCMain);
        SQLU_INITIATE_MSG init = initiateFor(c.action, 'L', c.device, s);
        // The header is written after initiateFor so that the case can choose the sender.
        init.head = {sizeof init, sqluKind::SQLU_INITIATE_MSG, c.action, agent.id() + c.sender};
        agent.send(&init.head);
        // Where silence is expected the wait is 1 in place of 20, since that wait always runs to
        // its end.
        EXPECT_EQ(agent.replyKind(c.firstReply == 0xFFFF ? 1 : 20), c.firstReply) << c.what;
        if (c.firstReply == sqluKind::SQLU_WARNING_MSG) {
            // A warning carries its code in sqlcode, an error in condition, so the two kinds are
            // checked separately.
            EXPECT_EQ(agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode, c.code) << c.what;
        }
        if (c.firstReply == sqluKind::SQLU_ERROR_MSG) {
            EXPECT_EQ(agent.lastAs<SQLU_ERROR_MSG>().condition, c.code) << c.what;
        }
        // Silence alone could also mean a controller still waiting, so this case must show that it
        // ended.
        if (c.sender) {
            EXPECT_TRUE(agent.waitEnded()) << c.what;
        }
    }
    close(sock);
    // TERMINATE in state 0 opens nothing and answers nothing.
    ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    agent.control(sqluKind::SQLU_TERMINATE_MSG);
    EXPECT_TRUE(agent.waitEnded());
    // The controller has ended, so any answer would already be queued and no wait is needed.
    EXPECT_EQ(agent.replyKind(0), 0xFFFFu);
}

TEST_F(MediaController, AFifoWhoseReaderWentAwayIsAnInputOutputWarning) {
    const Stream s = imageStream(65536);
    const std::string fifo = env_.file("gone.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        char head[16];
        in.read(head, sizeof head);  // reads a little, then goes away
    });
    ScriptedAgent agent(&env_.shared());
    agent.start(sqlumMCMain);
    SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_LOAD, 'L', fifo, s);
    // The open succeeds because the reader thread still holds its end, and the reader gets its 16
    // bytes from what the writer sends first.
    ASSERT_TRUE(openWriter(agent, init));
    // After the join the read end is closed for certain, so the next write meets a FIFO without a
    // reader. Without it the write could still succeed.
    reader.join();
    Buffers buffers(s);
    agent.buffer(&buffers[0], agent.full());
    ASSERT_EQ(agent.replyKind(), sqluKind::SQLU_WARNING_MSG);
    const auto& w = agent.lastAs<SQLU_WARNING_MSG>();
    EXPECT_EQ(w.ca.sqlcode, SQLUM_IO_ERROR);
    // The token area is searched for the path, as other tokens may stand beside it.
    EXPECT_NE(std::string(w.ca.sqlerrmc, size_t(w.ca.sqlerrml)).find(fifo), std::string::npos);
    agent.control(sqluKind::SQLU_TERMINATE_MSG);
    EXPECT_TRUE(agent.waitEnded()) << "the process lives on: SIGPIPE never reached it";
}

TEST_F(MediaController, FourWritersAtOnceNumberTheirMediaOnce) {
    const Stream s = imageStream(65536);
    // Held by pointer, so each agent keeps its address while the vector grows under controllers
    // already running.
    std::vector<std::unique_ptr<ScriptedAgent>> agents;
    std::set<int16_t> numbers;
    std::vector<Buffers> buffers;
    for (int i = 0; i < 4; ++i) {
        agents.push_back(std::make_unique<ScriptedAgent>(&env_.shared()));
        agents.back()->start(sqlumMCMain);
    }
    for (int i = 0; i < 4; ++i) {
        SQLU_INITIATE_MSG init = initiateFor(SQLU_ACTION_BACKUP, 'L', env_.folder("four"), s);
        agents[size_t(i)]->initiate(init);
    }
    // All four controllers are taken through each step before any goes on to the next, so they
    // reach the numbering at about the same time.
    for (auto& a : agents) {
        ASSERT_EQ(a->replyKind(), sqluKind::SQLU_PARMSOK_MSG);
        a->control(sqluKind::SQLU_CONTINUE_MSG);
    }
    for (auto& a : agents) {
        ASSERT_EQ(a->replyKind(), sqluKind::SQLU_MEDIA_TYPE_MSG);
        a->control(sqluKind::SQLU_CONTINUE_MSG);
    }
    for (auto& a : agents) {
        ASSERT_EQ(a->replyKind(), sqluKind::SQLU_SEQUENCE_NO_MSG);
        // The set drops duplicates, so a number given out twice would leave fewer than four
        // entries. Which writer gets which number is left open.
        numbers.insert(a->lastAs<SQLU_DEVICE_MSG>().sequence);
        // No buffer is sent: each writer ends its medium right after the opening exchange.
        a->control(sqluKind::SQLU_END_OF_BACKUP_MSG, a->full());
    }
    EXPECT_EQ(numbers, (std::set<int16_t>{1, 2, 3, 4}));
    for (auto& a : agents) {
        ASSERT_EQ(a->replyKind(), sqluKind::SQLU_END_OF_BACKUP_MSG);
        EXPECT_TRUE(a->waitEnded());
    }
    // All four wrote below the same folder, so four files also show that none replaced another's.
    EXPECT_EQ(filesUnder(env_.folder("four")).size(), 4u);
}

}  // namespace
