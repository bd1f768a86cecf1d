// The check of one index's tree: its pages, their order and bounds, the
// leaves' chain, the free-page map, uniqueness.
#include <set>

#include "btree.h"

namespace kvt::index {

namespace {

struct Walk {
    const Access& access;
    const SQLI_IXCB& index;
    const KeyCodec& codec;
    uint32_t pages;
    std::vector<std::string>& faults;
    std::set<uint32_t> seen;
    std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> leaves;  // page, {left, right}
    std::vector<uint8_t> previous;  // the last leaf entry met, in key order
    uint64_t entries = 0;

    void fault(uint32_t page, const std::string& why) {
        faults.push_back("index " + std::to_string(index.indexId) + " page " + std::to_string(page) + ": " + why);
    }
    // (a) against (b), both entries: -1, 0, 1; bad sets *ok false.
    int compare(const uint8_t* a, const uint8_t* b, bool* ok, bool keysOnly = false) {
        sqlz_value va[SQLI_MAX_KEY_PARTS];
        if (!codec.decode(node::keyBytes(a), node::keyLength(a), va)) {
            *ok = false;
            return 0;
        }
        bool bad = false;
        const int c = keysOnly ? codec.compareEntryKey(va, b, &bad) : codec.compareEntry(va, node::rid(a), b, &bad);
        if (bad) *ok = false;
        return c;
    }

    void visit(uint32_t page, int32_t level, const std::vector<uint8_t>* low, const std::vector<uint8_t>* high) {
        if (!seen.insert(page).second) return fault(page, "reached twice");
        bool used = false;
        if (pageInUse(access, page, &used) != 0 || !used) fault(page, "not in use in the free-page map");
        IndexPage p(access, page, false, IndexPage::Check::None);
        if (p.rc()) return fault(page, "cannot be read (" + std::to_string(p.rc()) + ")");
        const uint8_t* b = p.bytes();
        const std::string why = node::check(b, access.pageSize, pages);
        if (!why.empty()) return fault(page, why);
        if (node::kind(b) == SQLI_PAGE_META || node::field16(b, node::kIndexId) != index.indexId)
            return fault(page, "belongs to no tree of this index");
        if (level >= 0 && node::level(b) != level) return fault(page, "level " + std::to_string(node::level(b)));
        const uint32_t n = node::count(b);
        std::vector<std::vector<uint8_t>> separators;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = node::entry(b, i);
            sqlz_value v[SQLI_MAX_KEY_PARTS];
            if (!codec.decode(node::keyBytes(e), node::keyLength(e), v)) return fault(page, "entry " + std::to_string(i) + " holds no key");
            bool ok = true;
            if (i > 0 && compare(node::entry(b, i - 1), e, &ok) >= 0) fault(page, "entry " + std::to_string(i) + " out of order");
            if (low && compare(low->data(), e, &ok) > 0) fault(page, "entry " + std::to_string(i) + " below its separator");
            if (high && compare(high->data(), e, &ok) <= 0) fault(page, "entry " + std::to_string(i) + " at or above the next separator");
            if (node::isLeaf(b)) {
                if (!previous.empty() && compare(previous.data(), e, &ok) >= 0) fault(page, "entry " + std::to_string(i) + " out of order with the leaf before");
                if ((index.flags & SQLI_IXCB_UNIQUE) && !previous.empty() && compare(previous.data(), e, &ok, true) == 0)
                    fault(page, "entry " + std::to_string(i) + " repeats a key of a unique index");
                previous.assign(e, e + node::entrySize(node::keyLength(e), false));
                ++entries;
            } else {
                separators.emplace_back(e, e + node::entrySize(node::keyLength(e), true));
            }
            if (!ok) fault(page, "a key that does not decode");
        }
        if (node::isLeaf(b)) {
            leaves.push_back({page, {node::field32(b, node::kLeft), node::field32(b, node::kRight)}});
            return;
        }
        const int32_t below = node::level(b) - 1;
        std::vector<uint32_t> children{node::field32(b, node::kFirstChild)};
        for (uint32_t i = 0; i < n; ++i) children.push_back(node::child(node::entry(b, i)));
        p.release();
        for (size_t c = 0; c < children.size(); ++c)
            visit(children[c], below, c == 0 ? low : &separators[c - 1], c < separators.size() ? &separators[c] : high);
    }

    void chain() {
        for (size_t i = 0; i < leaves.size(); ++i) {
            const uint32_t left = i ? leaves[i - 1].first : 0, right = i + 1 < leaves.size() ? leaves[i + 1].first : 0;
            if (leaves[i].second.first != left) fault(leaves[i].first, "left sibling " + std::to_string(leaves[i].second.first) + ", not " + std::to_string(left));
            if (leaves[i].second.second != right) fault(leaves[i].first, "right sibling " + std::to_string(leaves[i].second.second) + ", not " + std::to_string(right));
        }
    }
};

}  // namespace

int Tree::check(std::vector<std::string>& faults, uint64_t* entries) {
    if (int rc = refresh()) {
        faults.push_back("the free-page map cannot be read (" + std::to_string(rc) + ")");
        return rc;
    }
    Walk walk{access_, index_, codec_, pages_, faults, {}, {}, {}, 0};
    {
        IndexPage root(access_, index_.rootPage, false, IndexPage::Check::None);
        if (root.rc() == 0 && !(node::field16(root.bytes(), node::kFlags) & SQLI_IPG_ROOT))
            walk.fault(index_.rootPage, "the root is not marked as one");
    }
    walk.visit(index_.rootPage, -1, nullptr, nullptr);
    walk.chain();
    if (entries) *entries = walk.entries;
    return 0;
}

}  // namespace kvt::index
