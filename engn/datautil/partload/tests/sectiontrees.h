// A tree of test sections that the channel and media tests send, and a
// line that tells what a receiver got.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "sectiontestclasses.h"

namespace partloadtest {

inline std::string text(const char* data, size_t n) { return std::string(data, strnlen(data, n)); }

// A root with a leaf, a two-part child and two three-part children.
inline void buildTree(sectiontest::Root& root, SQLO_MEM_POOL pool) {
    using namespace sectiontest;
    ASSERT_EQ(root.init(pool), 0);
    root.id = 0x1122334455ull;
    ASSERT_EQ(root.allocOwned(sizeof(Leaf), reinterpret_cast<void**>(&root.leaf)), 0);
    new (root.leaf) Leaf;
    ASSERT_EQ(root.leaf->init(pool), 0);
    setLeaf(root.leaf, 41, "first leaf");
    ASSERT_EQ(root.allocOwned(sizeof(Two), reinterpret_cast<void**>(&root.two)), 0);
    new (root.two) Two;
    ASSERT_EQ(root.two->init(pool), 0);
    ASSERT_EQ(setBytes(root.two, "two-part bytes", &root.two->length, &root.two->data), 0);
    ASSERT_EQ(root.allocOwned(2 * sizeof(Three), reinterpret_cast<void**>(&root.threes)), 0);
    root.threeCount = 2;
    for (int k = 0; k < 2; ++k) {
        new (&root.threes[k]) Three;
        ASSERT_EQ(root.threes[k].init(pool), 0);
        ASSERT_EQ(setBytes(&root.threes[k], "three" + std::to_string(k), &root.threes[k].n1, &root.threes[k].b1), 0);
    }
}

// The root's fields and its children's, as one line.
inline std::string describeTree(const sectiontest::Root& root) {
    std::string out = std::to_string(root.id);
    if (root.leaf) out += "|leaf " + std::to_string(root.leaf->number) + ":" + text(root.leaf->text, 12);
    if (root.two) out += "|two " + std::string(root.two->data ? root.two->data : "", root.two->length);
    out += "|threes " + std::to_string(root.threeCount);
    for (uint32_t k = 0; root.threes && k < root.threeCount; ++k)
        out += "," + std::string(root.threes[k].b1 ? root.threes[k].b1 : "", root.threes[k].n1);
    return out;
}
constexpr const char* kTreeLine = "73588229205|leaf 41:first leaf|two two-part bytes|threes 2,three0,three1";

}  // namespace partloadtest
