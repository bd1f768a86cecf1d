// The B+tree of one index.
#include "btree.h"

#include <optional>

#include <algorithm>
#include <set>

namespace kvt::index {

namespace {

using Check = IndexPage::Check;

// The page's own LSN is six bytes at offset 10. It is a different field from the LSN of the root
// vector, which lies in the page body at kLsn.
SQLP_LSN lsnOf(const uint8_t* page) {
    SQLP_LSN l;
    std::memcpy(l.bytes, page + 10, 6);
    return l;
}

// The first `keep` entries that hold about half the page's entry bytes.
uint32_t splitPoint(const uint8_t* page) {
    // With usedBytes at 120 and four entries that cost 30 each, half is 60 and the loop stops at
    // keep 2. The bound keep + 1 < n holds back the last entry, so a page of two or more entries
    // leaves at least one for the right page.
    const uint32_t n = node::count(page), half = node::usedBytes(page) / 2;
    const bool interior = node::kind(page) == SQLI_PAGE_INTERIOR;
    uint32_t used = 0, keep = 0;
    while (keep + 1 < n && used < half) used += 2 + node::entrySize(node::keyLength(node::entry(page, keep++)), interior);
    return keep == 0 ? 1 : keep;
}

// An interior entry from a leaf's or an interior's entry: its key and row
// id, and the child.
std::vector<uint8_t> separatorOf(const uint8_t* entry, uint32_t child) {
    // An entry is a two-byte key length, the key, a four-byte row id and, on interior pages, a
    // four-byte child. For a 5-byte key the row id is at offset 7 and the child at 11. Only the
    // first 11 bytes are copied, so a child already in the source entry is dropped.
    const uint32_t length = node::keyLength(entry);
    std::vector<uint8_t> out(node::entrySize(length, true));
    std::memcpy(out.data(), entry, 2 + length + 4);
    put32(out.data() + 6 + length, child);
    return out;
}

}  // namespace

// Must be read before node::format runs on the root, since the callers format the page and then
// write these values back with putRootVector.
RootVector rootVectorOf(const uint8_t* page) {
    RootVector v{node::field16(page, node::kMinPct), node::field16(page, node::kPctFree), {}, node::field32(page, node::kLevels)};
    std::memcpy(v.lsn, page + kBody + node::kLsn, 6);
    return v;
}

// Overwrites all four values, the LSN included: a caller that passes an empty lsn array writes
// zeros there.
void putRootVector(uint8_t* page, const RootVector& v) {
    node::set16(page, node::kMinPct, v.minPct);
    node::set16(page, node::kPctFree, v.pctFree);
    std::memcpy(page + kBody + node::kLsn, v.lsn, 6);
    node::set32(page, node::kLevels, v.levels);
}

// Access and the control block are held by reference, so both must outlive the tree, and a change
// of index_.levels shows in the caller's SQLI_IXCB.
Tree::Tree(const Access& access, SQLI_IXCB& index) : access_(access), index_(index), codec_(index) {}

// Page checks take pages_ as the highest page number to accept. It has to be read again after each
// allocation, or a link to a new page would fail the check.
int Tree::refresh() {
    stalePages_ = false;
    return highWater(access_, &pages_);
}

int Tree::entryBytes(const sqlz_value* key, uint32_t rid, std::vector<uint8_t>& out) {
    thread_local std::vector<uint8_t> bytes;  // the key's, copied into `out` at once
    if (int rc = codec_.encode(key, bytes)) return rc;
    // Measured as an interior entry, four bytes longer than the leaf entry built here: any leaf
    // key can later become a separator, and split reserves room in the parent for no more than
    // longestEntry.
    if (node::entrySize(uint32_t(bytes.size()), true) > longestEntry(access_.pageSize)) return SQLI_KEY_TOO_LONG;
    // A 5-byte key gives 11 bytes: the length at 0, the key at 2 and the row id at 7.
    out.resize(node::entrySize(uint32_t(bytes.size()), false));
    put16(out.data(), uint32_t(bytes.size()));
    std::memcpy(out.data() + 2, bytes.data(), bytes.size());
    put32(out.data() + 2 + bytes.size(), rid);
    return 0;
}

// Binary search over [low, high). The result ranges from 0 to count, and count means that no entry
// qualifies. With entries 10, 20, 30 and an exact match on 20, the slot is 1, or 2 when `strict`.
int Tree::lowerBound(const uint8_t* page, uint32_t pageNumber, const sqlz_value* key, uint32_t rid, bool strict,
                     uint32_t* slot) {
    uint32_t low = 0, high = node::count(page);
    bool bad = false;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        // Without a key every entry compares as greater, so the search ends at slot 0.
        const int c = key ? codec_.compareEntry(key, rid, node::entry(page, mid), &bad) : -1;
        // Tested before c is used, because the comparison means nothing when the entry could not
        // be read as a key.
        if (bad) return badPage(access_, pageNumber, "entry " + std::to_string(mid) + " holds no key of the index");
        if (c > 0 || (strict && c == 0))
            low = mid + 1;
        else
            high = mid;
    }
    *slot = low;
    return 0;
}

