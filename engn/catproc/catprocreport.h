// The diagnostics that every phase of the catalog creation procedure
// shares: trace records under component 0x1828 (entry when the component's
// flag word has one of the bits 0x81, exit when it has one of 0x82), and
// error-log records of log component 5 with their labelled data records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sqlca.h"

namespace catalogproc {

inline constexpr std::uint32_t kTraceComponent = 0x1828;
inline constexpr int kTraceWord = kTraceComponent & 0xFF;
inline constexpr std::uint32_t kLogComponent = 5;

// The function numbers of the entry and the phases.
enum Function : std::uint32_t {
    kFnEntry = 1,
    kFnVltViews = 2,
    kFnCatalogViews = 3,
    kFnStatViews = 4,
    kFnSysfun1 = 5,
    kFnSchemaViews = 6,
    kFnGrant = 7,
    kFnSysfunProc = 8,
    kFnSysprocFunc = 9,
    kFnSysprocProc = 10,
    kFnSysjqzProc = 11,
    kFnRecreate = 12,  // shared by the nickname views' regeneration
    kFnRecreateOne = 13,
};

// Entry and exit records of one function, when the flag word asks for them.
class PhaseTrace {
public:
    explicit PhaseTrace(Function function, bool traced = true);
    ~PhaseTrace();
    void result(std::int64_t value) { m_result = value; }
    PhaseTrace(const PhaseTrace&) = delete;
    PhaseTrace& operator=(const PhaseTrace&) = delete;

private:
    std::uint32_t m_id;
    bool m_traced;
    std::int64_t m_result = 0;
};

// The three labels of a failing statement's data records.
struct Labels {
    const char* code;
    const char* tokens;
    const char* statement;
};

// The error-log record of a failed step.
void logCode(Function function, std::uint32_t probe, std::int32_t code, int level = 1);
// The three data records: `first` (the message, or "sqlcode = %d"), the
// tokens of `ca` (as many bytes as their length says), the statement.
void logStatement(const Labels& labels, const std::string& first, const sqlca& ca, const char* statement,
                  std::size_t length, int level = 1);
// "sqlcode = %d".
std::string sqlcodeText(std::int32_t code);
// A labelled data record.
void logData(const char* label, const void* data, std::size_t length, int level = 1);
// A text record (the nickname phase's messages).
void logText(Function function, std::uint32_t probe, const std::string& text, int level = 1);

// Sets the caller's sqlca to code with the error producer "SQLESPCT".
void setProducerCode(sqlca& ca, std::int32_t code);

}  // namespace catalogproc
