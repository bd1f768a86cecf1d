#include "storagelog.h"

#include <array>
#include <cstdio>

namespace kvt::storage {

namespace {

const sqlt_identifier kNames[] = {
    {(SQLB_TRACE_WORD << 16) | SQLB_TRACE_FIX, "sqlbfix"},
    {(SQLB_TRACE_WORD << 16) | SQLB_TRACE_UNFIX, "sqlbufix"},
    {(SQLB_TRACE_WORD << 16) | SQLB_TRACE_DIRECT_WRITE, "sqlbDWr"},
    {(SQLB_TRACE_WORD << 16) | SQLB_TRACE_FLUSH, "sqlbFlsh"},
    {(SQLB_TRACE_WORD << 16) | SQLB_TRACE_DIRECT_READ, "sqlbDRd"},
    {(SQLB_TRACE_WORD << 16) | kLogOpen, "sqlbOpen"},
    {(SQLB_TRACE_WORD << 16) | kLogPageCheck, "sqlbChk"},
    {(SQLB_TRACE_WORD << 16) | kLogPool, "sqlbPool"},
};

[[maybe_unused]] const bool g_namesRegistered = [] {
    sqltRegisterIdentifiers(kNames, std::size(kNames));
    return true;
}();

}  // namespace

void logFailure(uint32_t function, uint32_t probe, const std::string& text, int32_t code) {
    char codeText[32];
    std::snprintf(codeText, sizeof codeText, " (0x%08X)", static_cast<uint32_t>(code));
    sqlt_logerr_str(SQLB_TRACE_WORD, function, probe, (text + codeText).c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
}

std::string pageName(uint16_t pool, uint16_t object, uint32_t page) {
    return "pool " + std::to_string(pool) + " object " + std::to_string(object) + " page " + std::to_string(page);
}

}  // namespace kvt::storage
