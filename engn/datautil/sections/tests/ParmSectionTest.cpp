// The section contract: set-up, member links, entries, children made on
// demand, release, the request block's triplets and the request
// descriptor's member section.
#include <gtest/gtest.h>

#include <vector>

#include "requestbuilder.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqluBlockCache.h"
#include "sqluReqDescSection.h"
#include "sqluRequestBlock.h"

namespace {

using namespace sectiontest;

TEST(ParmSection, EntriesOfNoLengthOrAddressAddNothing) {
    SectionPool p;
    Leaf leaf;
    ASSERT_EQ(leaf.init(p.pool), 0);
    sqluSectionEntryList list;
    int32_t value = 1;
    // Outside a transfer there is no block source.
    EXPECT_EQ(leaf.addEntry(&list, 4, &value), SQLU_SECTION_RC_NO_NODE);
    sqluBlockCache cache(p.pool);
    MemoryChannel ch;
    // Inside one, entries land in the root's list.
    struct Probe final : sqluCSection {
        int32_t v = 3;
        std::vector<uint32_t> lengths;
        int iAddPart1(sqluSectionEntryList* e) override {
            for (int32_t length : {0, -1, 4})
                if (int rc = addTriplet(e, length, length > 0 ? &v : nullptr)) return rc;
            if (int rc = addEntry(e, 4, nullptr)) return rc;
            for (uint32_t i = 0; i < e->count; ++i) lengths.push_back(e->buffers[i].length);
            return 0;
        }
    } probe;
    ASSERT_EQ(probe.init(p.pool), 0);
    ASSERT_EQ(probe.transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    EXPECT_EQ(probe.lengths, std::vector<uint32_t>{4});
    (void)cache.term();
    (void)probe.term();
    (void)leaf.term();
}

TEST(ParmSection, MembersRegisterOnceAndChildrenAreMadeOnDemand) {
    SectionPool p;
    const uint64_t before = p.used();
    Root r;
    ASSERT_EQ(r.init(p.pool), 0);
    EXPECT_EQ(r.members().count(), 6u);
    auto* first = static_cast<sqluCSectionLink*>(r.members().first()->item);
    EXPECT_EQ(r.addMember(first), 0);  // already there
    EXPECT_EQ(r.members().count(), 6u);
    EXPECT_EQ(first->isPresent(), 0);
    EXPECT_EQ(first->flags(), SQLU_LINK_MAY_CREATE);
    ASSERT_EQ(first->createChild(), 0);
    ASSERT_NE(r.leaf, nullptr);
    Leaf* made = r.leaf;
    ASSERT_EQ(first->createChild(), 0);  // present already: nothing new
    EXPECT_EQ(r.leaf, made);
    first->prepareWord();
    EXPECT_EQ(first->word(), 10u);
    // A failed allocation records no child and gives the pool's code.
    Root other;
    ASSERT_EQ(other.init(p.pool), 0);
    kvtFaultFailAllocation(1, p.pool, 0);
    EXPECT_EQ(static_cast<sqluCSectionLink*>(other.members().first()->item)->createChild(), SQLO_NO_MEMORY);
    kvtFaultReset();
    EXPECT_EQ(other.leaf, nullptr);
    // A child the owner made stays the owner's: the release leaves it.
    EXPECT_EQ(sqluReleaseSection(&r), 1);
    EXPECT_EQ(sqluReleaseSection(&other), 1);
    EXPECT_GT(p.used(), before);
    (void)made->term();
    (void)sqlofmblkEx(made);
    EXPECT_EQ(p.used(), before);
}

TEST(ParmSection, PreparedFlagsClearOnInitAndReset) {
    SectionPool p;
    Three t;
    ASSERT_EQ(t.init(p.pool), 0);
    EXPECT_FALSE(t.part2Prepared());
    EXPECT_FALSE(t.part3Prepared());
    // Received once: both prepared; a reset clears them and the members.
    Three sender;
    ASSERT_EQ(sender.init(p.pool), 0);
    ASSERT_EQ(setBytes(&sender, "xy", &sender.n1, &sender.b1), 0);
    MemoryChannel out, in;
    ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    in.toReceive = out.dataSent();
    ASSERT_EQ(t.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_TRUE(t.part2Prepared());
    EXPECT_TRUE(t.part3Prepared());
    EXPECT_EQ(std::string(t.b1, t.n1), "xy");
    EXPECT_EQ(t.resetTree(), 0);
    EXPECT_FALSE(t.part2Prepared());
    EXPECT_FALSE(t.part3Prepared());
    EXPECT_EQ(t.n1, 0u);
    // A null buffer resets too.
    EXPECT_EQ(t.reset(nullptr, 0), 0);
    (void)t.term();
    (void)sender.term();
}

TEST(ParmSection, RequestTripletsAndTheOldAndNewForms) {
    uint64_t counter = 0x0000000500000007ull;
    uint32_t word = 12;
    const struct {
        uint16_t count;
        bool isNew;
        uint64_t read;
    } cases[] = {{165, false, 7}, {166, true, 0x0000000500000007ull}};
    for (const auto& c : cases) {
        RequestBuilder b(c.count);
        b.set(45 + 3, &counter, 8);
        b.set(45 + 4, &word, 4);
        const sqle_kvtra* r = b.request();
        EXPECT_EQ(sqluRequestIsNew(r), c.isNew);
        uint64_t value = 99;
        EXPECT_TRUE(sqluRequestCounter(r, 45, 3, &value));
        EXPECT_EQ(value, c.read);
        uint32_t w = 0;
        EXPECT_TRUE(sqluRequestWord(r, 45, 4, &w));
        EXPECT_EQ(w, 12u);
        // Absent: no address, or at or past the count.
        EXPECT_EQ(sqluRequestParm(r, 45, 5), nullptr);
        EXPECT_FALSE(sqluRequestCounter(r, 45, 5, &value));
        EXPECT_EQ(sqluRequestTriplet(r, c.count), nullptr);
    }
    // A triplet at the count is absent even with an address behind it.
    RequestBuilder b(10);
    b.set(10, &word, 4);
    EXPECT_EQ(sqluRequestTriplet(b.request(), 10), nullptr);
    b.set(9, &word, 2);  // too short for a word
    uint32_t w = 0;
    EXPECT_FALSE(sqluRequestWord(b.request(), 0, 9, &w));
}

TEST(ParmSection, RequestDescriptorMemberSectionSendsItsTwentyNineRecords) {
    SectionPool p;
    sqluReqDescSection s;
    ASSERT_EQ(s.init(p.pool), 0);
    s.iResetMembers();
    const int32_t widths[] = {16, 9, 15, 2, 9, 2, 4, 2, 9, 4, 2, 31, 2, 31, 1, 1, 2, 1, 1, 52, 4, 260, 4, 4, 4, 2, 9, 2, 2};
    int32_t total = 0;
    for (int i = 0; i < SQLU_REQDESC_RECORDS; ++i) {
        EXPECT_EQ(s.widthOf(i), widths[i]);
        if (widths[i] == 2 || widths[i] == 4) {
            EXPECT_EQ(s.offsetOf(i) % size_t(widths[i]), 0u) << i;
        }
        if (i) {
            EXPECT_GE(s.offsetOf(i), s.offsetOf(i - 1) + size_t(widths[i - 1]));
        }
        for (int32_t b = 0; b < widths[i]; ++b) s.block()[s.offsetOf(i) + size_t(b)] = uint8_t(i + 1);
        total += widths[i];
    }
    MemoryChannel out;
    ASSERT_EQ(s.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    const auto data = out.dataSent();
    ASSERT_EQ(data.size(), 3u);  // an empty level, pass 1, an empty pass 2
    ASSERT_EQ(data[1].size(), size_t(total));
    EXPECT_EQ(data[1][0], 1);
    EXPECT_EQ(data[1][size_t(total) - 1], 29);
    EXPECT_TRUE(data[2].empty());
    sqluReqDescSection back;
    ASSERT_EQ(back.init(p.pool), 0);
    MemoryChannel in;
    in.toReceive = data;
    ASSERT_EQ(back.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_EQ(std::memcmp(back.block(), s.block(), SQLU_REQDESC_BLOCK_SIZE), 0);
    (void)s.term();
    (void)back.term();
}

}  // namespace
