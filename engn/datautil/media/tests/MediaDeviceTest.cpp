// The device layer on a block of the test's own (`ctest -R MediaDevice`):
// the device types from real files, folders, FIFOs and the null device;
// the length a buffer is written with; the tail search and the cut to whole
// units; the restore set's claims; names that do not fit; the transfer-size
// rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "mediatestenv.h"

namespace {

// Each test calls the device functions directly on a block it built itself, without starting a
// reader or writer EDU. block() ties that block to the fixture's agent queue, so what a call
// reports waits there until agentKinds() drains it in the same thread. The queue is shared by the
// cases of a test, so a case that expects messages has to empty it before the next one counts its
// own.
class MediaDevice : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test builds a block on a
    // queue that was not created.
    void SetUp() override { ASSERT_EQ(sqluCreateQueue(&agent_, agentName_), 0); }
    void TearDown() override { (void)sqluDestroyQueue(&agent_); }

    std::unique_ptr<sqlumciblkh> block(int32_t action, const std::string& device, int32_t writer) {
        auto b = env_.block(action, 'L', "", "", writer);
        std::snprintf(b->initiate()->deviceName, sizeof b->initiate()->deviceName, "%s", device.c_str());
        b->queues.agent = agent_;
        return b;
    }
    // The kinds of the messages waiting on the agent queue.
    std::vector<uint32_t> agentKinds() {
        std::vector<uint32_t> kinds;
        for (;;) {
            uint8_t area[2048];
            auto* h = reinterpret_cast<SQLU_MSG_HEAD*>(area);
            h->length = sizeof area;
            // A read takes the message off the queue: in the device type test two refused cases
            // each find exactly one warning. The first nonzero return is taken as the end of the
            // list.
            if (sqluReadMsg(&agent_, h, 0, 0, nullptr) != 0) return kinds;
            kinds.push_back(h->kind);
        }
    }

    mediatest::Env env_;
    SQLO_QUE_DESC agent_{};
    char agentName_[SQLO_QUEUE_NAME_SIZE] = {};
};

TEST_F(MediaDevice, TheTypeComesFromTheNamesAttributes) {
    const std::string file = env_.file("plain");
    std::ofstream(file) << "x";
    const std::string fifo = env_.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        int32_t action;
        std::string device;
        int32_t rc;
        char type;
    } cases[] = {
        {"a folder", SQLU_ACTION_BACKUP, env_.folder("dir"), 0, SQLUM_DEV_DISK},
        {"a file", SQLU_ACTION_RESTORE, file, 0, SQLUM_DEV_DISK},
        {"a FIFO", SQLU_ACTION_LOAD, fifo, 0, SQLUM_DEV_PIPE},
        {"the null device", SQLU_ACTION_BACKUP, "/dev/null", 0, SQLUM_DEV_NULL},
        {"a missing name", SQLU_ACTION_BACKUP, env_.file("none"), SQLUM_BAD_DEVICE, 0},
        {"a missing name for an unload: a new file", SQLU_ACTION_UNLOAD, env_.file("new"), 0, SQLUM_DEV_DISK},
        {"an existing name for an unload", SQLU_ACTION_UNLOAD, file, SQLUM_DEVICE_ERROR, 0},
    };
    for (const Case& c : cases) {
        auto b = block(c.action, c.device, 1);
        EXPECT_EQ(sqlumGetDeviceType(b.get()), c.rc) << c.what;
        // A refused case has to leave exactly one warning. Accepted cases do not look at the
        // queue, so a stray message of theirs would show up in the next refused case.
        if (c.rc == 0) {
            EXPECT_EQ(b->deviceType, c.type) << c.what;
        } else {
            EXPECT_EQ(agentKinds(), std::vector<uint32_t>{sqluKind::SQLU_WARNING_MSG}) << c.what;
        }
    }
}

