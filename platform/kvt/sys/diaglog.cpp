// The diagnostic log kvtdiag.log: the sqlt_logerr family (entry format in
// sqlt.h).
#include "diaglog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "catalogue.h"
#include "instpaths.h"
#include "kvtexport.h"
#include "logfile.h"
#include "logformat.h"
#include "reasontable.h"
#include "sqlt.h"
#include "sqlzkrcb.h"

namespace kvt {
namespace {

// The whole value must be a number from 0 to SQLT_LEVEL_INFO; "3x" leaves a rest after the digits
// and gives the warning level, as an unset variable does. At 0 nothing is logged, since logEntry
// raises every entry to at least SQLT_LEVEL_SEVERE.
int levelFromEnvironment() {
    const char* set = std::getenv("KVT_DIAGLEVEL");
    if (!set || !*set) return SQLT_LEVEL_WARNING;
    char* end = nullptr;
    long level = std::strtol(set, &end, 10);
    return *end == '\0' && level >= 0 && level <= SQLT_LEVEL_INFO ? static_cast<int>(level) : SQLT_LEVEL_WARNING;
}

std::atomic<int> g_diagLevel{levelFromEnvironment()};

LogFile& diagLog() {
    static LogFile log("kvtdiag.log", 0640);
    return log;
}

// Keeps a caller's level within the four names of levelName, which indexes its table with the
// result less one.
int boundedLevel(int level) { return level < SQLT_LEVEL_SEVERE ? SQLT_LEVEL_SEVERE : std::min(level, SQLT_LEVEL_INFO); }

// The calling thread's node, three digits: the kernel control block it serves.
std::string nodeNumber() {
    char text[8];
    // Three digits are the least width, not a limit: node 7 gives "007", node 1234 stays "1234". A
    // thread without a control block counts as node 0.
    std::snprintf(text, sizeof text, "%03d", sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
    return text;
}

std::string header(uint32_t component, uint32_t function, uint32_t probe, int level) {
    return localTimeStamp() + " PID:" + std::to_string(getpid()) + " TID:" + std::to_string(threadId()) +
           " INSTANCE:" + instanceName().value_or("-") + " NODE:" + nodeNumber() +
           " COMPONENT:" + std::to_string(component) +
           " FUNCTION:" + std::to_string(function) + " PROBE:" + std::to_string(probe) +
           " LEVEL:" + std::to_string(level) + " " + levelName(level) + "\n";
}

// Each line of the body indented by two blanks, so that only header lines
// start a line of the file.
std::string indented(std::string_view body) {
    // "a\n\nb" becomes "  a\n  \n  b\n": an inner empty line keeps its blanks, so the empty line
    // that ends an entry differs from it. A closing newline adds no further line, and a missing
    // one is supplied.
    std::string out;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        out += "  ";
        out += body.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}

// Writes one entry unless its level is above the diagnostic level; `body`
// is built only for an entry that is kept.
template <class Body>
int logEntry(uint32_t component, uint32_t function, uint32_t probe, int level, Body body) {
    // Bounded before the comparison, so a level beyond SQLT_LEVEL_INFO is still written when the
    // log takes information entries. The result is 0 for a dropped entry as well.
    level = boundedLevel(level);
    if (level > g_diagLevel.load(std::memory_order_relaxed)) return 0;
    // Header, body and the separating empty line go out in one write call. The body runs here,
    // before logEntry returns, which is why the callers' lambdas may capture their arguments by
    // reference.
    diagLog().write(header(component, function, probe, level) + indented(body()) + "\n");
    return 0;
}

std::string text(const char* t) { return boundedText(t ? t : "", SQLT_MAX_LOG_TEXT); }

// Null data gives no part at all, whatever the length. The DATA line states the full length even
// where the dump is cut at SQLT_MAX_LOG_DUMP.
std::string dataPart(const void* data, size_t length) {
    if (!data) return "";
    return "DATA: " + std::to_string(length) + " bytes\n" + hexDump(data, length, SQLT_MAX_LOG_DUMP);
}

std::string reasonText(int32_t code) {
    char hex[16];
    // The cast shows a negative code as its 32-bit pattern: -1 reads "0xFFFFFFFF = -1".
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(code));
    std::string line = std::string("ZRC: ") + hex + " = " + std::to_string(code);
    if (const ReasonRow* row = findReasonRow(code))
        return line + " = " + row->name + ": " + row->meaning + " (SQL code " + std::to_string(row->sqlcode) + ")";
    return line + " (no named constant)";
}

}  // namespace

// The inserts are views into `tokens`, so that text must outlive them. The bytes A FF B C FF FF
// give "A" and "BC"; an empty token reads as the end of the list, so none can be passed between
// others.
std::vector<std::string_view> tokenInserts(const char* tokens) {
    std::vector<std::string_view> inserts;
    if (!tokens) return inserts;
    const char separator = static_cast<char>(0xFF);
    size_t limit = strnlen(tokens, SQLT_MAX_LOG_TEXT);
    std::string_view rest(tokens, limit);
    while (!rest.empty() && rest.front() != separator && inserts.size() < static_cast<size_t>(kMaxInserts)) {
        size_t end = rest.find(separator);
        // Without a further separator the rest is the last insert, so a text that lacks its
        // closing 0xFF still yields its final token.
        inserts.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return inserts;
}

std::string messageText(int number, const char* tokens) {
    std::vector<std::string_view> inserts = tokenInserts(tokens);
    return formatMessage("kvtsql.mo", number, inserts, SQLT_MAX_LOG_TEXT);
}

const char* levelName(int level) {
    static const char* const names[] = {"Severe", "Error", "Warning", "Info"};
    return names[boundedLevel(level) - 1];
}

}  // namespace kvt

using kvt::logEntry;

// The value is stored unbounded and applies from the next entry on; anything below
// SQLT_LEVEL_SEVERE silences the log.
extern "C" KVT_EXPORT void sqltSetDiagLevel(int level) { kvt::g_diagLevel.store(level); }

extern "C" KVT_EXPORT int sqlt_logerr_str(uint32_t component, uint32_t function, uint32_t probe, const char* text,
                                          const void* data, size_t length, int level) {
    return logEntry(component, function, probe, level,
                    [&] { return kvt::text(text) + "\n" + kvt::dataPart(data, length); });
}

extern "C" KVT_EXPORT int sqlt_logerr(uint32_t component, uint32_t function, uint32_t probe, int message,
                                      const char* tokens, int, int level) {
    // The message is looked up inside the lambda, so a dropped entry costs no catalogue access.
    return logEntry(component, function, probe, level, [&] {
        return "MESSAGE " + std::to_string(message) + ": " + kvt::messageText(message, tokens);
    });
}

extern "C" KVT_EXPORT int sqlt_logerr_data(const char* label, const void* data, size_t length, int level) {
    // This entry has no place of origin to name: component, function and probe are written as 0.
    return logEntry(0, 0, 0, level, [&] { return kvt::text(label) + "\n" + kvt::dataPart(data, length); });
}

extern "C" KVT_EXPORT int sqlt_logerr_zrc(uint32_t component, uint32_t function, uint32_t probe, int32_t code,
                                          int level, int) {
    return logEntry(component, function, probe, level, [&] { return kvt::reasonText(code); });
}

extern "C" KVT_EXPORT int sqlt_logerr_string(uint32_t component, uint32_t function, uint32_t probe,
                                             const char* title, const char* text, int level) {
    // Title and text are bounded separately, so a long title takes no room from the text.
    return logEntry(component, function, probe, level,
                    [&] { return kvt::text(title) + ": " + kvt::text(text); });
}

extern "C" KVT_EXPORT int sqlt_logerr_dump(uint32_t component, uint32_t function, uint32_t probe,
                                           const char* title, const void* data, size_t length, int level) {
    return logEntry(component, function, probe, level,
                    [&] { return kvt::text(title) + "\n" + kvt::dataPart(data, length); });
}

extern "C" KVT_EXPORT int sqlt_system_error(uint32_t component, uint32_t function, uint32_t probe,
                                            int system_error, const char* text, int level) {
    return logEntry(component, function, probe, level, [&] {
        char reason[256];
        // This strerror_r returns the text's address, which need not be `reason`; the message is
        // therefore read through `said`.
        const char* said = strerror_r(system_error, reason, sizeof reason);
        return kvt::text(text) + "\nSYSTEM ERROR " + std::to_string(system_error) + ": " + said;
    });
}
