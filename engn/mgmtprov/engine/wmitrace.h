// The provider's trace records. Each function has its own 32-bit id: 0x1BC2
// in the upper half for the five dispatching methods and Initialize, 0x1BC0
// for every other function; error points of a dispatcher go under its id
// with 0x1BC0 in the upper half. Before every record the provider's flag
// word (120 of g_sqltCompTraceFlags) is read anew, so tracing can be
// switched while the provider runs: entry needs 0x01 or 0x80, exit 0x02 or
// 0x80, data 0x04 or 0x80, errors 0x08 (the SQLT_WANTS_* gates).
//
// Nothing secret is ever traced: data points carry names, paths and
// results, never a property's value, a password or a connection text.
#pragma once

#include <cstdint>
#include <string_view>

#include "sqlt.h"

namespace mgmtprov {

inline constexpr int kTraceWord = 120;

// The id of a function's error points: its number under 0x1BC0.
constexpr uint32_t errorId(uint32_t id) { return 0x1BC00000u | (id & 0xFFFFu); }

// Entry at construction, exit with the result given to result().
class wmiTrace {
public:
    explicit wmiTrace(uint32_t id) : id_(id) {
        if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(id_);
    }
    ~wmiTrace() {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(id_, result_);
    }
    wmiTrace(const wmiTrace&) = delete;
    wmiTrace& operator=(const wmiTrace&) = delete;

    template <class Result>
    Result result(Result rc) const {
        result_ = static_cast<int64_t>(rc);
        return rc;
    }
    void data(uint32_t point, size_t length, const void* bytes) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData(id_, point, length, bytes);
    }
    // A wide text (a class or method name) with its terminator's room left out.
    void data(uint32_t point, std::u16string_view text) const {
        data(point, text.size() * sizeof(char16_t), text.data());
    }
    void data2(uint32_t point, size_t length1, const void* data1, size_t length2, const void* data2) const {
        if (SQLT_WANTS_DATA(kTraceWord)) sqltData2(id_, point, length1, data1, length2, data2);
    }
    void error(uint32_t point, size_t length, const void* bytes) const {
        if (SQLT_WANTS_ERROR(kTraceWord)) sqltError(errorId(id_), point, length, bytes);
    }
    void error(uint32_t point, int32_t value) const { error(point, sizeof value, &value); }
    void error(uint32_t point, std::u16string_view text) const {
        error(point, text.size() * sizeof(char16_t), text.data());
    }

private:
    uint32_t id_;
    mutable int64_t result_ = 0;
};

}  // namespace mgmtprov