TEST_F(MediaDevice, ABufferIsWrittenWholeOrUpToItsUsedPage) {
    struct Case {
        // With the tail flag the expected length is the page that holds the byte after the used
        // ones, capped at the buffer: 8000 / 4096 is 1, so 2 pages or 8192; 8192 / 4096 is 2, so 3
        // pages or 12288; 16384 would give 5 pages and stays at 16384. Without the flag the used
        // count plays no part, and 100 used bytes still write 16384.
        uint32_t size, used, flags, written;
    } cases[] = {
        {16384, 8192, KVT_IMG_BUFFER_TAIL_FLAG, 12288},
        {16384, 8000, KVT_IMG_BUFFER_TAIL_FLAG, 8192},
        {16384, 100, 0, 16384},
        {16384, 16384, KVT_IMG_BUFFER_TAIL_FLAG, 16384},  // never past the buffer
    };
    for (const Case& c : cases) {
        // The used count and the flags make the name differ for each case, so the size measured
        // below comes from one write alone.
        const std::string path = env_.file("w" + std::to_string(c.used) + "_" + std::to_string(c.flags));
        auto b = block(SQLU_ACTION_BACKUP, path, 1);
        b->deviceType = SQLUM_DEV_DISK;
        // The test opens the file itself and sets deviceType and devOpen by hand; the write and
        // the close are then tested without the steps that normally choose and open a device.
        ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &b->file), 0);
        b->devOpen = 1;
        std::vector<uint8_t> data(c.size, 0x11);
        SQLU_XFER_BUFFER buffer;
        buffer.size = c.size;
        buffer.used = c.used;
        buffer.flags = c.flags;
        buffer.data = data.data();
        b->buffer = &buffer;
        EXPECT_EQ(sqlumWriteBuffer(b.get()), 0);
        EXPECT_EQ(sqlumCloseLocalDevice(b.get()), 0);
        EXPECT_EQ(std::filesystem::file_size(path), c.written) << c.used;
        EXPECT_EQ(b->bytesWritten, c.written);
    }
}

TEST_F(MediaDevice, ReadsAreCutToWholeUnitsUnlessTheTailIsFound) {
    auto slotWith = [](std::vector<uint8_t>& data, size_t at, uint32_t pieceLength) {
        sqluboh o;
        o.pieceLength = pieceLength;
        o.type = 7;
        sqluPutObjectHeader(o, data.data() + at);
    };
    struct Case {
        const char* what;
        // Without a tail the result is the length rounded down to the unit: 10000 holds two units
        // of 4096, so 8192 is left, and 1000 holds none, so 0. The last case keeps 4194304 of
        // 4194304 + 5000.
        uint32_t unit, length, result;
        int tails;
        std::function<void(std::vector<uint8_t>&)> fill;
    } cases[] = {
        {"10000 bytes in units of 4096 without a tail", 4096, 10000, 8192, 0, [](std::vector<uint8_t>&) {}},
        {"a last read of 1000", 4096, 1000, 0, 0, [](std::vector<uint8_t>&) {}},
        {"a tail after two object slots in the last block", 4096, 10000, 10000, 1,
         [&](std::vector<uint8_t>& d) {
             // The search begins at the last partial block, 8192 here. Each slot takes 512 bytes
             // more than its piece: 100 puts the next slot 612 further, 88 puts the tail 600 after
             // that, at 9404 and so inside the 10000 bytes.
             slotWith(d, 8192, 100);
             slotWith(d, 8192 + 612, 88);
             sqluPutTail(1, d.data() + 8192 + 612 + 600);
         }},
        {"an object length that passes the data ends the search", 4096, 10000, 8192, 0,
         [&](std::vector<uint8_t>& d) { slotWith(d, 8192, 0xFFFFFFF0u); }},
        {"a unit of 4 MB on its low 22 bits", 4194304, 4194304 + 5000, 4194304, 0, [](std::vector<uint8_t>&) {}},
    };
    for (const Case& c : cases) {
        auto b = block(SQLU_ACTION_RESTORE, "x", 0);
        b->originalBufferSize = c.unit;
        std::vector<uint8_t> data(c.length, 0);
        // The case with the piece length 0xFFFFFFF0 guards the step to the next slot: adding 512
        // in 32 bits wraps round to 496, which would land back inside the data instead of past it.
        c.fill(data);
        uint32_t length = c.length;
        EXPECT_EQ(sqlumCheckReadTail(b.get(), data.data(), &length), 0) << c.what;
        EXPECT_EQ(length, c.result) << c.what;
        // All waiting messages are counted, so a cut read must report nothing at all, and the
        // count also empties the queue for the next case.
        EXPECT_EQ(int(agentKinds().size()), c.tails) << c.what;
    }
    // An INITIATE word of 2 turns the search off.
    auto b = block(SQLU_ACTION_RESTORE, "x", 0);
    b->originalBufferSize = 4096;
    b->initiate()->tailDetection = 2;
    uint32_t length = 10000;
    std::vector<uint8_t> data(length, 0);
    EXPECT_EQ(sqlumCheckReadTail(b.get(), data.data(), &length), 0);
    // The cut goes away together with the search: the same 10000 zero bytes in units of 4096 come
    // out as 8192 in the first case above.
    EXPECT_EQ(length, 10000u);
}

