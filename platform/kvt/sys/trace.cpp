// Trace records into the process's trace file (format in sqlt.h).
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "logfile.h"
#include "logformat.h"
#include "sqlt.h"

// C linkage from its declaration in sqlt.h.
KVT_EXPORT uint32_t g_sqltCompTraceFlags[SQLT_COMP_TRACE_WORDS] = {};

namespace {

// KVT_TRACE="<word>:<mask>,...": a malformed item is skipped.
bool readTraceSetting() {
    const char* set = std::getenv("KVT_TRACE");
    std::string_view rest = set ? set : "";
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string item(rest.substr(0, comma));
        // The rest moves on before the item is checked, so that skipping a bad item cannot loop on
        // it forever. In "1:0xFF,junk,2:3" words 1 and 2 are set and "junk" is passed over.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        char* end = nullptr;
        long word = std::strtol(item.c_str(), &end, 0);
        if (*end != ':') continue;
        char* maskEnd = nullptr;
        unsigned long mask = std::strtoul(end + 1, &maskEnd, 0);
        // An item such as "3:" has no mask digits and would parse as 0, clearing the word;
        // comparing maskEnd with the start of the mask rejects it. The setter checks the word's
        // range.
        if (*maskEnd == '\0' && maskEnd != end + 1) sqltSetTraceFlags(static_cast<int>(word), static_cast<uint32_t>(mask));
    }
    return true;
}

// This initialiser runs the parser once while the library loads. The flag array is zeroed before
// that, so masks set here are not wiped afterwards.
[[maybe_unused]] const bool g_traceSettingRead = readTraceSetting();

// Borrows the caller's bytes: the pointer is used only while the trace call runs.
struct Item {
    size_t length;
    const void* data;
};

// The common end of the trace calls. It does not consult the flag words, so a call that gets here
// is recorded whatever the masks say.
void record(uint32_t id, std::string_view kind, std::string_view detail) {
    // Constructed at the first record, and only once even if several threads arrive together.
    static kvt::LogFile file("kvttrace.%p.trc", 0600);
    char fixed[64];
    char name[9];
    sqltGetIdentiferStrings(id, name);
    std::snprintf(fixed, sizeof fixed, " 0x%08X %s ", id, name);
    std::string line = kvt::localTimeStamp() + " " + std::to_string(kvt::threadId()) + fixed;
    line += kind;
    line += detail;
    line += '\n';
    // The line is complete, newline included, before it is handed over in a single write call.
    file.write(line);
}

std::string items(uint32_t probe, std::initializer_list<Item> list) {
    std::string detail = " probe:" + std::to_string(probe);
    // Each bracketed number is the item's full length, even where the hex limit is smaller: a
    // 4-byte item at probe 7 starts " probe:7 [4] ".
    for (const Item& item : list)
        detail += " [" + std::to_string(item.length) + "] " + kvt::hexBytes(item.data, item.length, SQLT_MAX_TRACE_DATA);
    return detail;
}

}  // namespace

extern "C" KVT_EXPORT void sqltSetTraceFlags(int word, uint32_t mask) {
    // Replaces the word's whole mask rather than adding bits; an index out of range is ignored.
    // The relaxed store keeps the word whole for concurrent readers but orders no other memory.
    if (word >= 0 && word < SQLT_COMP_TRACE_WORDS) __atomic_store_n(&g_sqltCompTraceFlags[word], mask, __ATOMIC_RELAXED);
}

extern "C" KVT_EXPORT void sqltEntry(uint32_t id) { record(id, "entry", ""); }

extern "C" KVT_EXPORT void sqltExit(uint32_t id, int64_t result) {
    record(id, "exit", " rc:" + std::to_string(result));
}

extern "C" KVT_EXPORT void sqltData(uint32_t id, uint32_t probe, size_t length, const void* data) {
    record(id, "data", items(probe, {{length, data}}));
}

extern "C" KVT_EXPORT void sqltData2(uint32_t id, uint32_t probe, size_t length1, const void* data1, size_t length2,
                                     const void* data2) {
    record(id, "data", items(probe, {{length1, data1}, {length2, data2}}));
}

extern "C" KVT_EXPORT void sqltData3(uint32_t id, uint32_t probe, size_t length1, const void* data1, size_t length2,
                                     const void* data2, size_t length3, const void* data3) {
    record(id, "data", items(probe, {{length1, data1}, {length2, data2}, {length3, data3}}));
}

extern "C" KVT_EXPORT void sqltError(uint32_t id, uint32_t probe, size_t length, const void* data) {
    record(id, "error", items(probe, {{length, data}}));
}
