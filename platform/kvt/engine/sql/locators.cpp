// LOB locators (sqlr.h): per relational block, a table of values by handle;
// and the bytes of a LOB value however it is given (sqllobs.h).
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kvtexport.h"
#include "sqloenv.h"
#include "sqldlob.h"
#include "sqllobs.h"
#include "sqlr.h"

namespace {

// Keeps LOB values in process memory under integer handles, one table per relational block, so
// that a value can be named, read, extended and dropped by number. Create and append first copy
// the incoming bytes out, through the piece reader when the value is a piece list, and only then
// take the mutex to change the shared map. Reading hands back a pointer into the held bytes, not a
// copy. lobValueBytes also takes a value that is itself a single handle piece and resolves it
// through the same tables.
struct Locator {
    uint16_t type = 0;
    std::string bytes;
};

// next grows with each create and does not fall on a free, so the number of locators made can be
// worked out from it.
struct Locators {
    uint32_t next = 1;
    std::map<uint32_t, Locator> held;
};

// Guards the tables of all blocks. It is not recursive: code holding it must not call an sqlrh_
// function, which would lock it again.
std::mutex g_mutex;
std::map<const void*, Locators> g_blocks;

// KVT_MAX_LOCATORS (at least 1), read at the first locator of the process.
size_t limit() {
    static const size_t value = [] {
        char text[32] = {};
        if (sqloGetEnvUnCached(SQLO_ENV_MAX_LOCATORS, text, sizeof text) == 0 && text[0]) {
            // Text that starts with no number, such as "abc", gives 0 here and so falls through to
            // the default.
            const long n = std::strtol(text, nullptr, 10);
            if (n >= 1) return size_t(n);
        }
        return size_t(32768);
    }();
    return value;
}

// The bytes of a value whose data is a piece list, read whole.
int pieceBytes(const sqlz_value* value, std::string& out) {
    const auto* cso = static_cast<const sqllf_cso*>(value->data);
    const uint64_t total = sqllfTotalLength(cso);
    out.resize(size_t(total));
    void* position = nullptr;
    uint32_t length = uint32_t(total);
    // An empty value skips the read. position then stays null, which sqlriFreeMatPos accepts.
    const int rc = total ? sqlrimso(nullptr, cso, out.data(), &length, 0, 2, value->type, &position, 0) : 0;
    (void)sqlriFreeMatPos(nullptr, &position);
    // sqlrimso returns 0 even when the pieces end early and reports what it copied in length, so a
    // short read shows only here. A total beyond 32 bits fails here too, as length cannot equal
    // it.
    if (rc == 0 && length != total) return SQLO_CALL_FAILED;
    return rc;
}

// The bytes of a value: its piece list's or its own.
int valueBytes(const sqlz_value* value, std::string& out) {
    // A null value leaves the string empty with a result of 0, so callers cannot tell null from
    // empty by the bytes.
    out.clear();
    if (value->flags & SQLZ_VALUE_NULL) return 0;
    if ((value->flags & SQLZ_VALUE_PIECE_LIST) && value->data) return pieceBytes(value, out);
    if (value->length > 0) out.assign(static_cast<const char*>(value->data), size_t(value->length));
    return 0;
}

}  // namespace

namespace kvt::sql {

int lobValueBytes(void* relational, const sqlz_value& v, std::string& out) {
    out.clear();
    if (v.flags & SQLZ_VALUE_NULL) return 0;
    const auto* cso = static_cast<const sqllf_cso*>(v.data);
    // pieceBytes cannot read this kind, since its bytes are in the locator table. The piece's
    // extra area holds only the handle number.
    if ((v.flags & SQLZ_VALUE_PIECE_LIST) && cso && cso->count == 1 &&
        sqllfFirstPiece(cso)->kind == SQLLF_CSO_HANDLE) {
        uint32_t handle = 0;
        std::memcpy(&handle, sqllfPieceExtra(sqllfFirstPiece(cso)), sizeof handle);
        sqlz_value held{};
        uint32_t length = 0;
        if (int rc = sqlrh_return_value(relational, handle, &held, &length, nullptr, 0)) return rc;
        // Uses the separate length, because the one inside held stops at 32767.
        out.assign(static_cast<const char*>(held.data), length);
        return 0;
    }
    return valueBytes(&v, out);
}

}  // namespace kvt::sql

