// The sending side of the formatted data buffers over media in memory: the
// blocks and tags that copies of records give (whole records, a record
// longer than the block, key values behind the records, a send
// threshold), the complete records sent and the partial one kept, a slot
// whose medium is gone, and what a receiver reads back of it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "buffertagcheck.h"
#include "partloadtestsupport.h"

namespace {

using namespace partloadtest;

constexpr uint32_t kSize = 64;

struct Sent {
    std::vector<std::vector<int32_t>> tags;
    std::vector<std::string> data;
};

// The blocks of a medium's bytes: each tag and the word 2 bytes after it.
Sent blocksOf(const std::string& bytes) {
    Sent s;
    for (size_t at = 0; at + SQLUS_TAG_SIZE <= bytes.size();) {
        std::vector<int32_t> tag(SQLUS_TAG_WORDS);
        std::memcpy(tag.data(), bytes.data() + at, SQLUS_TAG_SIZE);
        at += SQLUS_TAG_SIZE;
        s.data.push_back(bytes.substr(at, size_t(tag[SQLUS_TAG_DATA_BYTES])));
        at += size_t(tag[SQLUS_TAG_DATA_BYTES]);
        s.tags.push_back(tag);
    }
    return s;
}

struct Sender {
    Sender() {
        EXPECT_EQ(buffers.alloc(2, kSize, pool.pool), 0);
        buffers.setSenderId(1);
        media.current = 0;
    }
    ~Sender() { EXPECT_EQ(buffers.cleanup(), 0); }
    int copy(const std::string& r, bool completes = true, uint32_t threshold = 0,
             const sqlusKeyValues* keys = nullptr) {
        return buffers.copyIn(0, reinterpret_cast<const uint8_t*>(r.data()), uint32_t(r.size()), completes, threshold,
                              keys, &media, &buffers);
    }
    TestPool pool;
    FormattedDataBuffer buffers;
    BufferTagMedia media{{"", ""}};
};

using Tag = std::vector<int32_t>;

TEST(DataBufferTagSend, BlocksAndTagsOfTheCopies) {
    {
        Sender s;  // whole records, then the block and its end mark
        ASSERT_EQ(s.copy("one\n"), 0);
        ASSERT_EQ(s.copy("two\n"), 0);
        ASSERT_EQ(s.buffers.flush(&s.media, SQLUS_FLUSH_FINAL), 0);
        const Sent got = blocksOf(s.media.sent);
        EXPECT_EQ(got.tags, (std::vector<Tag>{{1, 2, 8, 8, 7, 0}, {1, 1, 0, 0, 0, 0}}));
        EXPECT_EQ(got.data[0], "one\ntwo\n");
    }
    {
        Sender s;  // a record of 150 bytes: two pieces tagged 4 with word 4 = 0, then its end
        ASSERT_EQ(s.copy("a\n"), 0);
        ASSERT_EQ(s.copy(std::string(149, 'x') + "\n"), 0);
        ASSERT_EQ(s.buffers.flush(&s.media, 0), 0);
        const Sent got = blocksOf(s.media.sent);
        EXPECT_EQ(got.tags, (std::vector<Tag>{{1, 2, 64, 64, 1, 0}, {1, 4, 64, 64, 0, 0}, {1, 2, 24, 24, 23, 0}}));
        EXPECT_EQ(got.data[0] + got.data[1] + got.data[2], "a\n" + std::string(149, 'x') + "\n");
    }
    {
        Sender s;  // a record that ends exactly at the block's end stays until the next copy needs room
        ASSERT_EQ(s.copy("a\n"), 0);
        ASSERT_EQ(s.copy(std::string(61, 'y') + "\n"), 0);
        EXPECT_TRUE(s.media.sent.empty());
        ASSERT_EQ(s.copy("b\n"), 0);
        ASSERT_EQ(s.buffers.flush(&s.media, 0), 0);
        const Sent got = blocksOf(s.media.sent);
        EXPECT_EQ(got.tags, (std::vector<Tag>{{1, 2, 64, 64, 63, 0}, {1, 2, 2, 2, 1, 0}}));
        EXPECT_EQ(got.data[0] + got.data[1], "a\n" + std::string(61, 'y') + "\nb\n");
    }
    {
        Sender s;  // key values behind the records: word 5 counts them, the block runs to the end
        const uint8_t k[3] = {'K', 'E', 'Y'};
        const sqlusKeyValues keys{k, 3};
        ASSERT_EQ(s.copy("r1\n", true, 0, &keys), 0);
        ASSERT_EQ(s.copy(std::string(70, 'z'), false), 0);  // fills the block
        const Sent got = blocksOf(s.media.sent);
        ASSERT_EQ(got.tags.size(), 1u);
        EXPECT_EQ(got.tags[0][SQLUS_TAG_TRAILER], 3);
        EXPECT_EQ(got.tags[0][SQLUS_TAG_DATA_BYTES], 64);
        EXPECT_EQ(got.data[0].substr(0, 3), "r1\n");
        EXPECT_EQ(got.data[0].substr(61), "KEY");
        // A receiver takes the records only (word 3) and keeps the keys apart.
        BufferTagMedia back({s.media.sent + endMark(1)});
        FormattedDataBuffer in;
        ASSERT_EQ(in.alloc(2, kSize, s.pool.pool), 0);
        uint32_t n = 0;
        ASSERT_EQ(in.read(&back, &n), 0);
        EXPECT_EQ(n, uint32_t(got.tags[0][SQLUS_TAG_RECORD_BYTES]));
        EXPECT_EQ(in.cleanup(), 0);
    }
    {
        Sender s;  // a threshold sends as soon as the block reaches it
        ASSERT_EQ(s.copy("12345\n", true, 10), 0);
        EXPECT_TRUE(s.media.sent.empty());
        ASSERT_EQ(s.copy("6789\n", true, 10), 0);
        EXPECT_EQ(blocksOf(s.media.sent).tags, (std::vector<Tag>{{1, 2, 11, 11, 10, 0}}));
        EXPECT_EQ(s.buffers.slot(0)->length(), 0u);
    }
}

TEST(DataBufferTagSend, CompleteRecordsGoAndThePartialOneBeginsTheNextBlock) {
    Sender s;
    ASSERT_EQ(s.copy("done\n"), 0);
    ASSERT_EQ(s.copy("half", false), 0);
    EXPECT_EQ(s.buffers.slot(0)->tag[SQLUS_TAG_LAST_COMPLETE], 4) << "a piece that ends no record leaves word 4";
    ASSERT_EQ(s.buffers.sendComplete(&s.media, 0), 0);
    EXPECT_EQ(blocksOf(s.media.sent).data, (std::vector<std::string>{"done\n"}));
    sqlusDataBuffer* b = s.buffers.slot(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data()), b->length()), "half");
    EXPECT_EQ(b->start + b->length(), kSize + SQLUS_TAG_SIZE) << "kept so that it ends at S + 24";
    ASSERT_EQ(s.copy(" more\n"), 0);
    ASSERT_EQ(s.buffers.flush(&s.media, 0), 0);
    EXPECT_EQ(blocksOf(s.media.sent).data, (std::vector<std::string>{"done\n", "half more\n"}));
    // Into an area: the complete records, copied.
    Sender t;
    ASSERT_EQ(t.copy("x\n"), 0);
    uint8_t area[256];
    uint32_t copied = 0;
    ASSERT_EQ(t.buffers.sendCompleteToArea(area, &copied), 0);
    EXPECT_EQ(copied, 2u);
}

