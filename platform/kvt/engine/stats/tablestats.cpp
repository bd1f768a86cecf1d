#include "tablestats.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "kvtnumbers.h"
#include "rowtypes.h"
#include "sqlr.h"

namespace kvt::stats {

namespace {

constexpr size_t kSketch = 1024;  // the smallest hashes kept for the estimate
constexpr size_t kTextRoom = 254;

// FNV-1a, then a 64-bit mix: hashes of distinct values spread evenly.
uint64_t hashOf(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

bool isCharacter(uint16_t type) {
    return type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_GRAPHIC ||
           type == SQLV_TYPE_VARGRAPHIC;
}

// The bytes that tell values apart: character values without trailing blanks.
std::string identityOf(uint16_t type, const sqlz_value& v) {
    std::string bytes(static_cast<const char*>(v.data), size_t(std::max<int16_t>(v.length, 0)));
    if (isCharacter(type))
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    return bytes;
}

uint32_t storedLength(const SQLD_COLUMN& column, const sqlz_value& v) {
    if (column.type == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(column.length & 0xFF));
    if (const uint8_t width = kvt::dm::typeInfo(column.type).width) return width;
    return uint32_t(std::max<int16_t>(v.length, 0));
}

}  // namespace

void KeptValue::keep(const sqlz_value& v, uint32_t length) {
    value = v;
    bytes.assign(static_cast<const char*>(v.data), length);
    value.data = bytes.data();
}

ColumnStats::ColumnStats(const SQLD_COLUMN& column)
    : column_(column), compareType_(sqlvCompareTypeOf(column.type, 0, SQLV_COLLATE_BINARY)) {}

int ColumnStats::compare(const SQLRXNLS& nls, const sqlz_value& a, const sqlz_value& b) const {
    return sqlvKeyCompare(&nls, compareType_, &a, &b);
}

// Keeps the two most extreme distinct values in the direction `beyond`
// (SQLV_LESS: the lowest, SQLV_GREATER: the highest), the most extreme first.
void ColumnStats::placeExtreme(const SQLRXNLS& nls, const sqlz_value& v, uint32_t bytes,
                               std::optional<KeptValue> (&kept)[2], int beyond) {
    if (!kept[0] || compare(nls, v, kept[0]->value) == beyond) {
        kept[1] = kept[0];
        kept[0].emplace();
        kept[0]->keep(v, bytes);
    } else if (compare(nls, v, kept[0]->value) != SQLV_EQUAL && (!kept[1] || compare(nls, v, kept[1]->value) == beyond)) {
        kept[1].emplace();
        kept[1]->keep(v, bytes);
    }
}

void ColumnStats::countDistinct(const sqlz_value& v) {
    const std::string id = identityOf(column_.type, v);
    if (!estimating_) {
        exact_.insert(id);
        if (exact_.size() <= SQLR_TSTAT_EXACT_DISTINCT) return;
        // Past the exact limit: the sketch takes over, seeded with what was seen.
        estimating_ = true;
        for (const std::string& seen : exact_) countDistinct(sqlz_value{column_.type, int16_t(seen.size()), 0, 0,
                                                                       const_cast<char*>(seen.data())});
        exact_.clear();
        return;
    }
    const uint64_t h = hashOf(id);
    if (smallest_.size() == kSketch && h >= smallest_.front()) return;
    if (std::find(smallest_.begin(), smallest_.end(), h) != smallest_.end()) return;
    smallest_.push_back(h);
    std::push_heap(smallest_.begin(), smallest_.end());
    if (smallest_.size() > kSketch) {
        std::pop_heap(smallest_.begin(), smallest_.end());
        smallest_.pop_back();
    }
}

void ColumnStats::add(const SQLRXNLS& nls, const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) {
        ++nulls_;
        return;
    }
    // A long field's or LOB's bytes in the row are its descriptor: not a value.
    if (kvt::dm::typeInfo(column_.type).storage == kvt::dm::Storage::Descriptor) return;
    const int16_t bytes = int16_t(storedLength(column_, v));
    countDistinct(sqlz_value{column_.type, bytes, 0, 0, v.data});
    // The compare takes a decimal's shape in its length word, other types their bytes.
    sqlz_value stored = v;
    stored.flags = 0;
    stored.length = column_.type == SQLV_TYPE_DECIMAL ? column_.length : bytes;
    if (compareType_ == SQLV_COMPARE_NONE) return;
    placeExtreme(nls, stored, uint32_t(bytes), low_, SQLV_LESS);
    placeExtreme(nls, stored, uint32_t(bytes), high_, SQLV_GREATER);
}

SQLR_TSTAT_COLUMN ColumnStats::result() const {
    SQLR_TSTAT_COLUMN r{};
    r.nulls = nulls_;
    if (!estimating_) {
        r.distinct = exact_.size();
        r.exact = 1;
    } else {
        // The k-th smallest of k hashes spread over 2^64 values.
        const long double kth = (long double)(smallest_.front()) + 1.0L;
        r.distinct = uint64_t((long double)(kSketch - 1) * 18446744073709551616.0L / kth);
        r.exact = 0;
    }
    const std::string low = low_[1] ? valueText(column_, low_[1]->value) : "";
    const std::string high = high_[1] ? valueText(column_, high_[1]->value) : "";
    std::snprintf(r.low2, sizeof r.low2, "%s", low.c_str());
    std::snprintf(r.high2, sizeof r.high2, "%s", high.c_str());
    return r;
}

std::string valueText(const SQLD_COLUMN& column, const sqlz_value& v) {
    const auto* p = static_cast<const uint8_t*>(v.data);
    char text[64] = {};
    switch (column.type) {
    case SQLV_TYPE_SMALLINT: {
        int16_t n;
        std::memcpy(&n, p, 2);
        return std::to_string(n);
    }
    case SQLV_TYPE_INTEGER: {
        int32_t n;
        std::memcpy(&n, p, 4);
        return std::to_string(n);
    }
    case SQLV_TYPE_BIGINT: {
        int64_t n;
        std::memcpy(&n, p, 8);
        return std::to_string(n);
    }
    case SQLV_TYPE_DOUBLE: {
        double d;
        std::memcpy(&d, p, 8);
        std::snprintf(text, sizeof text, "%.17g", d);
        return text;
    }
    case SQLV_TYPE_REAL: {
        float f;
        std::memcpy(&f, p, 4);
        std::snprintf(text, sizeof text, "%.9g", double(f));
        return text;
    }
    case SQLV_TYPE_DECIMAL:
        return sqlrxDecToCharWithDelimiter(p, text, column.length & 0xFF, (column.length >> 8) & 0xFF, '.') ? ""
                                                                                                             : text;
    case SQLV_TYPE_DATE: return sqlvdate2char(p, SQLV_FORM_ENGINE, text) ? "" : text;
    case SQLV_TYPE_TIME: return sqlvtime2char(p, SQLV_FORM_ENGINE, text) ? "" : text;
    case SQLV_TYPE_TIMESTAMP: return sqlvstmp2char(p, SQLV_FORM_ENGINE, text) ? "" : text;
    default: break;
    }
    if (!isCharacter(column.type)) return "";
    // A character value in quotes, its quotes doubled, cut to the catalog's
    // room on a character's boundary.
    std::string quoted = "'";
    for (char c : identityOf(column.type, v)) {
        if (quoted.size() + 3 > kTextRoom) break;
        quoted += c;
        if (c == '\'') quoted += c;
    }
    size_t cut = quoted.size();
    while (cut > 1 && (uint8_t(quoted[cut - 1]) & 0xC0) == 0x80) --cut;  // continuation bytes
    if (cut > 1 && uint8_t(quoted[cut - 1]) >= 0xC0) {
        const uint8_t lead = uint8_t(quoted[cut - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (quoted.size() - (cut - 1) < need) quoted.resize(cut - 1);  // the last character came short
    }
    return quoted + "'";
}

}  // namespace kvt::stats
