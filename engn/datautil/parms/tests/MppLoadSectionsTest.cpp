// The partitioned load's input with its defaults, its output written back
// from the agent's catalog work area, and the section info with its
// code-page conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "parmtestutil.h"
#include "sqluint.h"

namespace {

using namespace parmtest;

// Builds the parameters from the request and returns their input block. The block belongs to the
// object handed back through `parms`, so the caller releases that object and not the result.
// EXPECT is used since ASSERT cannot stand in a function that returns a value.
sqluMppLoadInput* inputOf(Pool& p, Request& r, sqluLoadParms** parms) {
    *parms = p.make();
    EXPECT_EQ((*parms)->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
    return (*parms)->mppInput;
}

TEST(MppLoadSections, TheInputsDefaultsAndTheRequestsValues) {
    Pool p;
    // Each case fills a fresh request and checks the input block built from it. The lambdas
    // capture nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*fill)(Request&);
        void (*check)(const sqluMppLoadInput&);
    } cases[] = {
        {"a 0 leaves 25 agents",
         [](Request& r) {
             // Sets option bit 0, without which the values that follow would not be read. The
             // numbers are relative to kLoadBase, so 61 is triplet 45 + 61 = 106.
             r.value<uint16_t>(61, 1);
             r.value<uint16_t>(69, 0);
         },
         [](const sqluMppLoadInput& in) { EXPECT_EQ(in.maxAgents, 25); }},
        {"agents given",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             r.value<uint16_t>(69, 7);
         },
         [](const sqluMppLoadInput& in) { EXPECT_EQ(in.maxAgents, 7); }},
        {"one end of the range leaves it",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             r.value<uint16_t>(72, 100);
         },
         [](const sqluMppLoadInput& in) {
             // With triplet 73 absent, the given 100 is dropped as well and both ends keep their
             // defaults; a half-given range is not mixed with a default.
             EXPECT_EQ(in.range[0], 6000);
             EXPECT_EQ(in.range[1], 6063);
         }},
        {"both ends",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             r.value<uint16_t>(72, 100);
             r.value<uint16_t>(73, 200);
         },
         [](const sqluMppLoadInput& in) {
             EXPECT_EQ(in.range[0], 100);
             EXPECT_EQ(in.range[1], 200);
         }},
        {"without option bit 0 nothing is read",
         [](Request& r) { r.value<uint16_t>(68, 4); },
         [](const sqluMppLoadInput& in) { EXPECT_EQ(in.mode, 0); }},
        {"text 2 and an empty text 1 give nohost",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             r.text(62, "");
             r.text(63, "other");
         },
         [](const sqluMppLoadInput& in) {
             EXPECT_STREQ(in.texts[0], "nohost");
             // The lengths count the terminator: "nohost" is 6 + 1 = 7 and "other" is 5 + 1 = 6.
             EXPECT_EQ(in.textLengths[0], 7u);
             EXPECT_EQ(in.textLengths[1], 6u);
         }},
        {"a 7-byte node list holds three nodes",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             // Three 16-bit node numbers, 1, 2 and 3, low byte first, and one byte over. The count
             // is 7 / 2 = 3, so the trailing 9 is not taken for a node.
             const uint8_t b[7] = {1, 0, 2, 0, 3, 0, 9};
             r.bytes(66, b, 7);
         },
         [](const sqluMppLoadInput& in) {
             // A failing ASSERT leaves just this lambda, so the loop still goes on to release the
             // parameters.
             ASSERT_EQ(in.partitioningNodes.count, 3);
             EXPECT_EQ(in.partitioningNodes.nodes[2], 3);
         }},
        {"failure handling 3 with constraint word 1 and media list 4",
         [](Request& r) {
             // Triplet 61 is not set here, so the failure handling does not depend on option bit
             // 0.
             r.value<uint16_t>(102, 1);
             r.media(13, 'D', 1, mediaEntries(220, {"dev"}));
         },
         [](const sqluMppLoadInput& in) { EXPECT_EQ(in.failureHandling, 3); }},
        {"RUN_STAT_DBPARTNUM given",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             r.value<int16_t>(67, 4);
         },
         [](const sqluMppLoadInput& in) { EXPECT_EQ(in.runStatPartition, 4); }},
    };
    // The cases share one pool but no request or object, so nothing set in one case can reach the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request r(166);
        c.fill(r);
        sqluLoadParms* parms = nullptr;
        const sqluMppLoadInput* in = inputOf(p, r, &parms);
        ASSERT_NE(in, nullptr);
        c.check(*in);
        releaseSection(parms);
    }
}