// The path from the root to the leaf whose range holds (key, rid); no key:
// the leftmost leaf. With `leaf`, the leaf stays fixed there, exclusively:
// below an interior page of level 1 it is fixed so at once.
int Tree::descend(const sqlz_value* key, uint32_t rid, Path& path, std::optional<IndexPage>* leaf) {
    path = {};
    // The root keeps its page number through splits and collapses, so every descent can start
    // here.
    uint32_t page = index_.rootPage;
    int32_t childIndex = -1;
    // -1 means the level is not known yet: the root may have any level, and each page below must
    // be exactly one lower than its parent.
    int32_t expectLevel = -1;
    for (;;) {
        std::optional<IndexPage> passing;
        // An expected level of 0 means the next page is a leaf, so it can be fixed exclusively in
        // the caller's optional at once. Interior pages go to `passing` and are released at the
        // end of their round. The object's latch, not a fix on the parent, keeps the path valid.
        const bool exclusive = leaf && expectLevel == 0;
        std::optional<IndexPage>& p = exclusive ? *leaf : passing;
        p.emplace(access_, page, exclusive, Check::Node, pages_);
        if (p->rc()) return p->rc();
        const uint8_t* b = p->bytes();
        if (node::kind(b) == SQLI_PAGE_META || node::field16(b, node::kIndexId) != index_.indexId)
            return badPage(access_, page, "not a page of index " + std::to_string(index_.indexId));
        if (expectLevel >= 0 && node::level(b) != expectLevel)
            return badPage(access_, page, "level " + std::to_string(node::level(b)) + " below level " +
                                              std::to_string(expectLevel + 1));
        path.pages.push_back(page);
        path.childIndex.push_back(childIndex);
        if (node::isLeaf(b)) {
            if (!leaf || exclusive) return 0;
            // A root that is a leaf, read shared: fixed again to change.
            passing.reset();
            // The shared fix is given up first, as the same page is now asked for exclusively. `b`
            // must not be used after that.
            leaf->emplace(access_, page, true, Check::Node, pages_);
            return (*leaf)->rc();
        }
        // Levels::push_back checks no bound. This test keeps the next round from writing past
        // SQLI_MAX_LEVELS values.
        if (path.pages.size() >= SQLI_MAX_LEVELS) return badPage(access_, page, "a tree deeper than it can be");
        uint32_t upper = 0;  // the first separator above (key, rid)
        if (key) {
            // Strict, because a leaf separator is a copy of the first entry of its right page: a
            // key equal to the separator must go right.
            if (int rc = lowerBound(b, page, key, rid, true, &upper)) return rc;
        }
        // If the first greater separator is at slot 2, the way leads through entry 1 and
        // childIndex is 1. If it is at slot 0, the way leads through the first child and
        // childIndex is -1.
        childIndex = int32_t(upper) - 1;
        page = upper == 0 ? node::field32(b, node::kFirstChild) : node::child(node::entry(b, upper - 1));
        expectLevel = node::level(b) - 1;
    }
}

int Tree::isDuplicate(const sqlz_value* key, bool* duplicate) {
    *duplicate = false;
    Position at;
    // Row id 0 sorts before or level with any other row id, so this finds the first entry of the
    // key, whatever row it belongs to. If that entry begins the next leaf, entryAt moves there.
    if (int rc = position(key, 0, false, at)) return rc;
    std::vector<uint8_t> entry;
    const int rc = entryAt(at, entry);
    // No entry at or after the key means that no entry equals it.
    if (rc == SQLD_NO_MORE_ROWS) return 0;
    if (rc) return rc;
    bool bad = false;
    *duplicate = codec_.compareEntryKey(key, entry.data(), &bad) == 0 && !bad;
    return 0;
}

int Tree::hasOther(const sqlz_value* key, uint32_t rid, bool* found) {
    *found = false;
    Position at;
    if (int rc = position(key, 0, false, at)) return rc;
    std::vector<uint8_t> entry;
    // Walks all entries of the key in row id order. With row ids 4 and 7 and `rid` 4, the first is
    // passed over and the second sets *found. When the slot runs past the leaf, entryAt carries
    // `at` to the next one.
    for (;; ++at.slot) {
        const int rc = entryAt(at, entry);
        if (rc == SQLD_NO_MORE_ROWS) return 0;
        if (rc) return rc;
        bool bad = false;
        // The entries of one key are adjacent, so the first different key ends the search.
        if (codec_.compareEntryKey(key, entry.data(), &bad) != 0 || bad) return 0;
        if (node::rid(entry.data()) != rid) {
            *found = true;
            return 0;
        }
    }
}

