// What a writer put on a medium, read back by a media reader as real EDUs
// driven by a scripted agent (`ctest -R 'MediaReader|MediaDevice'`): a
// load copy's stream on a disk file, a FIFO and the test vendor library,
// each read as a restore and as a load input into buffers with the same
// bytes and its tail reported once; a restore from a pipe whose writer is
// slow waits it out; a pipe read that fails ends the restore's read; until
// client loads come, a reader of a client's data ends at its start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "kvtclock.h"
#include "sqluint.h"
#include "mediastreams.h"

namespace {

using namespace mediatest;

// Engine time runs this much faster in the slow-writer test; the agent's
// bounded waits grow by the same factor.
constexpr int kScale = 100;

// A feeder of a FIFO holds SIGPIPE back: a write to a reader that went
// away fails instead.
void holdSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
}

struct ReadBack {
    std::vector<Bytes> buffers;
    int tails = 0;
    int32_t endWarning = 0;
};

class MediaReaderReadBack : public testing::Test {
protected:
    void TearDown() override { kvtClockReset(); }

    // The medium a writer of a load copy (action 2) puts on `kind`:
    // "disk" (the image tree under a folder), "fifo" (read by a thread)
    // or "vendor" (the test library). `device` gets what a reader names.
    Bytes writeMedium(const Stream& s, const std::string& kind, std::string& device) {
        sqluInitSeqShared(&env_.shared());
        if (kind == "disk") {
            const std::string root = env_.folder("images");
            writeStream(env_, s, 'L', root);
            const auto files = filesUnder(root);
            EXPECT_EQ(files.size(), 1u);
            device = root;
            loadDevice_ = files.empty() ? "" : files[0];
            return fileBytes(loadDevice_);
        }
        if (kind == "fifo") {
            device = loadDevice_ = fifo();
            Bytes got;
            std::thread reader([&] {
                std::ifstream in(device, std::ios::binary);
                got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            });
            writeStream(env_, s, 'L', device);
            reader.join();
            return got;
        }
        writeStream(env_, s, 'O', "vendor", TEST_VENDOR_LIBRARY, options_);
        const auto objects = filesUnder(env_.objects());
        EXPECT_EQ(objects.size(), 1u);
        device = loadDevice_ = "vendor";
        return objects.empty() ? Bytes{} : fileBytes(objects[0]);
    }

    SQLU_INITIATE_MSG initiate(int32_t action, const std::string& kind, const std::string& device, const Stream& s) {
        SQLU_INITIATE_MSG init = initiateFor(action, kind == "vendor" ? 'O' : 'L', device, s);
        if (kind == "vendor") {
            std::snprintf(init.vendorLibrary, sizeof init.vendorLibrary, "%s", TEST_VENDOR_LIBRARY);
            init.vendorOptions = options_.c_str();
        }
        init.tailDetection = 1;  // a media header, then data and a tail
        return init;
    }

    // Reads a medium back through a reader of `init`; a load has no media
    // type step of its own and reads into aligned buffers. `wait` bounds
    // each wait of the agent (seconds of engine time).
    ReadBack read(SQLU_INITIATE_MSG& init, size_t expected, int32_t wait = 20) {
        ReadBack r;
        const bool load = init.head.action == SQLU_ACTION_LOAD;
        sqluInitSeqShared(&env_.shared());
        ScriptedAgent agent(&env_.shared());
        agent.start(sqlumMRMain);
        agent.initiate(init);
        if (agent.replyKind(wait) != sqluKind::SQLU_PARMSOK_MSG) return r;
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        if (agent.replyKind(wait) != sqluKind::SQLU_MEDIA_TYPE_MSG) return r;
        if (!load) agent.control(sqluKind::SQLU_CONTINUE_MSG);
        if (agent.replyKind(wait) != sqluKind::SQLU_MEDIA_HEADER_MSG) return r;
        Buffers empty(expected + 2, init.bufferSize);
        for (size_t i = 0; i < empty.size(); ++i) agent.buffer(&empty[i], agent.empty());
        agent.control(sqluKind::SQLU_CONTINUE_MSG);
        for (size_t i = 0; i < expected; ++i) {
            SQLU_XFER_BUFFER* b = agent.bufferFrom(agent.full(), wait);
            if (!b) break;
            r.buffers.emplace_back(b->data, b->data + b->used);
        }
        for (uint32_t kind; (kind = agent.replyKind(wait)) != 0xFFFF;) {
            if (kind == sqluKind::SQLU_TAIL_MSG) ++r.tails;
            if (kind == sqluKind::SQLU_WARNING_MSG) {
                r.endWarning = agent.lastAs<SQLU_WARNING_MSG>().ca.sqlcode;
                break;
            }
        }
        const uint32_t end = load ? sqluKind::SQLU_END_OF_LOAD_MSG : sqluKind::SQLU_END_OF_RESTORE_MSG;
        agent.control(end);
        if (agent.replyKind(wait) != end) r.endWarning = -1;
        EXPECT_TRUE(agent.waitEnded(wait * 1000));
        return r;
    }