TEST_F(MediaDevice, TheRestoreSetsFilesAreClaimedOnceThenNoneIsLeft) {
    auto a = block(SQLU_ACTION_RESTORE, "x", 0);
    auto c = block(SQLU_ACTION_RESTORE, "x", 0);
    for (auto* b : {a.get(), c.get()}) {
        // Both blocks get the same list of three files, ended by -1.
        b->sequenceSlots[0] = 1, b->sequenceSlots[1] = 2, b->sequenceSlots[2] = 3, b->sequenceSlots[3] = -1;
    }
    std::vector<int32_t> claims;
    for (int i = 0; i < 4; ++i) {
        // The two blocks take turns: a gets 1, c gets 2, a gets 3 and c finds none. A claim made
        // through one block must therefore be seen through the other. A nonzero return is listed
        // as SQLUM_NO_FILE_LEFT whatever its own value.
        sqlumciblkh* b = i % 2 ? c.get() : a.get();
        claims.push_back(sqlumClaimNextSeq(b) == 0 ? b->claimedSeq : SQLUM_NO_FILE_LEFT);
    }
    EXPECT_EQ(claims, (std::vector<int32_t>{1, 2, 3, SQLUM_NO_FILE_LEFT}));
}

TEST_F(MediaDevice, AnImageNameThatWouldNotFitIsRefusedNeverCut) {
    // A single folder name of 200 characters is within the 255 Linux file systems commonly allow,
    // so the folder can be made and the refusal comes from the name handling.
    const std::string deep = env_.folder(std::string(200, 'd'));
    auto b = block(SQLU_ACTION_BACKUP, deep, 1);
    b->deviceType = SQLUM_DEV_DISK;
    EXPECT_EQ(sqlumPrepareBackupFile(b.get()), SQLUM_BAD_DEVICE);
    auto ok = block(SQLU_ACTION_BACKUP, env_.folder("short"), 1);
    ok->seq.seqNum = 7;
    ASSERT_EQ(sqlumPrepareBackupFile(ok.get()), 0);
    EXPECT_NE(std::string(ok->targetPath).find(".007"), std::string::npos) << ok->targetPath;
    struct stat st;
    // The folder made for the image must be open to its owner alone; the mask drops the file type
    // bits before the comparison.
    ASSERT_EQ(stat(std::filesystem::path(ok->targetPath).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MediaDevice, TheTransferSizeRuleTakesWholeImageBuffers) {
    // Whole multiples alone do not explain the table, as 3 MB over an image of 1 MB gives 2 MB.
    // The cases fit doubling the image size while the result stays within the given size, and
    // never going below one image buffer: 98304 over 65536 gives 65536, and 512 KB over 1 MB gives
    // 1 MB.
    struct Case {
        uint32_t given, image, chosen;
    } cases[] = {
        {4u << 20, 1u << 20, 4u << 20}, {3u << 20, 1u << 20, 2u << 20}, {512u << 10, 1u << 20, 1u << 20},
        {65536, 65536, 65536},          {98304, 65536, 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlumChooseTransferSize(c.given, c.image), c.chosen) << c.given;
}

TEST_F(MediaDevice, TheDumpCarriesTheLabelsButNeverTheVendorOptions) {
    auto b = env_.block(SQLU_ACTION_BACKUP, 'O', "lib", "dir=/x;secret=do-not-show", 1);
    b->deviceType = SQLUM_DEV_PIPE;
    char text[8192];
    sqlumDumpMCib(b.get(), text, sizeof text);
    const std::string dump(text);
    // The labels are compared letter for letter, so their spelling here has to be that of the
    // dump. The last one depends on the pipe type set above.
    for (const char* label : {"Pointer to media header slot", "Current index into paSeqNum array", "media buf shared mem hdl",
                              "media buffer", "FSM state", "Taget file device", "Device open flag", "vender CB",
                              "Shared libaray loaded", "Is first buf", "Dev inited", "Media header inited",
                              "Original backup buf size", "Restore media seq num", "New device count",
                              "Size of transfer buffer in backup", "Reason code", "Action type",
                              "Current media session (1 indexed)", "Number of buffers processed",
                              "Device type SQLUMC_PIPE_FILE"})
        EXPECT_NE(dump.find(label), std::string::npos) << label;
    EXPECT_EQ(dump.find("do-not-show"), std::string::npos);
}

}  // namespace