// Whether the leaf holds an entry of the key next to `slot`, where (key,
// rid) belongs: the entries of one key lie together, so one of them is
// just before or at that place. Unknown (nullopt) when that neighbour may
// lie on a sibling leaf (at the first or last place of a leaf that has one).
std::optional<bool> Tree::keyBeside(const uint8_t* leaf, uint32_t slot, const sqlz_value* key) {
    const uint32_t count = node::count(leaf);
    if ((slot == 0 && node::field32(leaf, node::kLeft) != 0) || (slot >= count && node::field32(leaf, node::kRight) != 0))
        return std::nullopt;
    bool bad = false;
    // Looks at slot - 1 and slot: for slot 3 at entries 2 and 3, for slot 0 only at entry 0, and
    // for slot == count only at the last entry.
    for (uint32_t i = slot == 0 ? 0 : slot - 1; i <= slot && i < count; ++i)
        if (codec_.compareEntryKey(key, node::entry(leaf, i), &bad) == 0 && !bad) return true;
    // An unreadable neighbour gives "unknown" rather than "no", so insert asks the whole tree and
    // insertBeside gives up.
    return bad ? std::nullopt : std::optional<bool>(false);
}

int Tree::insertBeside(const sqlz_value* key, uint32_t rid, const Landing& last, Landing* landing) {
    thread_local std::vector<uint8_t> entry;
    if (int rc = entryBytes(key, rid, entry)) return rc;
    // The leaf is checked against kPagesWhenChecked, which spares this short way the read of the
    // high-water mark.
    IndexPage leaf(access_, last.leaf, true, Check::Node, kPagesWhenChecked);
    if (leaf.rc()) return kNotThere;  // the usual insert reports what it finds
    const uint8_t* b = leaf.bytes();
    // An equal LSN shows that the leaf is as the last insert left it, so its key range still
    // holds. Kind, leaf and index id are compared as well before any entry is read.
    if (std::memcmp(b + 10, last.lsn.bytes, sizeof last.lsn.bytes) != 0 || node::kind(b) == SQLI_PAGE_META ||
        !node::isLeaf(b) || node::field16(b, node::kIndexId) != index_.indexId)
        return kNotThere;
    uint32_t slot = 0;
    if (int rc = lowerBound(b, leaf.number(), key, rid, false, &slot)) return rc;
    // Between two of the leaf's entries, or before its first or after its
    // last where no leaf lies that way: the descent would come here too.
    const uint32_t count = node::count(b);
    if ((slot == 0 && node::field32(b, node::kLeft) != 0) || (slot >= count && node::field32(b, node::kRight) != 0))
        return kNotThere;
    if (index_.flags & SQLI_IXCB_UNIQUE) {
        const std::optional<bool> duplicate = keyBeside(b, slot, key);
        if (!duplicate) return kNotThere;
        if (*duplicate) return SQLI_DUPLICATE_KEY;
    }
    bool bad = false;
    // A non-unique index may repeat a key, but not the pair of key and row id.
    if (slot < count && codec_.compareEntry(key, rid, node::entry(b, slot), &bad) == 0) return SQLI_DUPLICATE_KEY;
    if (!node::insert(leaf.bytes(), slot, entry.data(), uint32_t(entry.size()))) return kNotThere;  // full: a split
    if (int rc = leaf.changed()) return rc;
    // The LSN is copied after changed(), so it is the one the next insertBeside will find on the
    // page. `last` is no longer read by now, so `landing` may point to the same object.
    if (landing) {
        landing->leaf = leaf.number();
        std::memcpy(landing->lsn.bytes, leaf.bytes() + 10, sizeof landing->lsn.bytes);
    }
    return 0;
}