// The hook before each copy hears of every piece once, whichever way the
// piece takes, with whether it fills the block; its refusal stops the copy.
struct Hooked : FormattedDataBuffer {
    int iBeforeCopy(const uint8_t*, uint32_t length, uint32_t, bool, bool fills, const int32_t*) override {
        heard.push_back({length, fills, currentSlot()});
        return heard.size() == refuseAt ? -77 : 0;
    }
    struct Heard {
        uint32_t length;
        bool fills;
        uint32_t slot;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    size_t refuseAt = 0;
};

TEST(DataBufferTagSend, TheHookHearsOfEveryPieceAndMayRefuseIt) {
    datautiltest::DiagCapture diag;
    TestPool pool;
    Hooked h;
    ASSERT_EQ(h.alloc(2, kSize, pool.pool), 0);
    BufferTagMedia media{{"", ""}};
    const std::string small = "ab\n", big(70, 'z'), fitsExactly(61, 'y');
    const auto copy = [&](uint32_t slot, const std::string& r, uint32_t threshold = 0) {
        return h.copyIn(slot, reinterpret_cast<const uint8_t*>(r.data()), uint32_t(r.size()), true, threshold,
                        nullptr, &media, &h);
    };
    ASSERT_EQ(copy(1, small), 0);        // fits: the short way
    ASSERT_EQ(copy(0, big), 0);          // longer than the block
    ASSERT_EQ(copy(1, fitsExactly), 0);  // 3 + 61 = 64: fills, still fits
    ASSERT_EQ(copy(1, small, 2), 0);     // a threshold reached
    EXPECT_EQ(h.heard, (std::vector<Hooked::Heard>{{3, false, 1}, {70, true, 0}, {61, true, 1}, {3, true, 1}}));
    h.refuseAt = h.heard.size() + 1;
    const uint32_t before = h.slot(0)->length();
    EXPECT_EQ(copy(0, small), -77);
    EXPECT_EQ(h.slot(0)->length(), before) << "a refused piece is not copied";
    EXPECT_NE(diag.all().find("Failed in iBeforeCopy"), std::string::npos);
    EXPECT_EQ(h.cleanup(), 0);
}

TEST(DataBufferTagSend, AGoneMediumIsSkippedUntilNoneIsLeft) {
    datautiltest::DiagCapture diag;
    Sender s;
    s.media.closed[1] = true;
    const std::string r = "r\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.data());
    EXPECT_EQ(s.buffers.sendToSlot(1, bytes, 2, SQLUS_SEND_COMPLETES, &s.media), 0) << "one medium still serves";
    EXPECT_EQ(s.buffers.sendToSlot(0, bytes, 2, SQLUS_SEND_COMPLETES, &s.media), 0);
    EXPECT_EQ(s.buffers.flushAll(&s.media), 0) << "the gone medium's slot is skipped";
    EXPECT_EQ(blocksOf(s.media.sent).data, (std::vector<std::string>{"r\n"}));
    s.media.closed[0] = true;
    EXPECT_EQ(s.buffers.sendToSlot(1, bytes, 2, SQLUS_SEND_COMPLETES, &s.media), SQLUS_RC_SHORT_READ);
    EXPECT_NE(diag.all().find("All media failed."), std::string::npos);
    EXPECT_EQ(s.buffers.sendToSlot(5, bytes, 2, 0, &s.media), -3012);
}

}  // namespace

