// Trees of sections sent through a channel and received into another tree.
#include <gtest/gtest.h>

#include <string>

#include "kvtfault.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqlomem.h"

namespace {

using namespace sectiontest;

// A sender's tree with every kind of child, built by its owner.
void build(Root& r, SQLO_MEM_POOL pool, bool withLeaf = true, bool withPrivate = true) {
    // The ASSERT macros return from the function they stand in, so this helper returns void and a
    // failed step leaves the rest of the tree unbuilt.
    ASSERT_EQ(r.init(pool), 0);
    r.id = 0x1122334455667788ull;
    if (withLeaf) {
        ASSERT_EQ(sqluCreateChild(pool, &r.leaf), 0);
        setLeaf(r.leaf, 7, "leaf");
    }
    ASSERT_EQ(sqluCreateChild(pool, &r.two), 0);
    ASSERT_EQ(setBytes(r.two, "two's variable part", &r.two->length, &r.two->data), 0);
    ASSERT_EQ(sqluCreateChild(pool, &r.two->inner), 0);
    setLeaf(r.two->inner, -3, "inner");
    r.threeCount = 3;
    int rc = 0;
    // One block holds all three sections. The allocation gives only the memory, so each element is
    // constructed in place and then initialised before it takes any bytes.
    r.threes = static_cast<Three*>(sqluAllocSection(3 * sizeof(Three), pool, &rc));
    ASSERT_EQ(rc, 0);
    for (uint32_t j = 0; j < 3; ++j) {
        Three* t = new (&r.threes[j]) Three();
        ASSERT_EQ(t->init(pool), 0);
        // The lengths differ per element so that a mix-up between elements shows: b1 becomes "a",
        // "bb", "ccc".
        ASSERT_EQ(setBytes(t, std::string(j + 1, char('a' + j)), &t->n1, &t->b1), 0);
        // Here j = 0 gives an empty string, then "BB" and "CCCC", so one element carries a
        // variable part of length 0.
        ASSERT_EQ(setBytes(t, std::string(2 * j, char('A' + j)), &t->n2, &t->b2), 0);
    }
    setLeaf(&r.common, 42, "common");
    // The private child hangs on a link that a receiver may not create; callers leave it out when
    // every byte sent must also be read.
    if (!withPrivate) return;
    ASSERT_EQ(sqluCreateChild(pool, &r.fixed), 0);
    setLeaf(r.fixed, 9, "private");
}

// Compares the whole text array, including the bytes behind the terminator, so the fixed-size
// field must arrive byte for byte.
void expectLeaf(const Leaf* got, const Leaf* want) {
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->number, want->number);
    EXPECT_EQ(std::string(got->text, sizeof got->text), std::string(want->text, sizeof want->text));
}

// Compares what a receiver built with the sender's tree, child by child. The one intended
// difference is the private child, which must be missing in the received tree even when the sender
// has it.
void expectSameTree(const Root& got, const Root& want) {
    EXPECT_EQ(got.id, want.id);
    if (want.leaf)
        expectLeaf(got.leaf, want.leaf);
    else
        EXPECT_EQ(got.leaf, nullptr);
    ASSERT_NE(got.two, nullptr);
    EXPECT_EQ(std::string(got.two->data, got.two->length), std::string(want.two->data, want.two->length));
    expectLeaf(got.two->inner, want.two->inner);
    ASSERT_EQ(got.threeCount, want.threeCount);
    for (uint32_t j = 0; j < want.threeCount; ++j) {
        const Three &g = got.threes[j], &w = want.threes[j];
        EXPECT_EQ(std::string(g.b1, g.n1), std::string(w.b1, w.n1)) << j;
        // An empty b2 may have a null address, which must not reach the string constructor; both
        // sides then compare as "".
        EXPECT_EQ(std::string(g.b2 ? g.b2 : "", g.n2), std::string(w.b2 ? w.b2 : "", w.n2)) << j;
    }
    expectLeaf(&got.common, &want.common);
    EXPECT_EQ(got.fixed, nullptr);  // its link may not create it
}