int Tree::insert(const sqlz_value* key, uint32_t rid, Landing* landing) {
    thread_local std::vector<uint8_t> entry;  // kept for the thread's next insert; nothing below inserts again
    if (int rc = entryBytes(key, rid, entry)) return rc;
    pages_ = kPagesWhenChecked;  // most inserts find every page checked in the cache
    // A non-unique index counts as checked from the start. For a unique one the answer is kept
    // across rounds, since a split moves entries but adds no key.
    bool uniqueChecked = !(index_.flags & SQLI_IXCB_UNIQUE);
    for (;;) {  // a split changes the tree: the next round finds the leaf again
        Path path;
        std::optional<IndexPage> fixedLeaf;
        if (int rc = descend(key, rid, path, &fixedLeaf)) return rc;
        {
            IndexPage& leaf = *fixedLeaf;
            uint32_t slot = 0;
            if (int rc = lowerBound(leaf.bytes(), leaf.number(), key, rid, false, &slot)) return rc;
            if (!uniqueChecked) {
                // Mostly the leaf itself tells; at its ends the tree is asked.
                std::optional<bool> duplicate = keyBeside(leaf.bytes(), slot, key);
                if (!duplicate) {
                    // isDuplicate descends and fixes leaves itself, so this exclusive fix must be
                    // gone before it runs.
                    leaf.release();
                    bool found = false;
                    if (int rc = isDuplicate(key, &found)) return rc;
                    duplicate = found;
                }
                if (*duplicate) return SQLI_DUPLICATE_KEY;
                uniqueChecked = true;
                if (!leaf.fixed()) continue;  // released for the tree's answer: find the leaf again
            }
            bool bad = false;
            if (slot < node::count(leaf.bytes()) &&
                codec_.compareEntry(key, rid, node::entry(leaf.bytes(), slot), &bad) == 0)
                return SQLI_DUPLICATE_KEY;  // the same key and row id once only
            // A false result means the leaf has no room. The code then falls through to the split
            // and tries again.
            if (node::insert(leaf.bytes(), slot, entry.data(), uint32_t(entry.size()))) {
                const int rc = leaf.changed();
                if (rc == 0 && landing) {
                    landing->leaf = leaf.number();
                    std::memcpy(landing->lsn.bytes, leaf.bytes() + 10, sizeof landing->lsn.bytes);
                }
                return rc;
            }
        }
        fixedLeaf.reset();  // the split fixes the leaf again
        // split needs the real high-water mark, as pages_ may still be kPagesWhenChecked.
        if (int rc = refresh()) return rc;
        // One call may split only an ancestor. With leaf and parent both full, the first round
        // splits the parent, the second the leaf, and the third inserts.
        if (int rc = split(path, path.pages.size() - 1)) return rc;
        if (int rc = refresh()) return rc;
    }
}

int Tree::setLeft(uint32_t page, uint32_t left) {
    // Page 0 stands for "no sibling", so callers can pass a link without testing it.
    if (page == 0) return 0;
    IndexPage p(access_, page, true, Check::Node, pages_);
    if (p.rc()) return p.rc();
    node::set32(p.bytes(), node::kLeft, left);
    return p.changed();
}

// Splits the page at `depth` of the path into two, its separator into the
// parent; a parent without room is split first (the caller then finds its
// way again).
int Tree::split(const Path& path, size_t depth) {
    // The root has no parent to take a separator and must keep its page number, so it is split in
    // another way.
    if (depth == 0) return splitRoot();
    {
        IndexPage parent(access_, path.pages[depth - 1], false, Check::Node, pages_);
        if (parent.rc()) return parent.rc();
        // Room for the longest separator and its two-byte slot is made sure of before any page
        // changes. Otherwise the insert into the parent at the end could fail with the page
        // already split.
        if (node::freeBytes(parent.bytes()) < longestEntry(access_.pageSize) + 2) {
            parent.release();
            // Splits the parent only and returns. The path no longer holds then, so insert
            // descends again and comes back for this page if it is still full.
            return split(path, depth - 1);
        }
    }
    uint32_t right = 0;
    if (int rc = allocatePage(access_, &right)) return rc;
    if (std::find(path.pages.begin(), path.pages.end(), right) != path.pages.end())
        return badPage(access_, right, "the free-page map gives out a page of the tree");
    // The new page may lie above the old mark, and its number is about to become a sibling link
    // and a child link.
    if (int rc = refresh()) return rc;
    std::vector<uint8_t> separator;
    uint32_t oldRight = 0;
    {
        IndexPage p(access_, path.pages[depth], true, Check::Node, pages_);
        // Check::None, because a page just allocated holds no node until node::format has run.
        IndexPage r(access_, right, true, Check::None);
        if (p.rc() || r.rc()) return p.rc() ? p.rc() : r.rc();
        uint8_t* pb = p.bytes();
        uint8_t* rb = r.bytes();
        node::format(rb, access_.pageSize, node::kind(pb), node::level(pb), index_.indexId, 0);
        node::moveTail(pb, access_.pageSize, splitPoint(pb), rb);
        if (node::isLeaf(pb)) {
            // Read before the link is overwritten. With leaf 7, new page 12 and old neighbour 9,
            // the chain becomes 7, 12, 9. The left link of 9 is set once both pages here are
            // released.
            oldRight = node::field32(pb, node::kRight);
            node::set32(rb, node::kRight, oldRight);
            node::set32(rb, node::kLeft, p.number());
            node::set32(pb, node::kRight, right);
            // On a leaf the separator is a copy and the entry itself stays, because the rows are
            // found through the leaves alone.
            separator = separatorOf(node::entry(rb, 0), right);
        } else {
            // The first entry of the new page goes up; its child leads the page.
            const uint8_t* first = node::entry(rb, 0);
            node::set32(rb, node::kFirstChild, node::child(first));
            // Copied out before the remove below, since `first` points into the page that it
            // changes.
            separator = separatorOf(first, right);
            node::remove(rb, access_.pageSize, 0);
        }
        if (int rc = p.changed()) return rc;
        if (int rc = r.changed()) return rc;
    }
    if (int rc = setLeft(oldRight, right)) return rc;
    IndexPage parent(access_, path.pages[depth - 1], true, Check::Node, pages_);
    if (parent.rc()) return parent.rc();
    // The separator goes right behind the entry that led to the split page: slot 0 when that page
    // was the first child (-1), slot 3 when it was the child of entry 2.
    if (!node::insert(parent.bytes(), uint32_t(path.childIndex[depth] + 1), separator.data(), uint32_t(separator.size())))
        return badPage(access_, parent.number(), "no room for a separator");
    return parent.changed();
}

