// The one-word and partitioning-information sections: what travels, and
// their set-up and end in a pool that tells a leak.
#include <gtest/gtest.h>

#include <cstring>

#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqlusSmallSections.h"

namespace {

using partloadtest::TestPool;

// Each value makes a round trip: one section sends into a memory channel, and the bytes it sent
// become the input of a second section. The size of 4 shows that the int32_t travels bare, with no
// length or tag beside it.
TEST(PartIOSections, WordSectionCarriesItsWordAndNothingElse) {
    TestPool pool;
    // Zero, a negative and the largest value show that sign and full width survive.
    for (int32_t value : {0, 1, -27992, INT32_MAX}) {
        sqlusWordSection sent;
        ASSERT_EQ(sent.init(pool.pool), 0);
        sent.word = value;
        sectiontest::MemoryChannel memory;
        ASSERT_EQ(sent.transfer(&memory, SQLU_TRANSFER_SEND_DATA), 0);
        EXPECT_EQ(memory.flat().size(), 4u) << value;
        sqlusWordSection got;
        ASSERT_EQ(got.init(pool.pool), 0);
        memory.toReceive = memory.dataSent();
        ASSERT_EQ(got.transfer(&memory, SQLU_TRANSFER_RECEIVE_DATA), 0);
        EXPECT_EQ(got.word, value);
        EXPECT_EQ(sent.term(), 0);
        EXPECT_EQ(got.term(), 0);
    }
}

TEST(PartIOSections, PartInfoCarriesMapAndKeysAndKeepsItsOwnTextBuffer) {
    TestPool pool;
    // Read before either init, so the last check covers the buffers of both sections.
    const uint64_t before = pool.used();
    sqlusPartInfoSection sent;
    ASSERT_EQ(sent.init(pool.pool), 0);
    EXPECT_EQ(sent.info.capacity, 32768u);
    ASSERT_NE(sent.info.text, nullptr);
    sent.info.node = 2;
    // 8192 bytes are 4096 map entries of two bytes each, so 4095 is the last index.
    sent.info.mapBytes = 8192;
    for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b) sent.info.map[b] = int16_t(b % 3);
    sent.info.keyCount = 2;
    // With a count of 2, index 1 is the last key in use.
    sent.info.keys[1] = {449, 20};
    std::strcpy(sent.info.names[1], "C2");
    sent.info.positions[1][0] = 3;
    sectiontest::MemoryChannel memory;
    ASSERT_EQ(sent.transfer(&memory, SQLU_TRANSFER_SEND_DATA), 0);
    EXPECT_EQ(memory.flat().size(), size_t(SQLUS_PART_INFO_BYTES)) << "the member alone travels";

    sqlusPartInfoSection got;
    ASSERT_EQ(got.init(pool.pool), 0);
    // Noted before the receive, which overwrites the other members but must leave this pointer
    // alone.
    char* const ownText = got.info.text;
    memory.toReceive = memory.dataSent();
    ASSERT_EQ(got.transfer(&memory, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_EQ(got.info.text, ownText) << "the sender's buffer pointer never arrives";
    EXPECT_EQ(got.info.capacity, 32768u);
    EXPECT_EQ(got.info.node, 2);
    EXPECT_EQ(got.info.map[4095], 4095 % 3);
    EXPECT_EQ(got.info.keys[1].type, 449);
    EXPECT_STREQ(got.info.names[1], "C2");
    EXPECT_EQ(got.info.positions[1][0], 3);
    EXPECT_TRUE(got.usable());
    got.info.keyCount = SQLUS_PINFO_MAX_KEYS + 1;
    EXPECT_FALSE(got.usable()) << "a peer's key count above the table is refused";

    for (sqlusPartInfoSection* s : {&sent, &got}) {
        // Starting from -1, a code of 0 proves that termInfo wrote it. The received section still
        // holds its oversized key count here, and its buffer must be freed all the same.
        int code = -1;
        EXPECT_EQ(s->termInfo(&code), 1);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(s->info.text, nullptr);
    }
    EXPECT_EQ(pool.used(), before) << "the text buffers went back to the pool";
}

}  // namespace
