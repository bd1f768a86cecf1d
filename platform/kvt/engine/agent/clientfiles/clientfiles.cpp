// The application's remote file services: a utility running for a client
// opens, reads and closes files on the client's machine by frames of the
// application's channel (CLIENT_FILE_OPEN, _READ, _CLOSE) exchanged inside
// the client's running request. The client's answers are outside input:
// a count larger than asked, or an answer of the wrong length, is a
// failure, never data.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqleclientfiles.h"
#include "sqlo.h"

namespace {

constexpr int32_t kSqlBadDevice = -2036;   // the client could not open the file
constexpr int32_t kSqlReadFailed = -2025;  // a read of it failed
constexpr int32_t kSqlCommError = -30081;  // no way back to the client

// One file open on the client. The buffer is sized at open and its address handed to the caller
// then, so it must not be resized or replaced while the handle is open.
struct OpenFile {
    sqle_appcb* application;
    uint32_t clientHandle;
    std::vector<uint8_t> buffer;
};

std::mutex g_mutex;
// The key is the handle given to the caller; the client's own handle stays in clientHandle and
// goes only into frames.
std::map<uint32_t, std::unique_ptr<OpenFile>> g_files;  // under g_mutex
uint32_t g_next = 1;                                     // under g_mutex

// Does nothing without a sqlca. A null token gives a message with no tokens, and a longer one is
// cut at 70 bytes.
void setCa(sqlca* ca, int32_t sqlcode, const char* token) {
    if (!ca) return;
    const uint16_t length = token ? uint16_t(strnlen(token, 70)) : 0;
    sqlegsca(sqlcode, token ? 1 : 0, token ? &length : nullptr, token ? &token : nullptr, ca);
}

// Null when the calling thread has no agent, the agent no application, or the application no
// clientExchange; open then fails before anything is sent.
sqle_appcb* callersApplication() {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    sqle_appcb* a = agent ? agent->application : nullptr;
    return a && a->clientExchange ? a : nullptr;
}

// Appends the value low byte first, whatever the machine's byte order: 258 goes out as 02 01 00
// 00. get32 is the reverse.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
}
uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// One frame to the client and its answer of the same kind into `reply`.
int exchange(sqle_appcb* a, uint32_t kind, const std::vector<uint8_t>& body, std::vector<uint8_t>& reply) {
    // Room for the largest answer, a read's two 4-byte fields and a full block of data; the size
    // is passed along as the limit.
    reply.resize(8 + SQLE_CLIENT_FILE_READ_MAX);
    uint32_t got = 0;
    const int rc = a->clientExchange(a->clientContext, kind, body.data(), uint32_t(body.size()), reply.data(),
                                     uint32_t(reply.size()), &got);
    // Cut to the bytes received, so that callers can check an answer's length by reply.size(); a
    // failed exchange leaves it empty.
    reply.resize(rc == 0 ? got : 0);
    return rc;
}

// The lock covers the lookup alone, so a slow client does not hold up other files. The pointer
// stays valid only until sqle_kvtra_as_close_file takes the handle out of the map.
OpenFile* fileOf(uint32_t handle) {
    std::lock_guard<std::mutex> g(g_mutex);
    auto it = g_files.find(handle);
    return it == g_files.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" KVT_EXPORT int sqle_kvtra_as_open_file(const char* name, int32_t mode, int32_t flags, uint32_t* handle,
                                                  void* lobInfo, uint32_t* bufferSize, void** buffer, sqlca* ca) {
    (void)mode;
    (void)flags;
    // The outputs are cleared before the first check, so a failed open leaves handle 0 and no
    // buffer.
    if (handle) *handle = 0;
    if (bufferSize) *bufferSize = 0;
    if (buffer) *buffer = nullptr;
    if (lobInfo) std::memset(lobInfo, 0, sizeof(uint32_t));
    sqle_appcb* a = callersApplication();
    if (!a) {
        setCa(ca, kSqlCommError, "sqle_kvtra_as_open_file");
        return SQLO_CONNECTION_CLOSED;
    }
    // The bound is one past the maximum, so a name that is too long shows as such instead of
    // passing as one of exactly the maximum length.
    const size_t length = name ? strnlen(name, SQLE_CLIENT_FILE_NAME_MAX + 1) : 0;
    if (!handle || length == 0 || length > SQLE_CLIENT_FILE_NAME_MAX) {
        setCa(ca, kSqlBadDevice, name);
        return SQLO_REMOTE_FAILED;
    }
    // The name goes with a two-byte length, low byte first, and no terminator: a name of 5 bytes
    // starts with 05 00.
    std::vector<uint8_t> body = {uint8_t(length), uint8_t(length >> 8)}, reply;
    body.insert(body.end(), name, name + length);
    int rc = exchange(a, KVT_CHANNEL_CLIENT_FILE_OPEN, body, reply);
    if (rc != 0) {
        setCa(ca, kSqlCommError, "sqle_kvtra_as_open_file");
        return rc;
    }
    // An open's answer is exactly 8 bytes: the result, then the client's handle.
    if (reply.size() != 8 || int32_t(get32(reply.data())) != 0) {
        setCa(ca, kSqlBadDevice, name);
        return SQLO_REMOTE_FAILED;
    }
    auto f = std::make_unique<OpenFile>();
    f->application = a;
    f->clientHandle = get32(reply.data() + 4);
    f->buffer.resize(SQLE_CLIENT_FILE_READ_MAX);
    if (bufferSize) *bufferSize = SQLE_CLIENT_FILE_READ_MAX;
    if (buffer) *buffer = f->buffer.data();
    std::lock_guard<std::mutex> g(g_mutex);
    *handle = g_next++;
    // Handle 0 stands for no file, so the counter skips it when it wraps.
    if (g_next == 0) g_next = 1;
    g_files[*handle] = std::move(f);
    return 0;
}