// The root's entries go to two new pages, and the root, where it is,
// becomes their parent one level up.
int Tree::splitRoot() {
    uint32_t left = 0, right = 0;
    if (int rc = allocatePage(access_, &left)) return rc;
    if (int rc = allocatePage(access_, &right)) return rc;
    // Two of the fixes below would otherwise fall on one page, and formatting it would destroy the
    // root's entries.
    if (left == index_.rootPage || right == index_.rootPage || left == right)
        return badPage(access_, index_.rootPage, "the free-page map gives out the root");
    if (int rc = refresh()) return rc;
    IndexPage root(access_, index_.rootPage, true, Check::Node, pages_);
    IndexPage l(access_, left, true, Check::None);
    IndexPage r(access_, right, true, Check::None);
    if (root.rc() || l.rc() || r.rc()) return root.rc() ? root.rc() : l.rc() ? l.rc() : r.rc();
    uint8_t* rootb = root.bytes();
    const uint16_t kind = node::kind(rootb), level = node::level(rootb);
    // Saved now, because the root is formatted further down.
    const RootVector vector = rootVectorOf(rootb);
    node::format(l.bytes(), access_.pageSize, kind, level, index_.indexId, 0);
    node::format(r.bytes(), access_.pageSize, kind, level, index_.indexId, 0);
    node::set32(l.bytes(), node::kFirstChild, node::field32(rootb, node::kFirstChild));
    // All entries go to the left page first, and its tail then to the right one, so both halves
    // are built without a temporary page.
    node::moveTail(rootb, access_.pageSize, 0, l.bytes());
    node::moveTail(l.bytes(), access_.pageSize, splitPoint(l.bytes()), r.bytes());
    std::vector<uint8_t> separator;
    // Leaves are chained and keep the separator's entry. In an interior page the entry moves up,
    // and its child becomes the right page's first child.
    if (kind != SQLI_PAGE_INTERIOR) {
        node::set32(l.bytes(), node::kRight, right);
        node::set32(r.bytes(), node::kLeft, left);
        separator = separatorOf(node::entry(r.bytes(), 0), right);
    } else {
        const uint8_t* first = node::entry(r.bytes(), 0);
        node::set32(r.bytes(), node::kFirstChild, node::child(first));
        separator = separatorOf(first, right);
        node::remove(r.bytes(), access_.pageSize, 0);
    }
    node::format(rootb, access_.pageSize, SQLI_PAGE_INTERIOR, uint16_t(level + 1), index_.indexId, SQLI_IPG_ROOT);
    RootVector grown = vector;
    // Levels count from 1, page levels from 0. A root that was a leaf (level 0) now has level 1,
    // and the tree has 2 levels.
    grown.levels = level + 2;
    putRootVector(rootb, grown);
    node::set32(rootb, node::kFirstChild, left);
    node::insert(rootb, 0, separator.data(), uint32_t(separator.size()));
    // The count in memory must follow the one on the root page.
    index_.levels = grown.levels;
    if (int rc = l.changed()) return rc;
    if (int rc = r.changed()) return rc;
    return root.changed();
}

