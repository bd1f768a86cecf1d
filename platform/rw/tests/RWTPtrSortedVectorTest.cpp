// The sorted pointer vector: ascending order, equal elements in insertion
// order, and the elements left to their owners.
#include <gtest/gtest.h>

#include <string>

#include "RWTPtrSortedVector.h"

namespace {

struct Numbered {
    int seqNo;
    std::string tag;
    bool operator<(const Numbered& other) const { return seqNo < other.seqNo; }
};

TEST(RWTPtrSortedVector, EqualKeysKeepTheirInsertionOrder) {
    Numbered items[] = {{3, "c"}, {1, "a1"}, {2, "b1"}, {1, "a2"}, {2, "b2"}, {1, "a3"}, {0, "z"}};
    RWTPtrSortedVector<Numbered> sorted(64);
    for (Numbered& n : items) sorted.insert(&n);
    std::string order;
    for (std::size_t i = 0; i < sorted.entries(); ++i) order += sorted[i]->tag + " ";
    EXPECT_EQ(order, "z a1 a2 a3 b1 b2 c ");
    EXPECT_EQ(sorted[1], &items[1]) << "points at the element, no copy";
    sorted.clear();
    EXPECT_TRUE(sorted.isEmpty());
    EXPECT_EQ(items[0].tag, "c") << "the elements stay";
}

}  // namespace
