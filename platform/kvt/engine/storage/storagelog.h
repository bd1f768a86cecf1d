// The page store's diagnostic entries and trace records: component
// SQLB_TRACE_WORD, one function id per call (sqlb.h).
#pragma once

#include <cstdint>
#include <string>

#include "sqlb.h"
#include "sqlt.h"

namespace kvt::storage {

// Function ids of the diagnostic entries that are not traced calls.
inline constexpr uint32_t kLogOpen = 10;      // opening a database, its pool table and containers
inline constexpr uint32_t kLogPageCheck = 11; // a page that fails its checks
inline constexpr uint32_t kLogPool = 12;      // pool and object changes

// One diagnostic entry: the text, the code with its name, and where.
void logFailure(uint32_t function, uint32_t probe, const std::string& text, int32_t code);
// "pool p object o page n" for the entries.
std::string pageName(uint16_t pool, uint16_t object, uint32_t page);

// The trace records of one call: entry when made, exit (and error for a
// failure) when it ends, each only while its flag is on.
class TraceCall {
public:
    explicit TraceCall(uint32_t function) : id_((SQLB_TRACE_WORD << 16) | function) {
        if (SQLT_WANTS_ENTRY(SQLB_TRACE_WORD)) sqltEntry(id_);
    }
    int end(int rc) const {
        if (rc != 0 && SQLT_WANTS_ERROR(SQLB_TRACE_WORD)) sqltError(id_, 1, sizeof rc, &rc);
        if (SQLT_WANTS_EXIT(SQLB_TRACE_WORD)) sqltExit(id_, rc);
        return rc;
    }

private:
    uint32_t id_;
};

}  // namespace kvt::storage