// The data lands in the buffer handed out at open, and each read overwrites the last one's. A
// failed read leaves the file in g_files, so the handle still has to be closed.
extern "C" KVT_EXPORT int sqle_kvtra_as_read_file(uint32_t handle, uint32_t size, uint32_t* count, sqlca* ca) {
    if (count) *count = 0;
    OpenFile* f = fileOf(handle);
    if (!f || !count) {
        setCa(ca, kSqlReadFailed, nullptr);
        return SQLO_REMOTE_FAILED;
    }
    // A larger request is cut to the buffer's size, so the caller must go by the returned count,
    // not by the size it asked for.
    const uint32_t want = size < SQLE_CLIENT_FILE_READ_MAX ? size : SQLE_CLIENT_FILE_READ_MAX;
    std::vector<uint8_t> body, reply;
    put32(body, f->clientHandle);
    put32(body, want);
    if (int rc = exchange(f->application, KVT_CHANNEL_CLIENT_FILE_READ, body, reply); rc != 0) {
        setCa(ca, kSqlCommError, "sqle_kvtra_as_read_file");
        return rc;
    }
    if (reply.size() < 8) {
        setCa(ca, kSqlReadFailed, nullptr);
        return SQLO_REMOTE_FAILED;
    }
    const int32_t result = int32_t(get32(reply.data()));
    const uint32_t n = get32(reply.data() + 4);
    if (result == SQLE_CLIENT_FILE_EOF && n == 0 && reply.size() == 8) return SQLE_CLIENT_FILE_EOF;
    // More than asked, or bytes the answer does not hold: a broken answer.
    if (result != 0 || n > want || reply.size() != 8 + size_t(n)) {
        setCa(ca, kSqlReadFailed, nullptr);
        return SQLO_REMOTE_FAILED;
    }
    // The copy fits both buffers: n is at most want, which is at most the buffer's size, and the
    // answer holds exactly 8 + n bytes. With want 100 and n 40 it must be 48 bytes long.
    std::memcpy(f->buffer.data(), reply.data() + 8, n);
    *count = n;
    // A good answer without data also counts as the end of the file, so a caller that loops until
    // then stops.
    return n == 0 ? SQLE_CLIENT_FILE_EOF : 0;
}

// The entry leaves the map before the client is asked, so the handle is gone even if the exchange
// fails. An unknown or already closed handle returns 0 and sends nothing.
extern "C" KVT_EXPORT int sqle_kvtra_as_close_file(uint32_t handle, sqlca* ca) {
    std::unique_ptr<OpenFile> f;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        auto it = g_files.find(handle);
        if (it == g_files.end()) return 0;
        f = std::move(it->second);
        g_files.erase(it);
    }
    std::vector<uint8_t> body, reply;
    put32(body, f->clientHandle);
    int rc = exchange(f->application, KVT_CHANNEL_CLIENT_FILE_CLOSE, body, reply);
    if (rc == 0 && (reply.size() != 4 || get32(reply.data()) != 0)) rc = SQLO_REMOTE_FAILED;
    if (rc != 0) setCa(ca, kSqlReadFailed, nullptr);
    return rc;
}
