// FormattedDataBuffer::read over media in memory: what each kind of block
// and tag gives, the diagnostic lines of an invalid tag, and blocks that
// continue a record on the same medium.
#include <gtest/gtest.h>

#include <vector>

#include "DatautilTestSupport.h"
#include "buffertagcheck.h"
#include "partloadtestsupport.h"

namespace {

using namespace partloadtest;

// Valid sender ids are therefore 0 and 1; the cases use 2 and -1 as the nearest ids outside the
// range.
constexpr uint32_t kSlots = 2;
// The S of the case names: one block may carry up to 2S = 128 bytes.
constexpr uint32_t kSize = 64;

// One read: its answer, the record bytes it delivers and the bytes they are.
struct Answer {
    // A read that fails is judged by its code alone, so such answers leave out the other two
    // members.
    int rc;
    uint32_t bytes = 0;
    std::string data = "";
};

// Each string in media is the full byte stream of one medium, and the answers are those of
// successive reads. The last answer also decides which diagnostic lines are expected, so a refusal
// or a short read has to come last.
struct ReadCase {
    const char* name;
    std::vector<std::string> media;
    std::vector<Answer> answers;
    bool senderLine = false;  // an invalid tag whose sender is a slot
};

// Eight bytes with the last newline at offset 7, hence the 8, 8, 7 in the tags built by hand
// below.
const std::string kRecords = "one\ntwo\n";

// The arguments of block are the six tag words, sender, flags, data bytes, record bytes, last
// complete record and trailer, then the data. Most refused tags spoil one word of an otherwise
// fitting tag, such as 9 record bytes in 8 bytes of data. In the trailer case a read reports 8
// bytes while the slot holds all 12, and the two dropped key blocks would together come to 200
// bytes, more than 2S.
std::vector<ReadCase> readCases() {
    // Exactly the largest block allowed; the case that adds one more byte, 129 in all, must be
    // refused.
    const std::string big(2 * kSize, 'x');
    return {
        {"records then the end mark", {records(1, kRecords) + endMark(1)},
         {{0, 8, kRecords}, {SQLU_MEDIA_ALL_DONE}}},
        {"an end mark alone ends the medium", {endMark(0)}, {{SQLU_MEDIA_ALL_DONE}}},
        {"a block of 2S bytes", {records(0, big) + endMark(0)}, {{0, 2 * kSize, big}, {SQLU_MEDIA_ALL_DONE}}},
        {"media taken in turn",
         {records(0, "a\n") + endMark(0), records(1, "b\n") + endMark(1)},
         {{0, 2, "a\n"}, {0, 2, "b\n"}, {SQLU_MEDIA_ALL_DONE}}},
        {"a trailer limits the records to word 3",
         {block(1, SQLUS_TAG_COMPLETE_RECORD, 12, 8, 7, 4, kRecords + "KEYS") + endMark(1)},
         {{0, 8, kRecords + "KEYS"}, {SQLU_MEDIA_ALL_DONE}}},
        {"key values without records are dropped",
         {block(0, SQLUS_TAG_COMPLETE_RECORD, 100, 0, 0, 100, std::string(100, 'k')) +
          block(0, SQLUS_TAG_COMPLETE_RECORD, 100, 0, 0, 100, std::string(100, 'k')) + records(0, "r\n") +
          endMark(0)},
         {{0, 2, "r\n"}, {SQLU_MEDIA_ALL_DONE}}},
        {"a block of no bytes delivers nothing and reading goes on",
         {block(0, SQLUS_TAG_COMPLETE_RECORD, 0, 0, 0, 0) + records(0, "z\n") + endMark(0)},
         {{0, 2, "z\n"}, {SQLU_MEDIA_ALL_DONE}}},
        // The tags a receiver refuses.
        {"sender equal to the slot count", {records(int32_t(kSlots), kRecords)}, {{SQLUS_RC_BAD_TAG}}},
        {"negative sender", {records(-1, kRecords)}, {{SQLUS_RC_BAD_TAG}}},
        {"negative last-complete offset", {block(1, 2, 8, 8, -1, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"negative record bytes", {block(1, 2, 8, -8, 7, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"negative trailer", {block(1, 2, 8, 8, 7, -4, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"negative data bytes", {block(1, 2, -8, 0, 0, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"unknown flag 8", {block(1, 8, 8, 8, 7, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"negative flags", {block(1, -1, 8, 8, 7, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"more than 2S bytes", {block(1, 2, 2 * kSize + 1, 0, 0, 0, big + "y")}, {{SQLUS_RC_BAD_TAG}}, true},
        {"record bytes beyond the data", {block(0, 2, 8, 9, 7, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"last complete beyond the data", {block(0, 2, 8, 8, 9, 0, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        {"trailer beyond the data", {block(0, 2, 8, 8, 7, 9, kRecords)}, {{SQLUS_RC_BAD_TAG}}, true},
        // Media cut short.
        {"a 23-byte tag", {records(0, kRecords).substr(0, 23)}, {{SQLUS_RC_SHORT_READ}}},
        {"a medium ending without its end mark", {records(0, kRecords)}, {{0, 8, kRecords}, {SQLUS_RC_SHORT_READ}}},
        {"a block shorter than its tag says", {records(0, kRecords).substr(0, 24 + 5)}, {{SQLUS_RC_SHORT_READ}}},
        {"an empty medium", {""}, {{SQLUS_RC_SHORT_READ}}},
    };
}

TEST(DataBufferTag, ReadCases) {
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        datautiltest::DiagCapture diag;
        TestPool pool;
        BufferTagMedia media(c.media);
        FormattedDataBuffer buffers;
        ASSERT_EQ(buffers.alloc(kSlots, kSize, pool.pool), 0);
        for (const Answer& want : c.answers) {
            // No case expects 99 bytes, so a successful read that leaves the count unset is
            // noticed.
            uint32_t got = 99;
            const int rc = buffers.read(&media, &got);
            // An assertion that ends the test, since the answers after a wrong one would be out of
            // step with the medium.
            ASSERT_EQ(rc, want.rc);
            if (rc != 0) continue;
            EXPECT_EQ(got, want.bytes);
            // Blocks are filed by the sender named in their tag, so the slot to look at is known
            // only after the read.
            const sqlusDataBuffer* slot = buffers.slot(uint32_t(buffers.lastTag()[SQLUS_TAG_SENDER]));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->data()), slot->length()), want.data);
            // Without the reset the sender's next block would be put behind the bytes already
            // compared, and the next answer would contain both.
            buffers.slot(uint32_t(buffers.lastTag()[SQLUS_TAG_SENDER]))->reset();
        }
        const std::string log = diag.all();
        const bool badTag = c.answers.back().rc == SQLUS_RC_BAD_TAG;
        // Comparing with badTag checks both ways: the line must appear for a refused tag and must
        // be absent in all other cases.
        EXPECT_EQ(log.find("Invalid buffer tag encountered. Sender ID =") != std::string::npos, badTag);
        EXPECT_EQ(log.find("Buffer tag:") != std::string::npos, badTag);
        // The slot's own line can be written only if the sender names a slot, so the two cases
        // with a bad sender id expect none. The 64 is kSize.
        EXPECT_EQ(log.find("HalfRecBufSz = 64") != std::string::npos, c.senderLine);
        EXPECT_EQ(buffers.errorText() != nullptr, badTag);
        if (badTag) {
            EXPECT_STREQ(buffers.errorText(), "Buffer tag is invalid or corrupt!");
        }
        if (c.answers.back().rc == SQLUS_RC_SHORT_READ) {
            // A medium may end inside a tag or inside the block's data, and each has its own
            // message; either one is accepted.
            const bool said = log.find("Failed to read data") != std::string::npos ||
                              log.find("Failed to fill buffer") != std::string::npos;
            EXPECT_TRUE(said) << log;
        }
        // Cleanup has to succeed after refused and short reads too, and the pool must then be
        // empty.
        EXPECT_EQ(buffers.cleanup(), 0);
        EXPECT_EQ(pool.used(), 0u);
    }
}

// A record longer than the block comes in pieces tagged 4: the reader stays
// on their medium, though another medium has a block ready.
TEST(DataBufferTag, PiecesOfALongRecordComeFromTheirOwnMedium) {
    TestPool pool;
    const std::string first(kSize, 'p'), second = "qq\n";
    // The first block fills all 64 bytes without ending its record, and the 3 bytes after it on
    // the same medium end it. The block on the second medium is available from the start, so
    // taking the media in turn would wrongly deliver it between the two.
    BufferTagMedia media({block(0, SQLUS_TAG_NO_RECORD_END, kSize, kSize, 0, 0, first) + records(0, second) +
                              endMark(0),
                          records(1, "other\n") + endMark(1)});
    FormattedDataBuffer buffers;
    ASSERT_EQ(buffers.alloc(kSlots, kSize, pool.pool), 0);
    std::vector<std::string> order;
    uint32_t got = 0;
    int rc = 0;
    while ((rc = buffers.read(&media, &got)) == 0) {
        sqlusDataBuffer* slot = buffers.slot(uint32_t(buffers.lastTag()[SQLUS_TAG_SENDER]));
        // Counted back from the end of the slot, so that only the bytes this read added are taken,
        // whatever stood in front of them.
        order.emplace_back(reinterpret_cast<const char*>(slot->data()) + slot->length() - got, got);
        slot->reset();
    }
    EXPECT_EQ(rc, SQLU_MEDIA_ALL_DONE);
    EXPECT_EQ(order, (std::vector<std::string>{first, second, "other\n"}));
    // One close for each medium, after its end mark.
    EXPECT_EQ(media.closes, 2);
    EXPECT_EQ(buffers.cleanup(), 0);
}

// A partial record kept in the sender's slot stays in front of the next
// block's bytes.
TEST(DataBufferTag, AKeptPartialRecordPrecedesTheNextBlock) {
    TestPool pool;
    BufferTagMedia media({block(0, SQLUS_TAG_COMPLETE_RECORD, 7, 7, 3, 0, "ab\ncd\nx") + records(0, "yz\n") +
                          endMark(0)});
    FormattedDataBuffer buffers;
    ASSERT_EQ(buffers.alloc(1, kSize, pool.pool), 0);
    uint32_t got = 0;
    ASSERT_EQ(buffers.read(&media, &got), 0);
    sqlusDataBuffer* slot = buffers.slot(0);
    // Steps over "ab\ncd\n" and leaves the single byte "x" as the slot's content.
    slot->start += 6;  // the reader took the two whole records
    ASSERT_EQ(buffers.read(&media, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->data()), slot->length()), "xyz\n");
    // The new block lies at S + 24 = 88, so its 3 bytes end at 91. The kept byte sits directly in
    // front at 87, which makes the 4 bytes "xyz\n" contiguous.
    EXPECT_EQ(slot->end, kSize + 24 + 3);
    EXPECT_EQ(buffers.cleanup(), 0);
}

// No slots and slots of no size fail at different steps, as the two messages show. After each
// failure cleanup returns 0, and the same object can be given another alloc.
TEST(DataBufferTag, AllocRefusesWhatCannotBeHad) {
    TestPool pool;
    datautiltest::DiagCapture diag;
    FormattedDataBuffer buffers;
    EXPECT_EQ(buffers.alloc(0, kSize, pool.pool), SQLUS_RC_NO_MEMORY);
    EXPECT_NE(diag.all().find("Failed to allocate data buffer pointer array"), std::string::npos);
    EXPECT_EQ(buffers.cleanup(), 0);
    EXPECT_EQ(buffers.alloc(2, 0, pool.pool), SQLUS_RC_NO_MEMORY);
    EXPECT_NE(diag.all().find("Failed to allocate data buffer object"), std::string::npos);
    EXPECT_EQ(buffers.cleanup(), 0);
    EXPECT_EQ(pool.used(), 0u);
}

}  // namespace
