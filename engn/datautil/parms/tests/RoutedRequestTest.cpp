// The parameters of a routed utility request: the letter table of a typed
// parameter with 'Q' written only into the registered area, the request
// descriptor (texts with their terminators, triplet 14 under bit 30, the
// values, no flat record for triplet 7 value 0) and the flat record, each
// field bounded by its width and by its triplet.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sqlureqparm.h"

namespace {

// A request block of `count` triplets over byte vectors the test keeps.
class Request {
public:
    // The storage is made of 64-bit words so that the block is aligned for its pointers; the + 7
    // rounds the size up to a whole word.
    explicit Request(uint16_t count) : memory_((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8) {
        kvtRequestInit(get(), 0, count);
        data_.resize(count);
    }
    sqle_kvtra* get() { return reinterpret_cast<sqle_kvtra*>(memory_.data()); }
    // The bytes are stored before their address is taken, so the triplet points at the test's own
    // copy. `k` must be below the count, as nothing checks it. Setting a triplet again replaces
    // both its data and its length.
    void set(uint32_t k, const std::vector<uint8_t>& bytes, uint32_t kind = SQLE_KVTRA_TEXT_IN) {
        data_[k] = bytes;
        get()->triplet[k] = {uint32_t(data_[k].size()), kind, data_[k].data()};
    }
    // The terminator is part of the triplet's length: "VALUE" makes 6 bytes. A test that wants a
    // text without one calls set() directly.
    void text(uint32_t k, const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        set(k, b);
    }
    void word(uint32_t k, uint32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        set(k, b);
    }

private:
    std::vector<uint64_t> memory_;
    std::vector<std::vector<uint8_t>> data_;
};

TEST(RoutedRequestTypedParm, TheLetterTableAndQAsOneTable) {
    // Starts at '@', the character just before 'A', so that a type outside the letters is covered
    // too.
    for (char c = '@'; c <= 'Z'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        Request r(8);
        r.set(2, {uint8_t(c)});
        r.word(3, 77);
        r.text(4, "VALUE");
        r.text(6, "TARGET");
        void* area[2] = {nullptr, nullptr};
        SQLU_TYPED_PARM p{};
        // The value address starts out as the area itself. That makes the three outcomes
        // distinguishable: replaced by triplet 4, kept with the area written, or kept with the
        // area untouched.
        p.value = area;
        p.writable = area;
        p.writableLength = sizeof area;
        // From the type in triplet 2 the call goes on to the length in 3 and the value in 4; the 6
        // names triplet b, which matters for 'Q'.
        ASSERT_EQ(sqluReqGetTypedParm(r.get(), 2, 6, &p), 0);
        EXPECT_EQ(p.type, c);
        EXPECT_EQ(p.length, 77u);
        const bool sets = std::string("ACDIKLOPST").find(c) != std::string::npos;
        if (sets) {
            EXPECT_EQ(p.value, r.get()->triplet[4].data);
        } else if (c == 'Q') {
            EXPECT_EQ(p.value, static_cast<void*>(area)) << "the value address stays";
            EXPECT_EQ(area[1], r.get()->triplet[6].data) << "triplet b's data behind it";
            EXPECT_EQ(area[0], nullptr);
        } else {
            EXPECT_EQ(p.value, static_cast<void*>(area));
            EXPECT_EQ(area[1], nullptr);
        }
    }
}

TEST(RoutedRequestTypedParm, QWritesOnlyIntoTheRegisteredAreaAndTripletsAreBounded) {
    Request r(8);
    r.set(2, {'Q'});
    r.word(3, 1);
    r.text(6, "T");
    void* area[2] = {};
    void* other[2] = {};
    SQLU_TYPED_PARM p{};
    // The value address is a real array but not the registered one, so 'Q' must be refused before
    // anything is written through it.
    p.value = other;
    p.writable = area;
    p.writableLength = sizeof area;
    EXPECT_EQ(sqluReqGetTypedParm(r.get(), 2, 6, &p), SQLU_REQ_BAD_PARM);
    EXPECT_EQ(other[1], nullptr);
    p.value = area;
    // With 8 triplets the highest index is 7, so 8 is the first one outside.
    EXPECT_EQ(sqluReqGetTypedParm(r.get(), 2, 8, &p), SQLU_REQ_BAD_PARM) << "triplet b outside the request";
    // Triplet 7 exists, but the length would be triplet 8; the bound has to hold for the triplets
    // derived from the first as well.
    EXPECT_EQ(sqluReqGetTypedParm(r.get(), 7, 6, &p), SQLU_REQ_BAD_PARM) << "the length triplet outside";
    r.set(3, {1, 0});
    EXPECT_EQ(sqluReqGetTypedParm(r.get(), 2, 6, &p), SQLU_REQ_BAD_PARM) << "a length shorter than its word";
    // The short length is still in place, so the 0 shows that a null descriptor ends the call
    // before the triplets are judged.
    EXPECT_EQ(sqluReqGetTypedParm(r.get(), 2, 6, nullptr), 0) << "no descriptor: nothing";
}

TEST(RoutedRequestDescriptor, TextsValuesAndTheFlatRecordByTriplet7) {
    for (uint32_t seven : {0u, 1u}) {
        SCOPED_TRACE(seven);
        Request r(46);
        sqlca caller{};
        // A code the build would not produce by itself, so finding it in the descriptor proves
        // that triplet 0's sqlca was copied.
        caller.sqlcode = 1234;
        std::vector<uint8_t> ca(sizeof caller);
        std::memcpy(ca.data(), &caller, sizeof caller);
        r.set(0, ca, SQLE_KVTRA_SQLCA);
        r.text(3, "SCHEMA");
        r.text(4, "TABLE");
        r.word(5, 55);
        r.set(6, {9});
        r.word(7, seven);
        r.set(14, {1, 2, 3, 4, 5, 6}, SQLU_REQ_FLAG_BIT30);
        r.text(15, "FIFTEEN");
        SQLU_REQ_DESC d{};
        ASSERT_EQ(sqluReqDescBuild(r.get(), 1208, &d), 0u);
        EXPECT_EQ(d.codepage, 1208u);
        EXPECT_EQ(d.ca.sqlcode, 1234);
        EXPECT_STREQ(d.text1, "SCHEMA");
        EXPECT_STREQ(d.text2, "TABLE");
        EXPECT_EQ(d.value5, 55u);
        EXPECT_EQ(d.value6, 9);
        EXPECT_EQ(d.value7, seven);
        EXPECT_EQ(d.has14, 1);
        EXPECT_EQ(d.value14[5], 6);
        // Triplet 15 is the first field of the flat record, so its text is readable at the start
        // of the bytes if the record was filled.
        const bool filled = std::string(reinterpret_cast<const char*>(d.flat.bytes)) == "FIFTEEN";
        EXPECT_EQ(filled, seven != 0) << "triplet 7 value 0 fills no flat record";
        // Comes after the last look at the texts and the flat record, as the descriptor is given
        // back here.
        sqluReqDescFree(&d);
    }
}

TEST(RoutedRequestDescriptor, ATextWithoutItsTerminatorIsRefused) {
    Request r(8);
    // Three bytes with no zero among them: the text may not be searched for its end beyond the
    // triplet's length.
    r.set(3, {'A', 'B', 'C'});
    SQLU_REQ_DESC d{};
    EXPECT_EQ(sqluReqDescBuild(r.get(), 819, &d), 0x20040u);
    EXPECT_LT(d.ca.sqlcode, 0);
    EXPECT_EQ(std::string(d.ca.sqlerrmc, size_t(d.ca.sqlerrml)), "ReqDesc");
    EXPECT_EQ(d.text1, nullptr);
    // Triplet 14 without bit 30 is not taken.
    Request s(16);
    // The same six bytes as in the accepted case, so the flag alone decides. Leaving it out is no
    // error: the build returns 0.
    s.set(14, {1, 2, 3, 4, 5, 6}, 0x1);
    SQLU_REQ_DESC e{};
    EXPECT_EQ(sqluReqDescBuild(s.get(), 819, &e), 0u);
    EXPECT_EQ(e.has14, 0);
}

TEST(RoutedRequestFlat, EachFieldIsCutToItsWidthAndTriplet16IsCopiedTwice) {
    Request r(44);
    // Every triplet is filled with its own number and is longer than its field, so each byte in
    // the record tells which triplet it came from.
    for (uint32_t k = 15; k <= 43; ++k) r.set(k, std::vector<uint8_t>(300, uint8_t(k)));
    r.set(16, {'a', 'b'});  // shorter than its field: only its bytes
    SQLU_REQ_FLAT flat;
    // The filler 0xEE differs from all the triplets' bytes, so bytes that were not written can be
    // recognised.
    std::memset(flat.bytes, 0xEE, sizeof flat.bytes);
    sqluCopyReqTriplets(r.get(), &flat);
    uint32_t end = 0;
    for (uint32_t i = 0; i < SQLU_REQ_FLAT_FIELDS; ++i) {
        uint32_t triplet = 0, offset = 0, width = 0;
        sqluReqFlatField(i, &triplet, &offset, &width);
        SCOPED_TRACE(triplet);
        // Triplets 40 and 41 are filled above like the rest, yet no field takes them.
        EXPECT_NE(triplet, 40u);
        EXPECT_NE(triplet, 41u);
        if (triplet == 16) {
            // The field is 9 wide and the triplet has 2 bytes, so the copy length is the smaller
            // of the two.
            EXPECT_EQ(width, 9u);
            EXPECT_EQ(flat.bytes[offset], 'a');
            EXPECT_EQ(flat.bytes[offset + 1], 'b');
            EXPECT_EQ(flat.bytes[offset + 2], 0xEE) << "past the triplet: untouched";
        } else {
            for (uint32_t b = 0; b < width; ++b) ASSERT_EQ(flat.bytes[offset + b], triplet) << b;
        }
        end = offset + width;
    }
    // After the loop `end` holds the end of the last field, which must meet the record's size
    // exactly.
    EXPECT_EQ(end, uint32_t(SQLU_REQ_FLAT_SIZE));
    // `end` is reused to take the triplet number; the offset and width may be null when they are
    // not wanted.
    sqluReqFlatField(SQLU_REQ_FLAT_FIELDS - 1, &end, nullptr, nullptr);
    EXPECT_EQ(end, 16u) << "the last field is triplet 16 again";
    // No record, or no triplet 15: nothing.
    Request empty(44);
    std::memset(flat.bytes, 0xEE, sizeof flat.bytes);
    sqluCopyReqTriplets(empty.get(), &flat);
    EXPECT_EQ(flat.bytes[0], 0xEE);
    sqluCopyReqTriplets(r.get(), nullptr);
}

}  // namespace
