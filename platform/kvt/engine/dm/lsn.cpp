/*
 * Hands out rising LSNs from a counter whose upper bound is stored before the values below it are
 * given. Opening resumes at the stored bound, so numbers a previous run left unused are skipped.
 * Once a source is set, it answers in the counter's place.
 */
#include <cstring>
#include <string>

#include "dmdatabase.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "safewriter.h"

namespace kvt::dm {

namespace {

// LSNs reserved at a time: one safe write of lsn.next per million changes.
constexpr uint64_t kBlock = 1u << 20;
constexpr uint64_t kLargest = (uint64_t(1) << 48) - 1;

// The highest byte comes first, so comparing bytes orders LSNs: 258 ends in 1, 2.
void toLsn(uint64_t v, SQLP_LSN* lsn) {
    for (int i = 5; i >= 0; --i, v >>= 8) lsn->bytes[i] = uint8_t(v);
}

}  // namespace

int LsnCounter::open(const std::string& folder) {
    std::lock_guard<std::mutex> g(mutex_);
    path_ = folder + "/lsn.next";
    std::string content;
    const int rc = readSmallFile(path_.c_str(), 64, content);
    if (rc != 0 && rc != SQLO_NOT_FOUND) return rc;
    next_ = 1;
    if (rc == 0) {
        if (content.size() != 8) return SQLD_BAD_DATA_PAGE;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(content[size_t(i)]);
        next_ = v;
    }
    reserved_ = next_;
    // Without a file, next_ is 1 and the bound written is 1048577, where the next open starts.
    return reserve(next_ + kBlock);
}

// Callers hold mutex_. reserved_ moves after the write succeeds, so a failed write gives out no
// LSN past the stored bound.
int LsnCounter::reserve(uint64_t upTo) {
    if (upTo > kLargest) return SQLD_MAX_PAGE_REACHED;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(upTo >> (8 * i));
    if (int rc = kvtSafeWrite(path_.c_str(), bytes, sizeof bytes, 0640)) return rc;
    reserved_ = upTo;
    return 0;
}

int LsnCounter::next(SQLP_LSN* lsn) {
    std::lock_guard<std::mutex> g(mutex_);
    // The source runs under mutex_, so it must not call back into this counter.
    if (source_) return source_(context_, lsn);
    if (next_ >= reserved_)
        if (int rc = reserve(reserved_ + kBlock)) return rc;
    toLsn(next_++, lsn);
    return 0;
}

void LsnCounter::setSource(KVT_STORAGE_LSN_SOURCE source, void* context) {
    std::lock_guard<std::mutex> g(mutex_);
    source_ = source;
    context_ = context;
}

}  // namespace kvt::dm

extern "C" KVT_EXPORT int kvtStorageNextLsn(SQLB_GLOBALS* globals, SQLP_LSN* lsn) {
    SQLD_DATABASE* db = kvt::dm::databaseOfGlobals(globals);
    if (!db || !lsn) return SQLB_REQUEST_NOT_VALID;
    return db->lsn.next(lsn);
}

extern "C" KVT_EXPORT int kvtStorageSetLsnSource(SQLB_GLOBALS* globals, KVT_STORAGE_LSN_SOURCE source,
                                                 void* context) {
    SQLD_DATABASE* db = kvt::dm::databaseOfGlobals(globals);
    if (!db) return SQLB_REQUEST_NOT_VALID;
    db->lsn.setSource(source, context);
    return 0;
}
