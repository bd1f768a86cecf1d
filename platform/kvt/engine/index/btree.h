// One index's B+tree over the pages of its index object: inserts (leaf
// splits, a root that splits into two children and stays where it is),
// deletes (an empty page leaves the tree, a leaf used below the minimum
// merges with its right neighbour, a root of one child takes the child's
// place), positioned reads for the scans and the check. The caller holds
// the object's latch: exclusively for the changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "indexobject.h"
#include "keycodec.h"
#include "sqli.h"

namespace kvt::index {

// A place in a leaf, and the leaf's LSN when it was taken.
struct Position {
    uint32_t leaf = 0;
    uint32_t slot = 0;
    SQLP_LSN lsn{};
};

// The entries of a leaf after the one a scan's step read, copied in the
// same fix: entry i is bytes [ends[i - 1], ends[i]) (from 0 for the first).
struct LeafRest {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ends;
    void clear() {
        bytes.clear();
        ends.clear();
    }
};

class Tree {
public:
    Tree(const Access& access, SQLI_IXCB& index);

    // Where an insert put its entry: the leaf and the LSN it left on it.
    struct Landing {
        uint32_t leaf = 0;
        SQLP_LSN lsn{};
    };
    int insert(const sqlz_value* key, uint32_t rid, Landing* landing = nullptr);
    // The insert of a key that goes where the last one went (keys in
    // order): into `last`'s leaf, when that leaf still carries the LSN the
    // last insert left and holds the key's place inside its own entries
    // (or at an end of the index), with room for it. kNotThere when it
    // does not, the tree unchanged: the caller inserts as usual.
    static constexpr int kNotThere = 1;
    int insertBeside(const sqlz_value* key, uint32_t rid, const Landing& last, Landing* landing);
    int remove(const sqlz_value* key, uint32_t rid);
    // Every page of the tree back to the free-page map, the root too.
    int freeAll();
    // The first entry at or after (key, rid) (after it when `strict`); the
    // leftmost entry without a key.
    int position(const sqlz_value* key, uint32_t rid, bool strict, Position& at);
    // The entry at `at` (moving along the leaves past their ends): its
    // bytes copied to `entry`; SQLD_NO_MORE_ROWS at the end of the tree.
    int entryAt(Position& at, std::vector<uint8_t>& entry);
    // A scan's step starts from the high-water mark it knew: the mark is
    // read again before the step moves on to another leaf (one it knew
    // unchanged keeps its pointers) and by every descent.
    void knownPages(uint32_t pages) {
        pages_ = pages;
        stalePages_ = pages != 0;
    }
    uint32_t pages() const { return pages_; }
    // Whether an entry of the key with a row id other than `rid` is there.
    int hasOther(const sqlz_value* key, uint32_t rid, bool* found);
    // The entry after `at` in one fix of its leaf, while the leaf is unchanged
    // since `at` was taken: kLeafChanged (nothing read) when it has changed.
    static constexpr int kLeafChanged = 1;
    int entryAfter(Position& at, std::vector<uint8_t>& entry);
    // Where given, the steps above also copy the entries after the one
    // they read in its leaf.
    void keepRest(LeafRest* rest) { rest_ = rest; }
    // The faults of the tree, one line each; the leaf entries counted.
    int check(std::vector<std::string>& faults, uint64_t* entries);

    const KeyCodec& codec() const { return codec_; }

private:
    int entryFrom(Position& at, std::vector<uint8_t>& entry, const SQLP_LSN* unchangedSince);
    std::optional<bool> keyBeside(const uint8_t* leaf, uint32_t slot, const sqlz_value* key);
    // Up to SQLI_MAX_LEVELS values kept in place: a descent per key change
    // allocates nothing.
    template <class T>
    class Levels {
    public:
        void push_back(T v) { values_[size_++] = v; }
        size_t size() const { return size_; }
        T& back() { return values_[size_ - 1]; }
        const T& back() const { return values_[size_ - 1]; }
        T& operator[](size_t i) { return values_[i]; }
        const T& operator[](size_t i) const { return values_[i]; }
        const T* begin() const { return values_; }
        const T* end() const { return values_ + size_; }

    private:
        T values_[SQLI_MAX_LEVELS];
        size_t size_ = 0;
    };
    struct Path {
        Levels<uint32_t> pages;
        Levels<int32_t> childIndex;  // per page: its entry in the parent, -1 the first child
    };
    int refresh();
    int descend(const sqlz_value* key, uint32_t rid, Path& path, std::optional<IndexPage>* leaf = nullptr);
    int lowerBound(const uint8_t* page, uint32_t pageNumber, const sqlz_value* key, uint32_t rid, bool strict,
                   uint32_t* slot);
    int entryBytes(const sqlz_value* key, uint32_t rid, std::vector<uint8_t>& out);
    int isDuplicate(const sqlz_value* key, bool* duplicate);
    int split(const Path& path, size_t depth);
    int splitRoot();
    int removePage(const Path& path, size_t depth);
    int mergeRight(const Path& path, size_t depth);
    int collapseRoot();
    int setLeft(uint32_t page, uint32_t left);

    const Access& access_;
    SQLI_IXCB& index_;
    KeyCodec codec_;
    LeafRest* rest_ = nullptr;
    uint32_t pages_ = 0;  // the object's high-water mark, for the page checks
    bool stalePages_ = false;  // pages_ as a scan's earlier step knew it
};

// The bytes of a page that keeps its place when its content changes (the
// root): the root vector and levels.
struct RootVector {
    uint16_t minPct, pctFree;
    uint8_t lsn[6];
    uint32_t levels;
};
RootVector rootVectorOf(const uint8_t* page);
void putRootVector(uint8_t* page, const RootVector& v);

}  // namespace kvt::index
