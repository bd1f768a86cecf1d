#include "reasontable.h"

#include <algorithm>
#include <array>

namespace kvt {
namespace {

#define KVT_REASON(name, value, error, class_, component, sqlcode, token, meaning) \
    ReasonRow{static_cast<int32_t>(value), #name, sqlcode, KVT_REASON_##token, meaning},
constexpr bool KVT_REASON_TOKEN = true;
constexpr bool KVT_REASON_NOTOKEN = false;

// The rows ordered by code, for a binary search.
constexpr auto kRows = [] {
    std::array rows{
#include "reasoncodes.def"
    };
    std::sort(rows.begin(), rows.end(),
              [](const ReasonRow& a, const ReasonRow& b) { return a.code < b.code; });
    return rows;
}();
#undef KVT_REASON

static_assert(std::adjacent_find(kRows.begin(), kRows.end(),
                                 [](const ReasonRow& a, const ReasonRow& b) {
                                     return a.code == b.code;
                                 }) == kRows.end(),
              "reasoncodes.def holds each code once");

}  // namespace

const ReasonRow* findReasonRow(int32_t code) {
    auto row = std::lower_bound(kRows.begin(), kRows.end(), code,
                                [](const ReasonRow& r, int32_t c) { return r.code < c; });
    return row != kRows.end() && row->code == code ? &*row : nullptr;
}

}  // namespace kvt
