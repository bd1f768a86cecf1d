/*
 * Keeps the idle statements in a vector ordered by when they came back. give appends at the end,
 * take searches from the end, and a full cache gives up its front entry. Texts and binding records
 * are moved in and out rather than copied.
 */
#include "StatementCache.h"

#include <cstring>
#include <utility>

bool StatementCache::sameText(const ZQSTRING& a, const ZQSTRING& b) {
    // The sizes are compared first, so memcmp cannot read past the shorter text; its length is in
    // bytes, hence the factor.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

SQLHSTMT StatementCache::take(const ZQSTRING& text, ZQSTRING* kept,
                              StatementBindings* bindings, StatementKind* kind, bool inText) {
    // The one given back last: it is the likeliest to be warm in the driver.
    for (auto i = idle_.rbegin(); i != idle_.rend(); ++i) {
        if (i->kind.inText != inText || !sameText(i->text, text)) continue;
        const SQLHSTMT handle = i->handle;
        if (kept) *kept = std::move(i->text);
        if (bindings) *bindings = std::move(i->bindings);
        if (kind) *kind = i->kind;
        // For a reverse iterator, i.base() is the element after the one i denotes, so the base of
        // the next one is needed. The erase comes after the last use of i, which it invalidates.
        idle_.erase(std::next(i).base());
        ++counts_.reused;
        return handle;
    }
    ++counts_.missed;
    return SQL_NULL_HSTMT;
}

SQLHSTMT StatementCache::give(SQLHSTMT handle, ZQSTRING text, StatementBindings bindings,
                              StatementKind kind) {
    if (capacity_ == 0) {
        ++counts_.pushedOut;
        return handle;
    }
    SQLHSTMT pushedOut = SQL_NULL_HSTMT;
    if (idle_.size() == capacity_) {
        pushedOut = idle_.front().handle;
        idle_.erase(idle_.begin());
        ++counts_.pushedOut;
    }
    idle_.push_back({handle, std::move(text), std::move(bindings), kind});
    return pushedOut;
}

std::vector<SQLHSTMT> StatementCache::clear() {
    std::vector<SQLHSTMT> handles;
    handles.reserve(idle_.size());
    for (const Idle& i : idle_) handles.push_back(i.handle);
    idle_.clear();
    return handles;
}

std::size_t StatementCache::size() const { return idle_.size(); }

StatementCache::Counts StatementCache::counts() const { return counts_; }
