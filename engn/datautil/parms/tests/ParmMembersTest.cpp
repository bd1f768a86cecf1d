// The member initialisers of the load parameters' blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqluLoadParms.h"
#include "sqluMppLoad.h"
#include "sqluSectionInfo.h"

namespace {

// Compares byte by byte, so padding inside a block counts too. A length of 0 gives true.
bool allZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(ParmSectionMembers, HeaderInitialisedAndCleared) {
    sqluLoadParmsHeader h;
    // Filled with a non-zero pattern first, so that each zero found afterwards must have been
    // written by initHeader.
    std::memset(&h, 0x5A, sizeof h);
    EXPECT_EQ(sqluLoadParms::initHeader(&h), 0);
    EXPECT_EQ(h.restartPhase, 'A');
    EXPECT_EQ(h.statsOpt, ' ');
    // The two ranges leave out the part from restartPhase up to useTablespaceLength, where the
    // non-zero defaults 'A' and ' ' are. Moving a field across these borders changes what is
    // checked.
    EXPECT_TRUE(allZero(&h, offsetof(sqluLoadParmsHeader, restartPhase)));
    EXPECT_TRUE(allZero(&h.useTablespaceLength, sizeof h - offsetof(sqluLoadParmsHeader, useTablespaceLength)));
    EXPECT_EQ(sqluLoadParms::clearHeader(&h), 0);
    EXPECT_TRUE(allZero(&h, sizeof h));
}

TEST(ParmSectionMembers, SectionInfoBlanksAndCopies) {
    sqluSectionInfo a, b;
    std::memset(a.textA, 0x5A, sizeof a.textA);
    std::memset(a.lengthB, 0x5A, sizeof a.lengthB);
    a.blankMembers();
    for (int g = 0; g < SQLU_SECTION_INFO_ENTRIES; ++g) {
        EXPECT_EQ(std::string(a.textA[g], 8), std::string(8, ' '));
        EXPECT_EQ(std::string(a.textB[g], 30), std::string(30, ' '));
        EXPECT_EQ(std::string(a.textC[g], 8), std::string(8, ' '));
        EXPECT_EQ(a.lengthA[g] + a.lengthB[g] + a.value[g], 0);
    }
    std::memcpy(a.textA[2], "SCHEMA", 6);
    a.lengthA[2] = 6;
    std::memcpy(a.textB[2], "TAB", 3);
    a.lengthB[2] = 3;
    a.value[2] = 4;
    std::memcpy(a.textC[2], "12345678", 8);
    // 300 is past the 30 characters of text B; the copy must bring it down to 30, or a reader
    // going by the length would run beyond the field.
    a.lengthB[3] = 300;  // a length past its field is cut to it
    // The pattern in the target shows that the copy also blanks what the source does not fill:
    // "SCHEMA" arrives with two blanks behind it.
    std::memset(b.textA, 0x5A, sizeof b.textA);
    b.copyMembers(&a);
    EXPECT_EQ(std::string(b.textA[2], 8), "SCHEMA  ");
    EXPECT_EQ(std::string(b.textB[2], 30), "TAB" + std::string(27, ' '));
    EXPECT_EQ(b.value[2], 4);
    EXPECT_EQ(std::string(b.textC[2], 8), "12345678");
    EXPECT_EQ(b.lengthB[3], 30);
    // A null source is allowed and leaves the target blank with zero lengths, not with its former
    // contents.
    b.copyMembers(nullptr);
    EXPECT_EQ(std::string(b.textA[2], 8), std::string(8, ' '));
    EXPECT_EQ(b.lengthA[2], 0);
}

TEST(ParmSectionMembers, PartitionedLoadBlocksCleared) {
    sqluMppLoadInput in;
    sqluMppLoadOutput out;
    // Non-zero values go in first, as the blocks would otherwise pass without clearMembers doing
    // anything.
    in.mode = in.maxAgents = 7;
    in.textLengths[3] = 9;
    out.capacity = out.count = 5;
    out.valueB[3] = 1;
    EXPECT_EQ(in.clearMembers(), 0);
    EXPECT_EQ(out.clearMembers(), 0);
    EXPECT_EQ(in.mode + in.maxAgents + in.textLengths[3], 0u);
    EXPECT_EQ(out.capacity + out.count, 0u);
    EXPECT_TRUE(allZero(out.valueB, 8));
}

}  // namespace
