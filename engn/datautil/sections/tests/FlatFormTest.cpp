// The flat form of entry lists, and a tree saved in a real control file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sectiontestpool.h"
#include "sqluSectionChannel.h"

namespace {

// A list over the caller's entries.
sqluSectionEntryList listOf(std::vector<sqluSectionEntry>& entries) {
    sqluSectionEntryList l;
    l.buffers = entries.data();
    l.count = uint32_t(entries.size());
    l.capacity = l.count;
    return l;
}

TEST(FlatForm, CopyOutAndInFitExactlyAndStopBeforeAnEntryThatDoesNot) {
    char a[] = "abc", b[] = "defgh", c[] = "ij";
    std::vector<sqluSectionEntry> entries = {{a, 3}, {b, 5}, {c, 2}};
    const sqluSectionEntryList list = listOf(entries);
    EXPECT_EQ(sqlusSumLengths(&list), 10u);
    EXPECT_EQ(sqlusSumLengths(nullptr), 0u);
    std::vector<char> buffer(10, '.');
    EXPECT_EQ(sqlusCopyOut(&list, 10, buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data(), 10), "abcdefghij");
    std::vector<char> shorter(10, '.');
    EXPECT_EQ(sqlusCopyOut(&list, 9, shorter.data()), SQLU_SECTION_RC_NO_NODE);
    EXPECT_EQ(std::string(shorter.data(), 10), "abcdefgh..");  // nothing of the last entry
    const char in[] = "ABCDEFGHIJ";
    EXPECT_EQ(sqlusCopyIn(&list, 9, in), SQLU_SECTION_RC_NO_NODE);
    EXPECT_EQ(std::string(c, 2), "ij");
    EXPECT_EQ(sqlusCopyIn(&list, 10, in), 0);
    EXPECT_EQ(std::string(a) + b + c, "ABCDEFGHIJ");
}

}  // namespace