int Tree::remove(const sqlz_value* key, uint32_t rid) {
    if (int rc = refresh()) return rc;
    Path path;
    // Called without `leaf`, so only the path is kept. The leaf is fixed again below, and the
    // latch keeps it the right one.
    if (int rc = descend(key, rid, path)) return rc;
    const size_t depth = path.pages.size() - 1;
    bool empty = false, sparse = false;
    {
        IndexPage leaf(access_, path.pages.back(), true, Check::Node, pages_);
        if (leaf.rc()) return leaf.rc();
        uint8_t* b = leaf.bytes();
        uint32_t slot = 0;
        if (int rc = lowerBound(b, leaf.number(), key, rid, false, &slot)) return rc;
        bool bad = false;
        // Key and row id must both match: another row's entry with the same key is not removed.
        if (slot >= node::count(b) || codec_.compareEntry(key, rid, node::entry(b, slot), &bad) != 0)
            return SQLI_KEY_NOT_FOUND;
        node::remove(b, access_.pageSize, slot);
        if (int rc = leaf.changed()) return rc;
        empty = node::count(b) == 0;
        const uint32_t room = access_.pageSize - node::slotsStart();
        // A minimum of 0 turns merging off. With 4000 bytes of room and a minimum of 10, a leaf
        // using 399 bytes is sparse (39900 < 40000) and one using 400 is not.
        sparse = index_.minPctUsed > 0 && uint64_t(node::usedBytes(b)) * 100 < uint64_t(index_.minPctUsed) * room;
    }
    // A leaf that is the root has no parent or sibling and may stay empty.
    if (depth == 0) return 0;
    if (empty) {
        if (int rc = removePage(path, depth)) return rc;
    } else if (sparse) {
        if (int rc = mergeRight(path, depth)) return rc;
    }
    // Taking out a child may have left the root with a single one. In other cases this returns
    // after one look at the root.
    return collapseRoot();
}

// An empty page leaves the tree: out of the sibling chain and its parent
// (a parent left without a child follows it), back to the free-page map.
int Tree::removePage(const Path& path, size_t depth) {
    const uint32_t page = path.pages[depth];
    uint32_t left = 0, right = 0;
    {
        // The links are copied out under a short shared fix, so the page is not held while its
        // neighbours are changed.
        IndexPage p(access_, page, false, Check::Node, pages_);
        if (p.rc()) return p.rc();
        left = node::field32(p.bytes(), node::kLeft);
        right = node::field32(p.bytes(), node::kRight);
    }
    if (left) {
        IndexPage l(access_, left, true, Check::Node, pages_);
        if (l.rc()) return l.rc();
        node::set32(l.bytes(), node::kRight, right);
        if (int rc = l.changed()) return rc;
    }
    if (int rc = setLeft(right, left)) return rc;
    bool parentEmpty = false;
    {
        IndexPage parent(access_, path.pages[depth - 1], true, Check::Node, pages_);
        if (parent.rc()) return parent.rc();
        uint8_t* b = parent.bytes();
        const int32_t ci = path.childIndex[depth];
        if (ci >= 0) {
            // Removes the separator together with the child link. The range of the removed page
            // falls to the child on its left.
            node::remove(b, access_.pageSize, uint32_t(ci));
        } else if (node::count(b) > 0) {
            // The first child has no separator of its own. From A, (k1, B), (k2, C), taking out A
            // leaves B, (k2, C).
            node::set32(b, node::kFirstChild, node::child(node::entry(b, 0)));
            node::remove(b, access_.pageSize, 0);
        } else {
            parentEmpty = true;
        }
        if (parentEmpty && depth - 1 == 0) {  // the root lost its last child: an empty leaf again
            const RootVector v = rootVectorOf(b);
            node::format(b, access_.pageSize, SQLI_PAGE_LEAF, 0, index_.indexId, SQLI_IPG_ROOT);
            putRootVector(b, RootVector{v.minPct, v.pctFree, {}, 1});
            index_.levels = 1;
            parentEmpty = false;
        }
        if (int rc = parent.changed()) return rc;
    }
    // Freed only when neither a sibling nor the parent links to it any more, as the free-page map
    // may give it out again.
    if (int rc = freePage(access_, page)) return rc;
    // The parent lost its only child, so it is taken out of its own parent in the same way. The
    // recursion ends at the latest at the root, which is turned into a leaf instead of being
    // freed.
    return parentEmpty ? removePage(path, depth - 1) : 0;
}