    std::string fifo() {
        const std::string path = env_.file("medium.fifo");
        if (access(path.c_str(), F_OK) != 0) {
            EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        return path;
    }
    static Bytes fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void expectSame(const ReadBack& r, const Stream& s, const std::string& what) {
        ASSERT_EQ(r.buffers.size(), s.buffers.size()) << what;
        for (size_t i = 0; i < s.buffers.size(); ++i) EXPECT_EQ(r.buffers[i], s.buffers[i]) << what << " buffer " << i;
        EXPECT_EQ(r.tails, 1) << what;
    }

    Env env_;
    const std::string options_ = env_.options();
    std::string loadDevice_;  // what a load names: the image file itself
};

TEST_F(MediaReaderReadBack, EveryWrittenMediumReadsBackAsARestoreAndAsALoadInput) {
    // A load reads into buffers of 32768 bytes: the image's transfer size.
    const Stream s = imageStream(32768, 4);
    ASSERT_GE(s.buffers.size(), 3u);
    struct Case {
        const char* medium;
        int32_t restoreEnd;  // the warning that ends a restore of it
    } cases[] = {{"disk", SQLUM_NO_FILE_LEFT}, {"fifo", SQLUM_END_OF_FILE}, {"vendor", SQLUM_NO_FILE_LEFT}};
    for (const Case& c : cases) {
        std::string device;
        const Bytes medium = writeMedium(s, c.medium, device);
        ASSERT_FALSE(medium.empty()) << c.medium;
        if (std::string(c.medium) != "fifo") {
            const std::string copy = env_.file(std::string(c.medium) + ".001");
            std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(medium.data()), long(medium.size()));
            EXPECT_EQ(verify({copy}), "") << c.medium;
        }
        for (const int32_t action : {SQLU_ACTION_RESTORE, SQLU_ACTION_LOAD}) {
            const std::string what = std::string(c.medium) + (action == SQLU_ACTION_LOAD ? " as a load input" : " restored");
            std::thread feeder;
            if (std::string(c.medium) == "fifo")
                feeder = std::thread([&] {
                    holdSigpipe();  // a reader that ends early is the test's finding, not the process's end
                    std::ofstream out(device, std::ios::binary);
                    out.write(reinterpret_cast<const char*>(medium.data()), long(medium.size()));
                });
            SQLU_INITIATE_MSG init = initiate(action, c.medium, action == SQLU_ACTION_LOAD ? loadDevice_ : device, s);
            const ReadBack r = read(init, s.buffers.size());
            if (feeder.joinable()) feeder.join();
            expectSame(r, s, what);
            EXPECT_EQ(r.endWarning, action == SQLU_ACTION_LOAD ? SQLUM_END_OF_FILE : c.restoreEnd) << what;
        }
    }
}

TEST_F(MediaReaderReadBack, ARestoreFromAPipeWaitsOutASlowWriterAndEndsAtItsEnd) {
    const Stream s = imageStream(65536);
    std::string device;
    const Bytes medium = writeMedium(s, "disk", device);
    ASSERT_GT(medium.size(), 4096u + 65536u);
    const std::string pipe = fifo();
    ASSERT_EQ(kvtClockSetScale(kScale), 0);
    bool waitedOut = false;
    std::thread writer([&] {
        holdSigpipe();
        std::ofstream out(pipe, std::ios::binary);
        out.write(reinterpret_cast<const char*>(medium.data()), 4096 + 65536);  // the header and one buffer
        out.flush();
        // The rest only once the reader's wait for it has run out.
        for (int i = 0; i < 600 && !waitedOut; ++i) {
            waitedOut = env_.diagLog().find("Received TIMEOUT") != std::string::npos;
            if (!waitedOut) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        out.write(reinterpret_cast<const char*>(medium.data()) + 4096 + 65536, long(medium.size() - 4096 - 65536));
    });
    SQLU_INITIATE_MSG init = initiate(SQLU_ACTION_RESTORE, "fifo", pipe, s);
    const ReadBack r = read(init, s.buffers.size(), 60 * kScale);
    writer.join();
    EXPECT_TRUE(waitedOut) << "the reader waited for the rest of the medium and said so";
    expectSame(r, s, "a pipe with a slow writer");
    EXPECT_EQ(r.endWarning, SQLUM_END_OF_FILE);
    EXPECT_NE(env_.diagLog().find("Received EOF"), std::string::npos);
    EXPECT_EQ(env_.diagLog().find("Received ERROR"), std::string::npos);
}

TEST(MediaDeviceRestorePipe, AFailedPipeReadEndsTheRestoresReadWithItsCode) {
    Env env;
    auto b = env.block(SQLU_ACTION_RESTORE, 'L', "", "", 0);
    const std::string folder = env.folder("notapipe");
    std::snprintf(b->targetPath, sizeof b->targetPath, "%s", folder.c_str());
    b->deviceType = SQLUM_DEV_PIPE;
    b->file = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // polls readable, reads fail
    ASSERT_GE(b->file, 0);
    b->devOpen = 1;
    Bytes data(4096);
    uint32_t length = 4096;
    const int32_t rc = sqlumReadLocal(b.get(), data.data(), &length);
    EXPECT_EQ(rc, SQLUM_ACCESS_DENIED) << "a folder's read is refused";
    EXPECT_NE(b->reason, 0);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(env.diagLog().find("Received ERROR " + folder), std::string::npos);
    EXPECT_EQ(sqlumCloseLocalDevice(b.get()), 0);
}

TEST(MediaReaderClientQueues, AClientDataReaderWithoutItsQueuesEndsAtItsStart) {
    // A block whose full-buffer and empty-buffer queues were never made.
    SQLU_REMLD_CB cb{};
    EXPECT_EQ(sqlulRemOpenQueue(&cb), int(SQLO_QUEUE_NOT_FOUND));
    EXPECT_EQ(sqlulRemCloseQueue(&cb), 0);
    Env env;
    ScriptedAgent agent(&env.shared());
    agent.parms().remote = &cb;
    agent.start(sqlumMRMain);
    SQLU_INITIATE_MSG init{};
    init.head.action = SQLU_ACTION_LOAD;
    init.deviceClass = 'C';
    agent.initiate(init);
    EXPECT_TRUE(agent.waitEnded());
    EXPECT_EQ(agent.replyKind(1), 0xFFFFu);
}

}  // namespace