TEST(MppLoadSections, TheOutputListsTheActiveAgentsWithinItsCapacity) {
    Pool p;
    Request r(166);
    r.value<uint16_t>(61, 1);
    // Triplet 36 becomes the capacity of the output, here less than the number of active agents
    // set up below.
    r.value<uint32_t>(36, 2);
    sqluLoadParms* parms = p.make();
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
    ASSERT_NE(parms->mppOutput, nullptr);
    EXPECT_EQ(parms->mppOutput->capacity, 2u);
    std::memcpy(parms->mppOutput->valueA, "AAAAAAAA", 8);
    // Five active agents: two in the kind-2 table, three in the kind-1
    // table; one more entry not active.
    SQLU_PARTITION_AREA* area = nullptr;
    // The work area that copyFieldOptions reads further down; the test plays the agent by writing
    // its entries directly.
    ASSERT_EQ(sqluGetCatalogWorkArea(&area), 0);
    for (int t : {0, 1}) area->sections[t].flags = 1;
    // Pairs of table and entry index. Table 0 holds kind 2 and table 1 holds kind 1, so the
    // expected output order is the reverse of the table order.
    const int active[5][2] = {{0, 3}, {0, 5}, {1, 1}, {1, 2}, {1, 9}};
    for (const auto& a : active) {
        // 0x21 against the 0x20 of the inactive entry below: the lowest bit is what makes an entry
        // count as active. word1 is 100 plus the entry's index, so that a value in the output can
        // be traced to its entry.
        area->sections[a[0]].entries[a[1]].flags = 0x21;
        area->sections[a[0]].entries[a[1]].word1 = uint32_t(100 + a[1]);
    }
    area->sections[1].entries[4].flags = 0x20;
    Request out(166);
    // bytes() and value() return the address of the request's own copy, and the output is written
    // there. The copies sit in a deque, so adding further triplets does not move the earlier ones.
    uint8_t* valueA = static_cast<uint8_t*>(out.value<uint64_t>(106, 0));
    uint32_t* values = static_cast<uint32_t*>(out.bytes(118, std::vector<uint32_t>(8).data(), 32));
    uint16_t* partitions = static_cast<uint16_t*>(out.bytes(119, std::vector<uint16_t>(8).data(), 16));
    uint16_t* kinds = static_cast<uint16_t*>(out.bytes(120, std::vector<uint16_t>(8).data(), 16));
    out.bytes(23, std::vector<uint32_t>(8).data(), 32);
    uint32_t* count = static_cast<uint32_t*>(out.value<uint32_t>(109, 0));
    parms->mppInput->mode = 0;
    parms->copyFieldOptions(out.get(), kLoadBase);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(valueA), 8), "AAAAAAAA");
    // The count covers all five active agents although just two are stored, so a caller can tell
    // that its list was cut.
    EXPECT_EQ(*count, 5u);
    // Kind 1 first, then kind 2; two stored, the third slot untouched.
    EXPECT_EQ(partitions[0], 1);
    // The partition is the entry's index in its table: entries 1 and 2 of table 1. The value
    // beside the second is 100 + 2 = 102.
    EXPECT_EQ(partitions[1], 2);
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(values[1], 102u);
    EXPECT_EQ(values[2], 0u);
    sqluFreeCatalogWorkArea();
    releaseSection(parms);
}

TEST(SectionInfo, TextsCutToTheirFieldsAndConverted) {
    Pool p;
    // Equal code pages: a 40-character text B is cut to 30.
    {
        Request r(166);
        // Triplets 82, 83 and 84 are texts A, B and C of the first group; the data are passed
        // without terminators, so the triplet's length alone ends each text.
        r.bytes(83, std::string(40, 'b').data(), 40);
        r.bytes(82, "AB", 2);
        r.bytes(84, "CCCCCCCCCC", 10);
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
        const sqluSectionInfo* s = parms->sectionInfo;
        EXPECT_EQ(s->lengthB[0], 30);
        EXPECT_EQ(std::string(s->textB[0], 30), std::string(30, 'b'));
        EXPECT_EQ(s->lengthA[0], 2);  // a shorter triplet: only its bytes
        // The field is padded with blanks to its 8 bytes and has no terminator, hence the explicit
        // length in the comparison.
        EXPECT_EQ(std::string(s->textA[0], 8), "AB      ");
        // Ten characters are cut to the width of 8.
        EXPECT_EQ(std::string(s->textC[0], 8), "CCCCCCCC");
        releaseSection(parms);
    }
    // 943 into 1208: the length is the room the conversion used.
    {
        Request r(166);
        const char sjis[] = "\x83\x65\x83\x58\x83\x67";  // three double-byte characters
        // Text B of the second group, as the index 1 below shows. The 6 bytes leave out the
        // literal's terminator.
        r.bytes(87, sjis, 6);
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 943, 1208, 0, 0, nullptr), 0);
        EXPECT_EQ(parms->sectionInfo->lengthB[1], 9);  // three 3-byte characters of UTF-8
        releaseSection(parms);
    }
    // 1252 into 1208 with a text that cannot fit: the conversion's code.
    {
        Request r(166);
        // 0xE9 is one byte in 1252 and two in UTF-8, so 20 characters need 40 bytes and the field
        // has 30. Unconverted, the 20 bytes would have fitted, so the failure comes from the
        // conversion.
        const std::string accents(20, '\xE9');
        r.bytes(83, accents.data(), accents.size());
        sqluLoadParms* parms = p.make();
        sqlca ca{};
        EXPECT_NE(parms->build(r.get(), kLoadBase, 0, 1252, 1208, 0, 0, &ca), 0);
        EXPECT_NE(ca.sqlcode, 0);
        // A build that failed still leaves an object that the caller has to release.
        releaseSection(parms);
    }
}

}  // namespace