// A leaf used below the minimum takes its right neighbour's entries when
// they share the parent and both fit one page.
int Tree::mergeRight(const Path& path, size_t depth) {
    const int32_t ci = path.childIndex[depth];
    uint32_t right = 0;
    {
        IndexPage parent(access_, path.pages[depth - 1], false, Check::Node, pages_);
        if (parent.rc()) return parent.rc();
        // ci + 1 is the entry of the right neighbour: entry 0 when this leaf is the first child.
        // The parent's last child has no such neighbour and stays sparse, which is no error.
        if (uint32_t(ci + 1) >= node::count(parent.bytes())) return 0;
        right = node::child(node::entry(parent.bytes(), uint32_t(ci + 1)));
    }
    // Tested before the fixes, which would otherwise take one page exclusively twice.
    if (right == path.pages[depth]) return badPage(access_, right, "two entries of the parent lead to it");
    uint32_t farRight = 0;
    {
        IndexPage l(access_, path.pages[depth], true, Check::Node, pages_);
        IndexPage r(access_, right, true, Check::Node, pages_);
        if (l.rc() || r.rc()) return l.rc() ? l.rc() : r.rc();
        uint8_t* lb = l.bytes();
        const uint8_t* rb = r.bytes();
        if (node::field32(lb, node::kRight) != right) return badPage(access_, l.number(), "right sibling");
        // If the two do not fit one page, the leaf stays as it is. This is decided before anything
        // is copied.
        if (node::usedBytes(lb) + node::usedBytes(rb) > access_.pageSize - node::slotsStart()) return 0;
        // Every entry of the right leaf sorts after those of the left, so appending in turn keeps
        // the order. The leaf entry size is right here because remove calls this for leaves only.
        for (uint32_t i = 0; i < node::count(rb); ++i) {
            const uint8_t* e = node::entry(rb, i);
            node::insert(lb, node::count(lb), e, node::entrySize(node::keyLength(e), false));
        }
        farRight = node::field32(rb, node::kRight);
        node::set32(lb, node::kRight, farRight);
        if (int rc = l.changed()) return rc;
    }
    if (int rc = setLeft(farRight, path.pages[depth])) return rc;
    {
        IndexPage parent(access_, path.pages[depth - 1], true, Check::Node, pages_);
        if (parent.rc()) return parent.rc();
        // The left leaf now covers both ranges, so the separator between them goes along with the
        // link to the right page.
        node::remove(parent.bytes(), access_.pageSize, uint32_t(ci + 1));
        if (int rc = parent.changed()) return rc;
    }
    return freePage(access_, right);
}

// A root of one child and no separator takes the child's place.
int Tree::collapseRoot() {
    // Repeats because the child moved up may itself have one child and no separator. Each round
    // takes one level off.
    for (;;) {
        IndexPage root(access_, index_.rootPage, true, Check::Node, pages_);
        if (root.rc()) return root.rc();
        uint8_t* rb = root.bytes();
        // A separator means at least two children, and a leaf has none: either way nothing is left
        // to collapse.
        if (node::isLeaf(rb) || node::count(rb) > 0) return 0;
        const uint32_t childPage = node::field32(rb, node::kFirstChild);
        if (childPage == index_.rootPage) return badPage(access_, childPage, "the root is its own child");
        IndexPage child(access_, childPage, true, Check::Node, pages_);
        if (child.rc()) return child.rc();
        // Checked before the root is formatted, as its old content is lost after that.
        if (node::level(child.bytes()) + 1 != node::level(rb) || node::field16(child.bytes(), node::kIndexId) != index_.indexId)
            return badPage(access_, childPage, "not a child of the root");
        const RootVector v = rootVectorOf(rb);
        const uint8_t* cb = child.bytes();
        node::format(rb, access_.pageSize, node::kind(cb), node::level(cb), index_.indexId, SQLI_IPG_ROOT);
        node::set32(rb, node::kFirstChild, node::field32(cb, node::kFirstChild));
        // The child's entries move into the root's page, not the other way round, so the root's
        // page number stays valid.
        node::moveTail(child.bytes(), access_.pageSize, 0, rb);
        putRootVector(rb, RootVector{v.minPct, v.pctFree, {}, v.levels - 1});
        // putRootVector has just written zeros to this field, so the saved LSN is put back after
        // it.
        std::memcpy(rb + kBody + node::kLsn, v.lsn, 6);
        index_.levels = v.levels - 1;
        if (int rc = root.changed()) return rc;
        child.release();
        if (int rc = freePage(access_, childPage)) return rc;
    }
}

int Tree::position(const sqlz_value* key, uint32_t rid, bool strict, Position& at) {
    if (int rc = refresh()) return rc;
    Path path;
    if (int rc = descend(key, rid, path)) return rc;
    IndexPage leaf(access_, path.pages.back(), false, Check::Node, pages_);
    if (leaf.rc()) return leaf.rc();
    at.leaf = leaf.number();
    at.lsn = lsnOf(leaf.bytes());
    at.slot = 0;
    // The slot may equal the leaf's count when the place lies behind its last entry. entryAt then
    // goes on to the right sibling, so this is no end of the tree.
    return key ? lowerBound(leaf.bytes(), leaf.number(), key, rid, strict, &at.slot) : 0;
}

