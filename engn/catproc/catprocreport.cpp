/*
 * Turns a phase's outcome into trace records, error-log records and sqlca fields. A PhaseTrace
 * brackets a function by its lifetime; the log functions only read the sqlca, and setProducerCode
 * alone writes to one.
 */
#include "catprocreport.h"

#include <algorithm>
#include <cstring>

#include "sqlt.h"

namespace catalogproc {

namespace {

// Bit 0x80 is in both masks and so asks for both records; 0x01 asks for entry alone, 0x02 for exit
// alone.
constexpr std::uint32_t kTraceAllEntry = 0x81;
constexpr std::uint32_t kTraceAllExit = 0x82;

std::uint32_t traceWord() { return SQLT_TRACE_WORD(kTraceWord); }

}  // namespace

// The component fills the id's upper half: kFnGrant gives 0x18280007.
PhaseTrace::PhaseTrace(Function function, bool traced) : m_id((kTraceComponent << 16) | function), m_traced(traced) {
    if (m_traced && (traceWord() & kTraceAllEntry)) sqltEntry(m_id);
}

// Tests the flag word anew, whatever the constructor found; without a result() call the record
// carries 0.
PhaseTrace::~PhaseTrace() {
    if (m_traced && (traceWord() & kTraceAllExit)) sqltExit(m_id, m_result);
}

void logCode(Function function, std::uint32_t probe, std::int32_t code, int level) {
    sqlt_logerr_zrc(kLogComponent, function, probe, code, level, 0);
}

std::string sqlcodeText(std::int32_t code) { return "sqlcode = " + std::to_string(code); }

void logData(const char* label, const void* data, std::size_t length, int level) {
    sqlt_logerr_data(label, data, length, level);
}

void logStatement(const Labels& labels, const std::string& first, const sqlca& ca, const char* statement,
                  std::size_t length, int level) {
    logData(labels.code, first.data(), first.size(), level);
    // A negative length counts as 0, and one beyond sqlerrmc is cut to the array's size.
    const std::size_t tokens = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(ca.sqlerrml, 0)),
                                                     sizeof ca.sqlerrmc);
    logData(labels.tokens, ca.sqlerrmc, tokens, level);
    if (statement) logData(labels.statement, statement, length, level);
}

void logText(Function function, std::uint32_t probe, const std::string& text, int level) {
    sqlt_logerr_str(kLogComponent, function, probe, text.c_str(), nullptr, 0, level);
}

void setProducerCode(sqlca& ca, std::int32_t code) {
    ca.sqlcode = code;
    std::memcpy(ca.sqlerrp, "SQLESPCT", sizeof ca.sqlerrp);
}

}  // namespace catalogproc
