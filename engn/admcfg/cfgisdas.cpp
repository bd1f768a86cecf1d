// cfgServer: the frame of every task. The request text is copied (with "~"
// as the separator when the caller asks for it), the configuration session
// is made once, put into mode 0 and reloaded, the task runs, and the reply,
// message and help texts are handed back in buffers of the layer's
// allocator.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "admcfg.h"
#include "cfgica.h"
#include "kvtexport.h"
#include "servertask.h"
#include "sqlomem.h"

namespace admcfg {

std::string TaskContext::field() {
    const char* start = rest();
    const char* end = std::strchr(start, kSeparator);
    if (!end) {
        m_cursor = m_request.size();
        return start;
    }
    m_cursor += static_cast<size_t>(end - start) + 1;
    return std::string(start, end);
}

int32_t TaskContext::number() {
    const std::string text = field();
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t value = 0;
    // Digits past the 32-bit range saturate rather than overflow.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

int TaskContext::call(int32_t code, void* data) { return cfgica(code, data, &m_message, &m_help); }

bool TaskContext::appendList(int task, const void* argument) {
    cfgString text;
    if (cfgToString(task, argument, text) != 0) return false;
    m_reply.append(text.text(), static_cast<size_t>(text.length()));
    return true;
}

namespace {

constexpr char kInvalidTask[] = "invalid task ID.";

void replaceAll(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

// Step 8 and the failure of code 0: the library's texts of a failure.
void takeMessages(const TaskContext& context, std::string& message, std::string& help) {
    if (context.messageArea()) message += context.messageArea();
    if (context.helpArea()) help += context.helpArea();
}

// Hands one text over: an empty one leaves the record untouched.
int handOver(const std::string& text, cfgServerText* record, uint32_t probe) {
    if (text.empty() || !record) return 0;
    traceData(probe, text.size(), text.data());
    void* block = nullptr;
    if (_ossMemAlloc(&block, nullptr, text.size() + 1, 1, "cfgisdas", __LINE__) != 0 || !block)
        return ADMCFG_RC_NO_MEMORY;
    std::memcpy(block, text.c_str(), text.size() + 1);
    record->data = static_cast<char*>(block);
    record->length = static_cast<uint32_t>(text.size() + 1);
    return 0;
}

// Steps 4 to 8: the session, then the task.
int prepareAndRun(int32_t task, TaskContext& context, std::string& message, std::string& help, int32_t& result) {
    cfgSysInst instance;
    int rc = context.call(0, &instance);
    if (rc == 0) rc = context.call(64, nullptr);
    if (rc == 0) rc = context.call(60, nullptr);
    if (rc == 0) {
        rc = runTask(task, context);
        if (rc == ADMCFG_RC_INVALID_TASK) {
            result = ADMCFG_RC_INVALID_TASK;
            message += kInvalidTask;
            return 0;
        }
    }
    if (rc != 0) {
        result = rc;
        takeMessages(context, message, help);
    }
    return rc;
}

}  // namespace

}  // namespace admcfg

extern "C" KVT_EXPORT void cfgServer(int32_t* separatorFlag, cfgServerRequest* request) {
    using namespace admcfg;
    const bool wantsEntry = SQLT_WANTS_ENTRY(kTraceWord);
    if (wantsEntry) sqltEntry(kTraceId);
    if (!separatorFlag || !request || !request->task || !request->result) {
        if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(kTraceId, ADMCFG_RC_BAD_REQUEST);
        return;
    }
    traceData(2, 4, request);
    const int32_t task = *request->task;
    traceData(4, sizeof task, &task);
    *request->result = 0;
    std::string text = request->request && request->request->data ? request->request->data : "";
    const bool tilde = *separatorFlag == 0;
    if (tilde) replaceAll(text, '~', kSeparator);
    TaskContext context(std::move(text));
    std::string message, help;
    const int rc = prepareAndRun(task, context, message, help, *request->result);
    std::string& reply = context.reply();
    if (tilde) replaceAll(reply, kSeparator, '~');
    // Without memory for a text, nothing more is copied and the result says so.
    for (auto [text, record, probe] : {std::tuple{&reply, request->reply, 6u}, std::tuple{&message, request->message, 8u},
                                       std::tuple{&help, request->help, 10u}}) {
        if (handOver(*text, record, probe) != 0) {
            *request->result = ADMCFG_RC_NO_MEMORY;
            break;
        }
    }
    if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(kTraceId, rc);
}
