/*
 * Reads a checkpoint number digit by digit.
 */
#include "chkpid.h"

#include <limits>

std::optional<Chkpid> parseChkpid(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    constexpr Chkpid kMax = std::numeric_limits<Chkpid>::max();
    Chkpid n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const Chkpid digit = c - u'0';
        // Tested before multiplying, which would wrap: after 1844674407370955161, digit 5 fits and
        // 6 does not.
        if (n > (kMax - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}