extern "C" KVT_EXPORT int sqlrh_create_handle(void* relational, const sqlz_value* value, uint32_t* handle,
                                             uint32_t kind) {
    // A kind of 0 keeps the value's own type. The value's bytes are copied, so the locator does
    // not depend on the caller's buffer afterwards.
    if (!value || !handle) return SQLO_CALL_FAILED;
    Locator loc;
    loc.type = uint16_t(kind ? kind : value->type);
    if (int rc = valueBytes(value, loc.bytes)) return rc;
    std::lock_guard<std::mutex> g(g_mutex);
    Locators& l = g_blocks[relational];
    // The limit is per block and counts locators held now, so freeing one makes room again.
    if (l.held.size() >= limit()) return SQLR_LOCATOR_LIMIT;
    *handle = l.next++;
    l.held.emplace(*handle, std::move(loc));
    return 0;
}

// The data pointer given out points into the held string and lasts until the handle is appended to
// or freed. A value of 40000 bytes shows 32767 in value and 40000 in length.
extern "C" KVT_EXPORT int sqlrh_return_value(void* relational, uint32_t handle, sqlz_value* value, uint32_t* length,
                                            void*, uint32_t) {
    std::lock_guard<std::mutex> g(g_mutex);
    auto b = g_blocks.find(relational);
    if (b == g_blocks.end()) return SQLR_LOCATOR_NOT_VALID;
    auto it = b->second.held.find(handle);
    if (it == b->second.held.end()) return SQLR_LOCATOR_NOT_VALID;
    if (value) *value = {it->second.type, int16_t(std::min<size_t>(it->second.bytes.size(), 32767)), 0, 0, it->second.bytes.data()};
    if (length) *length = uint32_t(it->second.bytes.size());
    return 0;
}

extern "C" KVT_EXPORT int sqlrh_free_handle(void* relational, uint32_t handle, uint32_t, void*, uint32_t) {
    std::lock_guard<std::mutex> g(g_mutex);
    auto b = g_blocks.find(relational);
    // A second free of the same handle erases nothing and is reported as not valid.
    if (b == g_blocks.end() || b->second.held.erase(handle) == 0) return SQLR_LOCATOR_NOT_VALID;
    return 0;
}

// The locator keeps its type. Growing the string may move its bytes, which ends pointers given out
// earlier by sqlrh_return_value. A null value adds nothing, but the handle must still exist.
extern "C" KVT_EXPORT int sqlrh_append_handle(void* relational, uint32_t handle, const sqlz_value* value) {
    if (!value) return SQLO_CALL_FAILED;
    std::string more;
    if (int rc = valueBytes(value, more)) return rc;
    std::lock_guard<std::mutex> g(g_mutex);
    auto b = g_blocks.find(relational);
    if (b == g_blocks.end()) return SQLR_LOCATOR_NOT_VALID;
    auto it = b->second.held.find(handle);
    if (it == b->second.held.end()) return SQLR_LOCATOR_NOT_VALID;
    it->second.bytes += more;
    return 0;
}

extern "C" KVT_EXPORT uint32_t kvtLocatorsHeld(const void* relational) {
    std::lock_guard<std::mutex> g(g_mutex);
    // find, unlike operator[], does not add an entry for a block that has none.
    auto b = g_blocks.find(relational);
    return b == g_blocks.end() ? 0 : uint32_t(b->second.held.size());
}

// Counts freed locators too: after three creates and one free this gives 3, and kvtLocatorsHeld
// gives 2.
extern "C" KVT_EXPORT uint32_t kvtLocatorsMade(const void* relational) {
    std::lock_guard<std::mutex> g(g_mutex);
    auto b = g_blocks.find(relational);
    // Handles are given in order from 1 and never reused.
    return b == g_blocks.end() ? 0 : b->second.next - 1;
}
