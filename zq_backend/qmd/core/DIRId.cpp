/*
 * Holds an id as ten characters plus a terminator; text, numbers and random draws all pass through
 * setValue, which cuts and terminates them.
 */
#include "DIRId.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>

namespace {

constexpr char kUnset[] = "XXXXXXXXXX";

// The process-wide generator of setRandom, seeded at the first draw.
struct RandomIds {
    std::mutex mutex;
    std::time_t firstDraw = 0;
    std::minstd_rand engine;
};

RandomIds& randomIds() {
    static RandomIds r;
    return r;
}

}  // namespace

DIRId::DIRId() { std::memcpy(value_, kUnset, sizeof value_); }

DIRId::DIRId(const ZQSTRING& text) : DIRId() { setValue(text.toAscii().c_str()); }

// Zeroing all 11 bytes first keeps the last one as terminator, since strncpy adds none when the
// text fills all ten places. Null leaves an empty id, which isUnset does not count as unset.
void DIRId::setValue(const char* text) {
    std::memset(value_, 0, sizeof value_);
    if (text) std::strncpy(value_, text, kLength);
}

void DIRId::setNumber(unsigned long long number) {
    char digits[24];
    // The remainder keeps the last ten digits: 12345678901 gives "2345678901", and 42 gives
    // "0000000042".
    std::snprintf(digits, sizeof digits, "%010llu", number % (kMaxNumber + 1));
    setValue(digits);
}

void DIRId::setRandom() {
    RandomIds& r = randomIds();
    unsigned long long number = 0;
    {
        // Seeding and drawing share one lock, because both change the engine; formatting needs
        // only the local number.
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.firstDraw == 0) {
            r.firstDraw = std::time(nullptr);
            r.engine.seed(static_cast<std::minstd_rand::result_type>(r.firstDraw));
        }
        number = r.engine() % 32768;
    }
    setNumber(number);
}

ZQSTRING DIRId::toString() const { return ZQSTRING(value_); }

bool DIRId::isUnset() const {
    return std::strncmp(value_, kUnset, kLength) == 0 ||
           std::strncmp(value_, "0000000000", kLength) == 0;
}

bool operator==(const DIRId& a, const DIRId& b) {
    return std::strncmp(a.value_, b.value_, DIRId::kLength) == 0;
}
