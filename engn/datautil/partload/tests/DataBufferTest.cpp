// sqlusDataBuffer: its layout after init, and fills that keep a partial
// record contiguous in front of the new bytes.
#include <gtest/gtest.h>

#include "buffertagcheck.h"
#include "partloadtestsupport.h"

namespace {

using partloadtest::TestPool;

TEST(DataBufferTagBuffer, InitTakesTwoSPlus25BytesAndEmptiesTheBuffer) {
    TestPool pool;
    sqlusDataBuffer buffer;
    ASSERT_EQ(buffer.init(100, pool.pool), 0);
    EXPECT_EQ(pool.used(), 225u);
    EXPECT_EQ(buffer.owned, 1);
    EXPECT_EQ(buffer.start, 124u);
    EXPECT_EQ(buffer.end, 124u);
    EXPECT_EQ(buffer.limit, 224u);
    EXPECT_EQ(buffer.fillCount, 0u);
    EXPECT_EQ(buffer.free(), 0);
    EXPECT_EQ(pool.used(), 0u);
    EXPECT_EQ(buffer.memory, nullptr);
    // Sizes whose tag words could not count 2S bytes are refused.
    for (uint32_t size : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(buffer.init(size, pool.pool), SQLUS_RC_NO_MEMORY);
    EXPECT_EQ(pool.used(), 0u);
}

// Each fill: the kept bytes (left from the fill before), the wanted count,
// then the answer, where the data start and end, and the bytes held.
struct FillCase {
    const char* name;
    uint32_t keep;  // bytes of the previous fill left unread
    int32_t wanted;
    int rc;
    uint32_t start, end;
};

TEST(DataBufferTagBuffer, FillsPlaceKeptBytesBeforeTheNewOnes) {
    const uint32_t S = 64;
    const FillCase cases[] = {
        {"capacity", 0, -1, 0, S + 24, 2 * S + 24},
        {"kept before S + 24", 10, 20, 0, S + 14, S + 44},
        {"large fill ends at 2S + 24", 10, 100, 0, 2 * S + 24 - 110, 2 * S + 24},
        {"whole 2S", 0, 2 * S, 0, 24, 2 * S + 24},
        {"beyond 2S", 0, 2 * S + 1, SQLUS_RC_BAD_FILL, S + 24, S + 24},
        {"kept plus new beyond 2S", 40, 100, SQLUS_RC_BAD_FILL, 0, 0},
        {"empty medium", 0, 10, SQLU_MEDIA_END_OF_DATA, S + 24, S + 24},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPool pool;
        std::string bytes(1000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
        BufferTagMedia media({std::string(c.name) == std::string("empty medium") ? "" : bytes});
        ASSERT_EQ(media.iSwitchMedia(0, -1), 0);
        sqlusDataBuffer buffer;
        ASSERT_EQ(buffer.init(S, pool.pool), 0);
        uint32_t got = 0;
        std::string kept;
        if (c.keep) {
            ASSERT_EQ(buffer.fill(&media, &got, -1), 0);
            buffer.start = buffer.end - c.keep;  // the reader took all but a partial record
            kept.assign(reinterpret_cast<const char*>(buffer.data()), c.keep);
        }
        const uint64_t fills = buffer.fillCount;
        EXPECT_EQ(buffer.fill(&media, &got, c.wanted), c.rc);
        if (c.rc == SQLUS_RC_BAD_FILL) {
            EXPECT_EQ(buffer.fillCount, fills);
            EXPECT_EQ(buffer.length(), c.keep);
        } else {
            EXPECT_EQ(buffer.fillCount, fills + 1);
            EXPECT_EQ(buffer.start, c.start);
            EXPECT_EQ(buffer.end, c.end);
            const std::string held(reinterpret_cast<const char*>(buffer.data()), buffer.length());
            const size_t read = c.keep ? S : 0;
            EXPECT_EQ(held, kept + bytes.substr(read, got)) << "the kept record and the new bytes in order";
        }
        EXPECT_EQ(buffer.free(), 0);
    }
}

}  // namespace