// The member word that a link of the received root holds.
uint32_t wordOf(const Root& r, int link) {
    // Links stand in the order in which the root registered them, 0 being the leaf's. The walk has
    // no end check, so the index must be below the member count.
    const sqluPtrList::Node* n = r.members().first();
    for (int i = 0; i < link; ++i) n = n->next;
    return static_cast<sqluCSectionLink*>(n->item)->word();
}

// Sends one tree, with and without its optional leaf, and receives it twice through a channel and
// once from a single run of bytes. The first receiver is released at once to check the pool; the
// second stays alive so that its link words can be read.
TEST(SectionTransfer, TreesOfEveryKindArriveWholeThroughAChannelAndTheFlatForm) {
    SectionPool p;
    for (bool withLeaf : {true, false}) {
        SCOPED_TRACE(withLeaf ? "present child" : "absent child");
        Root sender;
        build(sender, p.pool, withLeaf);
        MemoryChannel out;
        ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
        // Begin, three shape levels, three data passes, end.
        ASSERT_EQ(out.messages.size(), 8u);
        EXPECT_EQ(out.messages.front().flags, SQLU_TRANSFER_SEND_DATA | SQLU_CHANNEL_BEGIN);
        EXPECT_EQ(out.messages.back().flags, SQLU_TRANSFER_SEND_DATA | SQLU_CHANNEL_END);

        // Taken while the sender is alive, so the later comparison counts only what the receiver
        // took and gave back.
        const uint64_t before = p.used();
        Root receiver;
        ASSERT_EQ(receiver.init(p.pool), 0);
        MemoryChannel in;
        in.toReceive = out.dataSent();
        ASSERT_EQ(receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
        expectSameTree(receiver, sender);
        EXPECT_EQ(receiver.term(), 0);
        EXPECT_EQ(p.used(), before);
        // Received again into a fresh tree, for its words.
        ASSERT_EQ(receiver.init(p.pool), 0);
        in.toReceive = out.dataSent();
        // Cleared so that index 3 below means pass 1 of this second transfer: indexes 0 to 2 are
        // the shape levels, since begin and end are not among the data messages.
        in.asked.clear();
        ASSERT_EQ(receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
        // An absent child travels as 2 and is not made; a present one as 10.
        EXPECT_EQ(wordOf(receiver, 0), withLeaf ? 10u : 2u);
        // The common child went once: its second link sent nothing.
        EXPECT_EQ(wordOf(receiver, 3), 8u);
        // Links 3 and 4 share the common child. The 8 by which a present child's word (10) exceeds
        // an absent one's (2) stands in link 3 alone.
        EXPECT_EQ(wordOf(receiver, 4), 0u);
        // The child the receiver may not make is neither created nor read:
        // pass 1 asks 16 bytes less than the sender sent.
        EXPECT_EQ(in.asked[3] + 16, out.dataSent()[3].size());

        // In the flat form every byte sent is read: a sender without the
        // child the receiver may not make.
        Root flatSender;
        build(flatSender, p.pool, withLeaf, false);
        MemoryChannel flatOut;
        ASSERT_EQ(flatSender.transfer(&flatOut, SQLU_TRANSFER_SEND_DATA), 0);
        const std::vector<unsigned char> bytes = flatOut.flat();
        const uint64_t beforeFlat = p.used();
        Root flat;
        ASSERT_EQ(flat.init(p.pool), 0);
        ASSERT_EQ(flat.unpack(bytes.data(), bytes.size()), 0);
        expectSameTree(flat, flatSender);
        // The cursor must stop exactly at the end: a smaller value means bytes left unread.
        EXPECT_EQ(flat.readCursor(), bytes.size());
        EXPECT_EQ(flat.term(), 0);
        EXPECT_EQ(p.used(), beforeFlat);

        // The receivers own what they grew and give it all back.
        EXPECT_EQ(receiver.term(), 0);
        (void)flatSender.term();
        (void)sender.term();
    }
}

// The receiver already holds a leaf, but the sender's tree has none. The transfer must neither
// replace nor change that leaf, and the parts after it must still be read from the right place.
TEST(SectionTransfer, AChildOfTheReceiverThatTheSenderLacksTakesNoPart) {
    SectionPool p;
    Root sender;
    build(sender, p.pool, false);
    MemoryChannel out;
    ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    Root receiver;
    ASSERT_EQ(receiver.init(p.pool), 0);
    ASSERT_EQ(sqluCreateChild(p.pool, &receiver.leaf), 0);
    setLeaf(receiver.leaf, 11, "mine");
    // Kept for two reasons: to see whether the transfer swapped the child, and to end it
    // afterwards, because a child made by its owner is not released with the root.
    Leaf* mine = receiver.leaf;
    MemoryChannel in;
    in.toReceive = out.dataSent();
    ASSERT_EQ(receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
    EXPECT_EQ(receiver.leaf, mine);
    EXPECT_EQ(mine->number, 11);
    EXPECT_EQ(std::string(receiver.two->data, receiver.two->length), "two's variable part");
    // Every message asked exactly what the sender sent, but pass 1, which
    // holds the sender's private child.
    for (size_t i = 0; i < in.asked.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(in.asked[i], out.dataSent()[i].size()) << i;
        }
    }
    (void)receiver.term();
    (void)mine->term();
    (void)sender.term();
}

// With a state of 0 from the channel, no shape level or data pass is sent, yet the call succeeds
// and the channel still gets its closing message.
TEST(SectionTransfer, AStateWordOfZeroEndsAfterTheBeginWithTheEndStillCalled) {
    SectionPool p;
    Root r;
    build(r, p.pool);
    MemoryChannel ch;
    ch.state = 0;
    EXPECT_EQ(r.transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    ASSERT_EQ(ch.messages.size(), 2u);
    EXPECT_TRUE(ch.messages[0].flags & SQLU_CHANNEL_BEGIN);
    EXPECT_TRUE(ch.messages[1].flags & SQLU_CHANNEL_END);
    (void)r.term();
}

TEST(SectionTransfer, ATreeWithoutLinksHasOneEmptyLevelAndOnePass) {
    SectionPool p;
    Leaf leaf;
    ASSERT_EQ(leaf.init(p.pool), 0);
    setLeaf(&leaf, 5, "alone");
    MemoryChannel ch;
    ASSERT_EQ(leaf.transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    ASSERT_EQ(ch.messages.size(), 4u);
    EXPECT_TRUE(ch.messages[1].bytes.empty());
    // These 16 bytes are a leaf's whole share of pass 1, the same amount by which a receiver asks
    // less when it may not create the private leaf.
    EXPECT_EQ(ch.messages[2].bytes.size(), 16u);
    (void)leaf.term();
}

TEST(SectionTransfer, ShortOrHostileMessagesFailAndTheReceiverEndsClean) {
    SectionPool p;
    Root sender;
    build(sender, p.pool);
    MemoryChannel out;
    ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    const auto sent = out.dataSent();
    const uint64_t before = p.used();
    // Messages are numbered without begin and end, so 0 is the first shape level and 3 is pass 1.
    // The value overwrites four bytes at the offset.
    struct Case {
        const char* what;
        size_t message, offset;
        uint32_t value;
        int rc;
    } cases[] = {
        {"an array count past its bound", 0, 12, kMaxThrees + 1, kTooLong},
        {"a length past its bound", 3, 8 + 16, kMaxBytes + 1, kTooLong},
        {"a message cut short", 3, 0, 0, SQLU_SECTION_RC_NO_NODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so no case sees the damage of the one before.
        auto messages = sent;
        // The expected code also selects the kind of damage: the no-node case halves the message
        // and ignores its offset and value.
        if (c.rc == SQLU_SECTION_RC_NO_NODE)
            messages[c.message].resize(messages[c.message].size() / 2);
        else
            std::memcpy(messages[c.message].data() + c.offset, &c.value, 4);
        Root receiver;
        ASSERT_EQ(receiver.init(p.pool), 0);
        MemoryChannel in;
        in.toReceive = messages;
        EXPECT_EQ(receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), c.rc);
        // After a failure the receiver may be half built; its release must still succeed and bring
        // the pool back to its earlier level.
        EXPECT_EQ(receiver.term(), 0);
        EXPECT_EQ(p.used(), before);
    }
    (void)sender.term();
}

// Fails the first allocation, then the second and so on, until a transfer needs fewer than n
// allocations and succeeds. This reaches every allocation of the transfer in turn, first while
// receiving, then while sending.
TEST(SectionTransfer, EveryFailedAllocationGivesItsCodeAndTheTreeEndsWithoutLeaks) {
    SectionPool p;
    Root sender;
    build(sender, p.pool);
    MemoryChannel out;
    ASSERT_EQ(sender.transfer(&out, SQLU_TRANSFER_SEND_DATA), 0);
    const uint64_t before = p.used();
    int failures = 0;
    for (unsigned n = 1;; ++n) {
        Root receiver;
        ASSERT_EQ(receiver.init(p.pool), 0);
        MemoryChannel in;
        in.toReceive = out.dataSent();
        // Armed only after init, so that n counts the allocations of the transfer alone.
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = receiver.transfer(&in, SQLU_TRANSFER_RECEIVE_DATA);
        // Disarmed before the release, so that a fault not yet used up cannot strike there or in
        // the next round.
        kvtFaultReset();
        EXPECT_TRUE(rc == 0 || rc == SQLO_NO_MEMORY || rc == SQLU_SECTION_RC_NO_NODE) << n << ": " << rc;
        EXPECT_EQ(receiver.term(), 0);
        EXPECT_EQ(p.used(), before) << n;
        if (rc == 0) break;
        ++failures;
        ASSERT_LT(n, 500u) << "the transfer never got through";
    }
    // Guards against a loop that succeeds at once because the fault never struck: success at n =
    // 12 would mean 11 failures, the least that passes.
    EXPECT_GT(failures, 10);
    // And on the sending side.
    for (unsigned n = 1;; ++n) {
        // The same sender is used in every round, so a failed send must leave its tree fit to be
        // sent again, and the pool must hold no working memory of the send.
        MemoryChannel again;
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = sender.transfer(&again, SQLU_TRANSFER_SEND_DATA);
        kvtFaultReset();
        EXPECT_TRUE(rc == 0 || rc == SQLO_NO_MEMORY || rc == SQLU_SECTION_RC_NO_NODE) << n << ": " << rc;
        EXPECT_EQ(p.used(), before) << n;
        if (rc == 0) break;
        ASSERT_LT(n, 500u);
    }
    (void)sender.term();
}

// A lone section with one variable part needs two passes, where the full tree above needs three:
// passes in which no section takes part are not sent.
TEST(SectionTransfer, ThePassesAPartTakesPartIn) {
    SectionPool p;
    Two two;
    ASSERT_EQ(two.init(p.pool), 0);
    ASSERT_EQ(setBytes(&two, "abc", &two.length, &two.data), 0);
    MemoryChannel ch;
    ASSERT_EQ(two.transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    // Begin, the level of its link, the inner child's (empty) level... the
    // inner child is absent: one level; passes 1 and 2; end.
    ASSERT_EQ(ch.messages.size(), 5u);
    // Pass 1 carries only the four-byte length; the three bytes it counts follow in pass 2.
    EXPECT_EQ(ch.messages[2].bytes.size(), 4u);
    EXPECT_EQ(std::string(ch.messages[3].bytes.begin(), ch.messages[3].bytes.end()), "abc");
    (void)two.term();
}

}  // namespace
