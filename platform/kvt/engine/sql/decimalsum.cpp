// The exact SUM of marked DECIMAL values (decimalsum.h).
#include "decimalsum.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kvt::sql {

namespace {

using Wide = __int128;

// Far below the range of Wide, so that one more addend never overflows it.
constexpr double kExactLimit = 1e36;

struct Sum {
    bool any = false, approximate = false, decimal = false, overflow = false;
    int64_t integers = 0;  // the sum of the integer addends
    Wide scaled = 0;       // the sum of the DECIMAL addends times 10^scale
    int scale = 0;
    double approximation = 0;  // the sum of every other addend
};

Wide power10(int n) {
    Wide p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Scaled by 10^scale, as text: "-1234.56" for -123456 at scale 2.
std::string scaledText(Wide value, int scale) {
    const bool negative = value < 0;
    std::string digits;
    for (Wide v = negative ? -value : value; v != 0 || int(digits.size()) <= scale; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    if (scale > 0) digits.insert(digits.end() - scale, '.');
    return negative ? "-" + digits : digits;
}

double toDouble(Wide value, int scale) { return std::strtod(scaledText(value, scale).c_str(), nullptr); }

// A marked double back into its scaled integer: its shortest text is the
// decimal itself (precision up to 15), so rounding at the scale is exact.
// False, the sum as it was, when the addend or the sum leaves the exact range.
bool addDecimal(Sum& s, double x, int scale) {
    if (std::fabs(x) >= 1e15) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", scale, x);
    Wide value = 0;
    for (const char* p = text; *p; ++p)
        if (*p >= '0' && *p <= '9') value = value * 10 + (*p - '0');
    if (text[0] == '-') value = -value;
    const int at = scale > s.scale ? scale : s.scale;
    if (std::fabs(double(s.scaled)) * std::pow(10.0, at - s.scale) >= kExactLimit) return false;
    const Wide sum = s.scaled * power10(at - s.scale) + value * power10(at - scale);
    if (std::fabs(double(sum)) >= kExactLimit) return false;
    s.scaled = sum;
    s.scale = at;
    s.decimal = true;
    return true;
}

void add(Sum& s, sqlite3_value* v, int type) {
    s.any = true;
    if (type == SQLITE_INTEGER && !s.approximate) {
        if (__builtin_add_overflow(s.integers, sqlite3_value_int64(v), &s.integers)) s.overflow = true;
        return;
    }
    const int scale = decimalScaleOf(v);
    if (scale >= 0 && !s.approximate && addDecimal(s, sqlite3_value_double(v), scale)) return;
    if (!s.approximate) {
        // From here on a double, as SQLite's SUM: what was exact joins it.
        s.approximate = true;
        s.approximation = double(s.integers) + toDouble(s.scaled, s.scale);
    }
    s.approximation += sqlite3_value_double(v);
}

// SQLite's aggregate room is aligned for 8 bytes, less than a Wide needs:
// the sum is copied in and out of it (its zero bytes are the empty sum).
void step(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_NULL) return;
    void* room = sqlite3_aggregate_context(ctx, sizeof(Sum));
    if (!room) return sqlite3_result_error_nomem(ctx);
    Sum s;
    std::memcpy(&s, room, sizeof s);
    add(s, argv[0], type);
    std::memcpy(room, &s, sizeof s);
}

void final(sqlite3_context* ctx) {
    void* room = sqlite3_aggregate_context(ctx, 0);
    Sum s;
    if (room) std::memcpy(&s, room, sizeof s);
    if (!room || !s.any) return sqlite3_result_null(ctx);
    if (s.overflow) return sqlite3_result_error(ctx, "integer overflow", -1);
    if (s.approximate) return sqlite3_result_double(ctx, s.approximation);
    if (!s.decimal) return sqlite3_result_int64(ctx, s.integers);
    const Wide total = s.scaled + Wide(s.integers) * power10(s.scale);
    sqlite3_result_double(ctx, toDouble(total, s.scale));
    sqlite3_result_subtype(ctx, kDecimalSubtype + unsigned(s.scale));
}

}  // namespace

int decimalScaleOf(sqlite3_value* v) {
    const unsigned subtype = sqlite3_value_subtype(v);
    if (sqlite3_value_type(v) != SQLITE_FLOAT || subtype < kDecimalSubtype || subtype >= kDecimalSubtype + kDecimalScales)
        return -1;
    return int(subtype - kDecimalSubtype);
}

int registerDecimalSum(sqlite3* db) {
    return sqlite3_create_function_v2(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, step, final,
                                      nullptr);
}

}  // namespace kvt::sql
