// The two mapping tables of sqlgnerr, made at compile time from the rows of
// tables/drdaerrmap.def: every listed magnitude maps to 1822 unless a row
// of its own gives it another local code in that mode.
#include <algorithm>
#include <array>
#include <cstdint>

#include "drdaerror.h"

namespace drda {

namespace {

struct Range {
    int32_t first, last;
    bool modeOneOnly;
};
struct Own {
    int modes;  // bit 0 mode 1, bit 1 mode 4
    int32_t magnitude, local;
};
struct Row {
    int32_t magnitude, local;
};

constexpr int MODE1 = 1, MODE4 = 2, BOTH = 3;
constexpr int32_t kDefaultLocal = 1822;

constexpr Range kRanges[] = {
#define DRDA_ERRMAP_RANGE(first, last) {first, last, false},
#define DRDA_ERRMAP_MODE1_RANGE(first, last) {first, last, true},
#define DRDA_ERRMAP_OWN(modes, magnitude, local, meaning)
#include "drdaerrmap.def"
#undef DRDA_ERRMAP_RANGE
#undef DRDA_ERRMAP_MODE1_RANGE
#undef DRDA_ERRMAP_OWN
};
constexpr Own kOwn[] = {
#define DRDA_ERRMAP_RANGE(first, last)
#define DRDA_ERRMAP_MODE1_RANGE(first, last)
#define DRDA_ERRMAP_OWN(modes, magnitude, local, meaning) {modes, magnitude, local},
#include "drdaerrmap.def"
#undef DRDA_ERRMAP_RANGE
#undef DRDA_ERRMAP_MODE1_RANGE
#undef DRDA_ERRMAP_OWN
};

constexpr int countRows(bool modeOne) {
    int n = 0;
    for (const Range& r : kRanges)
        if (modeOne || !r.modeOneOnly) n += r.last - r.first + 1;
    return n;
}

template <size_t N>
constexpr std::array<Row, N> makeTable(bool modeOne) {
    std::array<Row, N> rows{};
    size_t n = 0;
    for (const Range& r : kRanges) {
        if (!modeOne && r.modeOneOnly) continue;
        for (int32_t k = r.first; k <= r.last; ++k) rows[n++] = {k, kDefaultLocal};
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.magnitude < b.magnitude; });
    const int bit = modeOne ? MODE1 : MODE4;
    for (const Own& own : kOwn) {
        if (!(own.modes & bit)) continue;
        for (Row& row : rows)
            if (row.magnitude == own.magnitude) row.local = own.local;
    }
    return rows;
}

constexpr auto kModeOne = makeTable<countRows(true)>(true);
constexpr auto kModeFour = makeTable<countRows(false)>(false);

template <size_t N>
constexpr bool ascendingAndUnique(const std::array<Row, N>& rows) {
    for (size_t i = 1; i < N; ++i)
        if (rows[i - 1].magnitude >= rows[i].magnitude) return false;
    return true;
}
static_assert(ascendingAndUnique(kModeOne) && ascendingAndUnique(kModeFour), "the tables are sorted, keys once");

// The scan of the mapping: from the first row while the key does not exceed
// the magnitude.
template <size_t N>
int32_t lookUp(const std::array<Row, N>& rows, int32_t magnitude) {
    const auto at = std::lower_bound(rows.begin(), rows.end(), magnitude,
                                     [](const Row& row, int32_t m) { return row.magnitude < m; });
    return at != rows.end() && at->magnitude == magnitude ? at->local : -1;
}

}  // namespace

int32_t localCodeOf(int mode, int32_t magnitude) {
    return mode == kModeExecuted ? lookUp(kModeFour, magnitude) : lookUp(kModeOne, magnitude);
}

int tableRows(int mode) {
    return mode == kModeExecuted ? static_cast<int>(kModeFour.size()) : static_cast<int>(kModeOne.size());
}

}  // namespace drda