namespace {

// A sender's block that ends inside a record counts its last complete
// record from its own first byte; the receiver keeps the partial record in
// front of the next block, and what it hands on as complete ends with a
// record each time, whatever the sender's blocks were cut at.
TEST(DataBufferTagSend, TheReceiverCountsTheKeptPartialRecordIntoTheCompletePart) {
    const struct {
        std::vector<std::string> blocks;  // each ends inside a record but the last
        std::vector<std::string> handedOn;
    } cases[] = {
        {{"ab\ncd", "e\nfg\n"}, {"ab\n", "cde\nfg\n"}},
        {{"a\nbcd", "e\nf", "g\n"}, {"a\n", "bcde\n", "fg\n"}},
        {{"r1\nr2\n"}, {"r1\nr2\n"}},
    };
    for (const auto& c : cases) {
        std::string stream;
        for (const std::string& d : c.blocks) {
            const int32_t n = int32_t(d.size());
            stream += block(0, SQLUS_TAG_COMPLETE_RECORD, n, n, int32_t(d.rfind('\n')), 0, d);
        }
        BufferTagMedia media({stream + endMark(0)});
        TestPool pool;
        FormattedDataBuffer in;
        ASSERT_EQ(in.alloc(1, kSize, pool.pool), 0);
        std::vector<std::string> got;
        uint32_t n = 0;
        while (in.read(&media, &n) == 0) {
            uint8_t area[2 * kSize + SQLUS_TAG_SIZE];
            uint32_t copied = 0;
            ASSERT_EQ(in.sendCompleteToArea(area, &copied), 0);
            got.emplace_back(reinterpret_cast<const char*>(area), copied);
        }
        EXPECT_EQ(got, c.handedOn) << c.blocks[0];
        EXPECT_EQ(in.cleanup(), 0);
    }
}

}  // namespace
