// The member initialisers of the load parameters' blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqluLoadParms.h"
#include "sqluMppLoad.h"
#include "sqluSectionInfo.h"

namespace {

bool allZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(ParmSectionMembers, HeaderInitialisedAndCleared) {
    sqluLoadParms parms;
    std::memset(&parms.header, 0x5A, sizeof parms.header);
    EXPECT_EQ(parms.initHeader(), 0);
    EXPECT_EQ(parms.header.method, 'A');
    EXPECT_EQ(parms.header.blankFill, ' ');
    EXPECT_TRUE(allZero(&parms.header, offsetof(sqluLoadParmsHeader, method)));
    EXPECT_TRUE(allZero(parms.header.tail, sizeof parms.header.tail));
    EXPECT_EQ(parms.clearHeader(), 0);
    EXPECT_TRUE(allZero(&parms.header, sizeof parms.header));
}

TEST(ParmSectionMembers, SectionInfoBlanksAndCopies) {
    sqluSectionInfo a, b;
    std::memset(a.entries, 0x5A, sizeof a.entries);
    a.blankMembers();
    for (const auto& e : a.entries) {
        EXPECT_EQ(std::string(e.qualifier, 8), std::string(8, ' '));
        EXPECT_EQ(std::string(e.name, 30), std::string(30, ' '));
        EXPECT_EQ(std::string(e.value, 8), std::string(8, ' '));
        EXPECT_EQ(e.qualifierLength + e.nameLength + e.number, 0);
    }
    std::memcpy(a.entries[2].qualifier, "SCHEMA", 6);
    a.entries[2].qualifierLength = 6;
    std::memcpy(a.entries[2].name, "TAB", 3);
    a.entries[2].nameLength = 3;
    a.entries[2].number = 4;
    std::memcpy(a.entries[2].value, "12345678", 8);
    a.entries[3].nameLength = 300;  // a length past its field is cut to it
    std::memset(&b.entries, 0x5A, sizeof b.entries);
    b.copyMembers(&a);
    EXPECT_EQ(std::string(b.entries[2].qualifier, 8), "SCHEMA  ");
    EXPECT_EQ(std::string(b.entries[2].name, 30), "TAB" + std::string(27, ' '));
    EXPECT_EQ(b.entries[2].number, 4);
    EXPECT_EQ(std::string(b.entries[2].value, 8), "12345678");
    EXPECT_EQ(b.entries[3].nameLength, 30);
    b.copyMembers(nullptr);
    EXPECT_EQ(std::string(b.entries[2].qualifier, 8), std::string(8, ' '));
    EXPECT_EQ(b.entries[2].qualifierLength, 0);
}

TEST(ParmSectionMembers, PartitionedLoadBlocksCleared) {
    sqluMppLoadInput in;
    sqluMppLoadOutput out;
    std::memset(in.members, 1, sizeof in.members);
    std::memset(in.more, 1, sizeof in.more);
    std::memset(out.members, 1, sizeof out.members);
    EXPECT_EQ(in.clearMembers(), 0);
    EXPECT_EQ(out.clearMembers(), 0);
    EXPECT_TRUE(allZero(in.members, 74) && allZero(in.more, 24) && allZero(out.members, 52));
}

}  // namespace
