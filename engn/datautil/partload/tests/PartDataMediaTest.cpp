// Formatted data blocks through real media: delimited records with one of
// 100 KB among short ones, copied in with S = 32768 by a sender and read
// back by a receiver, through a FIFO (the sender a thread on the pipe
// layer, the receiver the pipe media) and through a file (file media on
// both sides): the long record travels in blocks tagged 4 with word 4 = 0
// and every record arrives whole and in order.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sqluFile.h"
#include "sqluMediaSection.h"
#include "sqluPipe.h"
#include "sqlusBufferFormat.h"

namespace {

using partloadtest::TestPool;

constexpr uint32_t kSize = 32768;

std::vector<std::string> recordsWithALongOne() {
    std::vector<std::string> out;
    for (int i = 0; i < 500; ++i) out.push_back("r" + std::to_string(i) + ",\"short\"," + std::to_string(i * 7) + "\n");
    std::string longOne = "long,\"";
    for (int i = 0; longOne.size() < 100 * 1024; ++i) longOne += char('a' + i % 26);
    out.insert(out.begin() + 250, longOne + "\"\n");
    return out;
}

std::string joined(const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) all += r;
    return all;
}

// The sender's side: every record copied in whole, then the end mark.
void sendRecords(sqluCMediaListIO* media, const std::vector<std::string>& records, SQLO_MEM_POOL pool) {
    FormattedDataBuffer out;
    ASSERT_EQ(out.alloc(1, kSize, pool), 0);
    out.setSenderId(0);
    for (const std::string& r : records)
        ASSERT_EQ(out.copyIn(0, reinterpret_cast<const uint8_t*>(r.data()), uint32_t(r.size()), true, 0, nullptr,
                             media, &out),
                  0);
    ASSERT_EQ(out.flush(media, SQLUS_FLUSH_FINAL), 0);
    EXPECT_EQ(out.cleanup(), 0);
}

// The receiver's side: the record bytes of every block, and how many blocks
// said "no record end" (each with word 4 = 0).
struct Received {
    std::string bytes;
    int pieces = 0;
    int badPieces = 0;
    int rc = 0;
};
Received receiveRecords(sqluCMediaListIO* media, SQLO_MEM_POOL pool) {
    Received got;
    FormattedDataBuffer in;
    EXPECT_EQ(in.alloc(1, kSize, pool), 0);
    for (uint32_t n = 0; (got.rc = in.read(media, &n)) == 0;) {
        sqlusDataBuffer* b = in.slot(0);
        got.bytes.append(reinterpret_cast<const char*>(b->data()), b->length());
        b->start = b->end;  // consumed
        if (in.lastTag()[SQLUS_TAG_FLAGS] & SQLUS_TAG_NO_RECORD_END) {
            ++got.pieces;
            if (in.lastTag()[SQLUS_TAG_LAST_COMPLETE] != 0) ++got.badPieces;
        }
    }
    EXPECT_EQ(in.cleanup(), 0);
    return got;
}

// A FIFO's writing end on the pipe layer as a media list of one.
class FifoWriter final : public sqluCMediaListIO {
public:
    explicit FifoWriter(SQLO_NPHANDLE h) : m_handle(h) {}
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t) override { return 0; }
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override {
        int32_t answer = 0;
        return sqluPipeWriteAll(m_handle, buffer, length, written, &answer);
    }
    int iReceiveBuffer(void*, uint32_t, uint32_t* got, int32_t) override {
        *got = 0;
        return SQLU_MEDIA_END_OF_DATA;
    }
    int iSwitchMedia(int32_t, int32_t) override { return 0; }
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override { return 1; }

private:
    SQLO_NPHANDLE m_handle;
};

struct Sources {
    Sources(SQLO_MEM_POOL pool, char letter, const std::string& name) {
        EXPECT_EQ(section.init(pool), 0);
        EXPECT_EQ(section.initList(letter, 1), 0);
        std::strncpy(reinterpret_cast<char*>(section.entry(0) + SQLU_MEDIA_NAME_OFFSET), name.c_str(),
                     SQLU_MEDIA_TEXT - 1);
    }
    ~Sources() { (void)section.term(); }
    sqluMediaSection section;
};

void expectWhole(const Received& got, const std::string& sent) {
    EXPECT_EQ(got.rc, SQLU_MEDIA_ALL_DONE);
    EXPECT_EQ(got.bytes.size(), sent.size());
    EXPECT_TRUE(got.bytes == sent) << "records, their order and bytes as sent";
    EXPECT_GE(got.pieces, 2) << "the 100 KB record came in pieces tagged 4";
    EXPECT_EQ(got.badPieces, 0) << "a piece's word 4 is 0";
}

TEST(PipeMediaBlocks, LongRecordCrossesAFifoInPiecesAndArrivesWhole) {
    zqtest::KvtTestInstall install{1, {}, {}};
    TestPool pool;
    const std::vector<std::string> records = recordsWithALongOne();
    const std::string name = "\\\\.\\pipe\\blocks.000";
    Sources sources(pool.pool, 'P', name);
    SQLO_NPHANDLE handles[1] = {};
    sqluPipeSessions sessions{handles, 1};
    sqluCSerializablePipe reader;
    ASSERT_EQ(reader.setUp(&sources.section, &sessions, SQLU_OPEN_READ, 0, pool.pool), 0);
    ASSERT_EQ(reader.iOpenMedia(-1, SQLU_OPEN_CREATE_PIPE, -1), 0);
    std::thread sender([&] {
        TestPool own;
        SQLO_NPHANDLE h = nullptr;
        ASSERT_TRUE(zqtest::waitUntil([&] { return sqloOpenNamedPipe(name.c_str(), 1, &h) == 0; }, "the FIFO's open",
                                      std::chrono::milliseconds(60000)));
        FifoWriter out(h);
        sendRecords(&out, records, own.pool);
        EXPECT_EQ(sqloCloseNamedPipe(h), 0);
    });
    ASSERT_EQ(reader.iOpenMedia(-1, SQLU_OPEN_READ, -1), 0);
    const Received got = receiveRecords(&reader, pool.pool);
    sender.join();
    expectWhole(got, joined(records));
    EXPECT_EQ(reader.iTerm(), 0);
}

TEST(FileMediaBlocks, LongRecordCrossesAFileInPiecesAndArrivesWhole) {
    zqtest::ScratchFolder scratch{"fileblocks"};
    TestPool pool;
    const std::vector<std::string> records = recordsWithALongOne();
    Sources sources(pool.pool, 'C', scratch.file("blocks"));
    {
        sqluCSerializableFile out;
        ASSERT_EQ(out.setUp(&sources.section, SQLU_OPEN_WRITE, pool.pool), 0);
        ASSERT_EQ(out.iOpenMedia(0, SQLU_OPEN_WRITE, -1), 0);
        sendRecords(&out, records, pool.pool);
        EXPECT_EQ(out.iTerm(), 0);
    }
    sqluCSerializableFile in;
    ASSERT_EQ(in.setUp(&sources.section, SQLU_OPEN_READ, pool.pool), 0);
    ASSERT_EQ(in.iOpenMedia(-1, SQLU_OPEN_READ, -1), 0);
    expectWhole(receiveRecords(&in, pool.pool), joined(records));
    EXPECT_EQ(in.iTerm(), 0);
}

}  // namespace
