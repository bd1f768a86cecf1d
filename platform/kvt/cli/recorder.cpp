#include "recorder.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "kvtexport.h"
#include "kvtsqlcli.h"

namespace kvt::cli {

namespace {

struct Entry {
    SQLHDBC connection;
    Call call;
    std::string text;
};

struct Recorder {
    std::atomic<bool> on{false};
    std::atomic<bool> executions{false};
    std::mutex mutex;
    std::deque<Entry> entries;  // a deque keeps each entry's text where it is as entries are added
};

Recorder& recorder() {
    static Recorder* r = new Recorder;  // never destroyed: calls may come from exit handlers
    return *r;
}

}  // namespace

bool recording() { return recorder().on.load(std::memory_order_relaxed); }
bool recordingExecutions() { return recorder().executions.load(std::memory_order_relaxed); }

void recordStatement(SQLHDBC dbc, Call call, std::string_view text) {
    Recorder& r = recorder();
    std::lock_guard lock(r.mutex);
    r.entries.push_back({dbc, call, std::string(text)});
}

}  // namespace kvt::cli

using kvt::cli::recorder;

extern "C" KVT_EXPORT void kvtcliRecordStatements(int on) {
    recorder().on.store(on != 0, std::memory_order_relaxed);
    recorder().executions.store(on == 2, std::memory_order_relaxed);
}

extern "C" KVT_EXPORT size_t kvtcliRecordedStatements(struct kvtcli_recorded_statement* records, size_t max) {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    for (size_t i = 0; i < max && i < r.entries.size() && records; ++i)
        records[i] = {r.entries[i].connection, kvt::cli::callName(r.entries[i].call), r.entries[i].text.c_str()};
    return r.entries.size();
}

extern "C" KVT_EXPORT void kvtcliResetRecordedStatements(void) {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
}
