// The switch's recording mode: scripted answers and the calls made, for
// the tests of the switch's callers.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "kvtexport.h"
#include "xasession.h"

namespace kvt::xa {

namespace {

// One recording serves the whole process, though sessions belong to threads: a script set on one
// thread answers calls made on others. The lists are therefore used under the mutex, and only the
// flag is read without it.
struct Recording {
    std::atomic<bool> on{false};
    std::mutex mutex;
    std::deque<int> answers[KVTXA_ENTRIES];  // guarded by mutex
    std::vector<XID> xids;
    std::vector<kvtxa_call> calls;
};

Recording& recording() {
    static Recording* r = new Recording;  // never destroyed: calls may come from exit handlers
    return *r;
}

// The open string with the value of PWD= masked at its length.
void maskedInfo(const char* info, char* out, size_t size) {
    std::string text = info ? info : "";
    // PWD= counts as a key only at the start or behind a comma, as in parseOpen.
    // "DB=a,PWD=xyz,UID=u" is recorded as "DB=a,PWD=***,UID=u".
    for (size_t at = 0; (at = text.find("PWD=", at)) != std::string::npos;) {
        if (at != 0 && text[at - 1] != ',') {
            at += 4;
            continue;
        }
        at += 4;
        for (; at < text.size() && text[at] != ','; ++at) text[at] = '*';
    }
    std::strncpy(out, text.c_str(), size - 1);
    out[size - 1] = '\0';
}

}  // namespace

bool recordingMode() { return recording().on.load(std::memory_order_relaxed); }

int recordedCall(int entry, const XID* xid, int rmid, long flags, const char* info) {
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    kvtxa_call call{};
    call.entry = entry;
    if (xid) call.xid = *xid;
    call.rmid = rmid;
    call.flags = flags;
    maskedInfo(info, call.info, sizeof call.info);
    r.calls.push_back(call);
    // The call is recorded before its answer is looked up, so calls without a scripted answer are
    // listed too; they succeed.
    if (r.answers[entry].empty()) return XA_OK;
    const int answer = r.answers[entry].front();
    r.answers[entry].pop_front();
    return answer;
}

int recordedXids(XID* xids, long count, int answer) {
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    // With an answer of 2, room for 5 and 3 scripted XIDs, 2 are copied.
    const long n = std::min<long>({static_cast<long>(answer), count, static_cast<long>(r.xids.size())});
    for (long i = 0; i < n; ++i) xids[i] = r.xids[static_cast<size_t>(i)];
    return answer;
}

}  // namespace kvt::xa

using kvt::xa::recording;

extern "C" KVT_EXPORT void kvtXaScript(int entry, const int* results, int count) {
    if (entry < 0 || entry >= KVTXA_ENTRIES) return;
    auto& r = recording();
    std::lock_guard lock(r.mutex);
    // A null or empty list clears the entry's answers but still turns the mode on, and the entry
    // then answers XA_OK.
    r.answers[entry].assign(results, results + (results && count > 0 ? count : 0));
    r.on.store(true, std::memory_order_relaxed);
}

extern "C" KVT_EXPORT void kvtXaScriptXids(const XID* xids, int count) {
    auto& r = recording();
    std::lock_guard lock(r.mutex);
    r.xids.assign(xids, xids + (xids && count > 0 ? count : 0));
    r.on.store(true, std::memory_order_relaxed);
}

// Returns the number recorded, not the number copied, so a caller can pass null to learn the size
// it needs.
extern "C" KVT_EXPORT size_t kvtXaRecorded(struct kvtxa_call* calls, size_t max) {
    auto& r = recording();
    std::lock_guard lock(r.mutex);
    for (size_t i = 0; calls && i < max && i < r.calls.size(); ++i) calls[i] = r.calls[i];
    return r.calls.size();
}

extern "C" KVT_EXPORT void kvtXaResetRecording(void) {
    auto& r = recording();
    std::lock_guard lock(r.mutex);
    for (auto& a : r.answers) a.clear();
    r.xids.clear();
    r.calls.clear();
    // Sessions opened while recording remain in their threads; their own recording flag lets
    // xaClose drop them later.
    r.on.store(false, std::memory_order_relaxed);
}