int Tree::entryAt(Position& at, std::vector<uint8_t>& entry) { return entryFrom(at, entry, nullptr); }

int Tree::entryAfter(Position& at, std::vector<uint8_t>& entry) {
    // A copy, because entryFrom writes at.lsn when it finds an entry.
    const SQLP_LSN since = at.lsn;
    // The slot is moved even when kLeafChanged comes back, so `at` then no longer marks the entry
    // read before.
    ++at.slot;
    return entryFrom(at, entry, &since);
}

int Tree::entryFrom(Position& at, std::vector<uint8_t>& entry, const SQLP_LSN* unchangedSince) {
    // A tree made for one step of a scan has not read the high-water mark
    // yet: without it every page with a sibling would fail its check.
    if (pages_ == 0)
        if (int rc = refresh()) return rc;
    for (uint32_t hops = 0;; ++hops) {
        // A mark from an earlier step serves for the first leaf only. A sibling may have been
        // allocated since, so the mark is read again before the move.
        if (hops > 0 && stalePages_)
            if (int rc = refresh()) return rc;
        // A chain without a loop cannot have more leaves than the object has pages.
        if (hops > pages_) return badPage(access_, at.leaf, "the sibling chain loops");
        std::optional<IndexPage> leaf;
        // With an old mark a failed check may only mean that the mark is out of date. The quiet
        // check is used first, and the verdict comes from the second try with a fresh mark.
        leaf.emplace(access_, at.leaf, false, stalePages_ ? Check::NodeQuiet : Check::Node, pages_);
        if (leaf->rc() == SQLI_BAD_INDEX_PAGE && stalePages_) {
            // Read from disk since the mark was read: checked against it again.
            leaf.reset();
            if (int rc = refresh()) return rc;
            leaf.emplace(access_, at.leaf, false, Check::Node, pages_);
        }
        // On the first leaf of entryAfter any failure counts as a change: the page may have been
        // freed since, and the caller finds its place again.
        if (leaf->rc()) return hops == 0 && unchangedSince ? kLeafChanged : leaf->rc();
        const uint8_t* b = leaf->bytes();
        // A leaf changed since (split, emptied, freed and used again) is left to the caller.
        if (hops == 0 && unchangedSince && std::memcmp(lsnOf(b).bytes, unchangedSince->bytes, 6) != 0)
            return kLeafChanged;
        if (!node::isLeaf(b) || node::field16(b, node::kIndexId) != index_.indexId)
            return badPage(access_, at.leaf, "a sibling that is no leaf of the index");
        if (at.slot < node::count(b)) {
            const uint8_t* e = node::entry(b, at.slot);
            // Copied, because the page may change as soon as its fix ends with this call.
            entry.assign(e, e + node::entrySize(node::keyLength(e), false));
            at.lsn = lsnOf(b);
            if (rest_) {
                rest_->clear();
                // `ends` holds running totals: two further entries of 11 and 13 bytes give 11 and
                // 24.
                for (uint32_t i = at.slot + 1; i < node::count(b); ++i) {
                    const uint8_t* r = node::entry(b, i);
                    rest_->bytes.insert(rest_->bytes.end(), r, r + node::entrySize(node::keyLength(r), false));
                    rest_->ends.push_back(uint32_t(rest_->bytes.size()));
                }
            }
            return 0;
        }
        const uint32_t right = node::field32(b, node::kRight);
        if (right == 0) return SQLD_NO_MORE_ROWS;
        at.leaf = right;
        // An empty leaf needs no case of its own: slot 0 is not below its count, and the loop
        // moves on.
        at.slot = 0;
    }
}

int Tree::freeAll() {
    if (int rc = refresh()) return rc;
    // The whole tree is walked before a page is freed, so a bad page found on the way leaves it
    // untouched.
    std::vector<uint32_t> pending{index_.rootPage}, all;
    std::set<uint32_t> seen;
    while (!pending.empty()) {
        const uint32_t page = pending.back();
        pending.pop_back();
        // A page reached by two links would be freed twice, and a loop of links would never end.
        if (!seen.insert(page).second) return badPage(access_, page, "reached twice");
        IndexPage p(access_, page, false, Check::Node, pages_);
        if (p.rc()) return p.rc();
        all.push_back(page);
        const uint8_t* b = p.bytes();
        if (node::isLeaf(b)) continue;
        // The first child lies outside the entries, so a page of n entries leads to n + 1
        // children.
        pending.push_back(node::field32(b, node::kFirstChild));
        for (uint32_t i = 0; i < node::count(b); ++i) pending.push_back(node::child(node::entry(b, i)));
    }
    for (uint32_t page : all)
        if (int rc = freePage(access_, page)) return rc;
    return 0;
}

}  // namespace kvt::index
