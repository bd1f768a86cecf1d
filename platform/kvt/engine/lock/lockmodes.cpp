/*
 * Builds the lock compatibility matrix from lockmodes.def while compiling and answers questions
 * about modes from its bit masks. kRows holds the table's text, build turns it into masks, and the
 * static assertions stop a build whose names or symmetry are wrong. The functions after them only
 * read the constant matrix, so they need no lock.
 */
#include "lockmodes.h"

#include <array>
#include <bit>
#include <string_view>

#include "kvtnumbers.h"

namespace kvt::lock {

namespace {

struct Row {
    uint32_t mode;
    std::string_view name;
    std::string_view compatible;
};

constexpr Row kRows[] = {
#define KVT_LOCK_MODE(name, mode, text, compatible, passedBy, meaning) {mode, text, compatible},
#define KVT_NUMBER(...)
#include "lockmodes.def"
#undef KVT_LOCK_MODE
#undef KVT_NUMBER
};

constexpr int modeOf(std::string_view name) {
    for (const Row& r : kRows)
        if (r.name == name) return int(r.mode);
    return -1;
}

// Each row's compatible modes as a mask of mode numbers, read from its text
// when the library is built; a name that is no mode's makes the mask 0.
constexpr uint32_t maskOf(std::string_view text) {
    // Names of modes 1 and 3 give 1 << 1 | 1 << 3, which is 10.
    uint32_t mask = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) {
            const int mode = modeOf(text.substr(i, j - i));
            if (mode < 0) return 0;
            mask |= 1u << mode;
        }
        i = j;
    }
    return mask;
}

struct Matrix {
    std::array<uint32_t, kModeCount> compatible{};
    std::array<std::string_view, kModeCount> names{};
    uint32_t valid = 0;
};

constexpr Matrix build() {
    Matrix m;
    for (const Row& r : kRows) {
        // A mode number of 16 or more would index past the array, which a constant expression may
        // not do, so compiling stops.
        m.compatible[r.mode] = maskOf(r.compatible);
        m.names[r.mode] = r.name;
        m.valid |= 1u << r.mode;
    }
    return m;
}

constexpr Matrix kMatrix = build();

constexpr bool symmetric() {
    for (const Row& a : kRows) {
        if (kMatrix.compatible[a.mode] == 0) return false;  // a name that is no mode's
        for (const Row& b : kRows)
            if (bool(kMatrix.compatible[a.mode] >> b.mode & 1) != bool(kMatrix.compatible[b.mode] >> a.mode & 1))
                return false;
    }
    return true;
}
static_assert(symmetric(), "lockmodes.def: every name is a mode's and the matrix is symmetric");
static_assert(sizeof(kRows) / sizeof(kRows[0]) <= kModeCount, "lockmodes.def: mode numbers below 16");

}  // namespace

bool validMode(uint32_t mode) { return mode < kModeCount && (kMatrix.valid >> mode & 1); }

const char* modeName(uint32_t mode) { return validMode(mode) ? kMatrix.names[mode].data() : "?"; }

// Neither number is checked here, so callers have to pass valid modes.
bool compatible(uint32_t held, uint32_t asked) { return kMatrix.compatible[held] >> asked & 1; }

bool covers(uint32_t stronger, uint32_t weaker) {
    // With masks 0011 for the stronger and 0111 for the weaker nothing is left over, so it covers;
    // the other way round 0100 is left.
    return (kMatrix.compatible[stronger] & ~kMatrix.compatible[weaker]) == 0;
}

// Of the modes that cover both, the one compatible with the most modes wins, and the lowest number
// on a tie. When none covers both, a comes back.
uint32_t join(uint32_t a, uint32_t b) {
    uint32_t best = a;
    int bestCount = -1;
    for (uint32_t m = 0; m < kModeCount; ++m) {
        if (!validMode(m) || !covers(m, a) || !covers(m, b)) continue;
        const int count = std::popcount(kMatrix.compatible[m]);
        if (count > bestCount) {
            best = m;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace kvt::lock
