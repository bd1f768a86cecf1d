// What the tasks of cfgServer share: the task's context (the request text
// with its cursor, the reply, the configuration library's two message
// areas), the field readers and the trace of cfgServer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cfgtext.h"
#include "sqlt.h"

namespace admcfg {

// cfgServer's trace: component 6904, function 354, flag word 95.
inline constexpr uint32_t kTraceId = 0x1AF80162;
inline constexpr int kTraceWord = 95;
inline constexpr uint32_t kLogComponent = 95;
inline constexpr uint32_t kLogFunction = 354;

inline constexpr char kSeparator = '\x01';

class TaskContext {
public:
    explicit TaskContext(std::string request) : m_request(std::move(request)) {}

    // The whole request text and the cursor of the field readers.
    const char* request() const { return m_request.c_str(); }
    const char* rest() const { return m_request.c_str() + m_cursor; }
    void moveTo(const char* position) { m_cursor = static_cast<size_t>(position - m_request.c_str()); }

    // The text before the next separator (the rest when there is none);
    // the cursor goes past the separator.
    std::string field();
    // A number field: leading blanks skipped, decimal digits as atoi reads
    // them (none: 0).
    int32_t number();

    // One call of the configuration library; its message areas are kept.
    int call(int32_t code, void* data);
    const char* messageArea() const { return m_message; }
    const char* helpArea() const { return m_help; }

    std::string& reply() { return m_reply; }
    // Appends an object's text form; false when it cannot be carried.
    template <class T>
    bool appendText(const T& object) {
        cfgString text;
        if (object.toString(text) != 0) return false;
        m_reply.append(text.text(), static_cast<size_t>(text.length()));
        return true;
    }
    bool appendList(int task, const void* argument);

private:
    std::string m_request;
    size_t m_cursor = 0;
    std::string m_reply;
    char* m_message = nullptr;
    char* m_help = nullptr;
};

// Runs the task of a task value: its result, or ADMCFG_RC_INVALID_TASK
// (without a call) for a value without a task.
int runTask(int32_t task, TaskContext& context);

// The profile tasks.
int runProfileName(TaskContext& context);
int runExport(int32_t task, TaskContext& context);
int runImportFile(TaskContext& context);
int runImportNamed(TaskContext& context);
int runServerImport(TaskContext& context);

// Data records of cfgServer's trace.
inline void traceData(uint32_t probe, size_t length, const void* data) {
    if (SQLT_WANTS_DATA(kTraceWord)) sqltData(kTraceId, probe, length, data);
}

}  // namespace admcfg
