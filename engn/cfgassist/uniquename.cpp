// Names for new entries: a three-character prefix and hexadecimal digits
// from the clock.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "cfgaentries.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "sqlotime.h"

namespace cfga {

namespace {

constexpr uint32_t kDigitsMask = 0xFFFFF;  // five hexadecimal digits
constexpr size_t kPrefixWidth = 3;

// The calls of this process so far. The clock's microseconds alone repeat
// within one tick, and a caller whose candidate is taken would draw the
// same one again until the clock moved; the count makes every draw new.
std::atomic<uint32_t> g_draws{0};

}  // namespace

cfgString* cfgUniqueName(const char* prefix) {
    Trace trace(kTraceUniqueName);
    SQLO_TIME now{};
    (void)sqlogmt2(&now);
    const uint32_t number = (now.microseconds + g_draws.fetch_add(1, std::memory_order_relaxed)) & kDigitsMask;
    char name[kPrefixWidth + 5 + 1] = {};
    const size_t kept = prefix ? strnlen(prefix, kPrefixWidth) : 0;
    if (kept) std::memcpy(name, prefix, kept);
    std::snprintf(name + kept, sizeof name - kept, "%X", static_cast<unsigned>(number));
    auto* text = new cfgString;
    if (!text || !text->assign(name)) {
        delete text;
        trace.result(CFGICA_RC_NO_MEMORY);
        return nullptr;
    }
    return text;
}

}  // namespace cfga
