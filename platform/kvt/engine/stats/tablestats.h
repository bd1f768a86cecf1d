// The statistics of a table's rows: per column its nulls, its distinct
// values (exact up to SQLR_TSTAT_EXACT_DISTINCT, then estimated from the
// smallest hashes) and its two lowest and two highest values in the key
// order; and the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "sqld.h"
#include "sqlrstats.h"
#include "sqlv.h"

namespace kvt::stats {

// A value kept past its row: its descriptor and its own bytes, which the
// descriptor points at in every copy.
struct KeptValue {
    KeptValue() = default;
    KeptValue(const KeptValue& other) : value(other.value), bytes(other.bytes) { value.data = bytes.data(); }
    KeptValue& operator=(const KeptValue& other) {
        value = other.value;
        bytes = other.bytes;
        value.data = bytes.data();
        return *this;
    }
    sqlz_value value{};
    std::string bytes;
    // Copies `bytes` bytes of the value (a decimal's length word is its shape).
    void keep(const sqlz_value& v, uint32_t bytes);
};

class ColumnStats {
public:
    explicit ColumnStats(const SQLD_COLUMN& column);
    void add(const SQLRXNLS& nls, const sqlz_value& v);
    SQLR_TSTAT_COLUMN result() const;

private:
    int compare(const SQLRXNLS& nls, const sqlz_value& a, const sqlz_value& b) const;
    void placeExtreme(const SQLRXNLS& nls, const sqlz_value& v, uint32_t bytes, std::optional<KeptValue> (&kept)[2],
                      int beyond);
    void countDistinct(const sqlz_value& v);

    SQLD_COLUMN column_;
    int32_t compareType_;
    uint64_t nulls_ = 0;
    std::unordered_set<std::string> exact_;
    bool estimating_ = false;
    std::vector<uint64_t> smallest_;  // a max-heap of the smallest hashes seen
    std::optional<KeptValue> low_[2], high_[2];
};

// The text of a value as the catalog keeps it (at most 254 bytes).
std::string valueText(const SQLD_COLUMN& column, const sqlz_value& v);

}  // namespace kvt::stats

struct SQLR_TSTAT {
    uint8_t options = 0;
    bool summarized = false;
    uint64_t rows = 0;
    SQLRXNLS nls{};
    std::vector<kvt::stats::ColumnStats> columns;
};
