// The relational services a quiesce calls: the contents lock of a table
// space (request 44 on the agent's UC interface) and a table's full name
// for its messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlr.h"

namespace {

constexpr uint32_t kKindLockMode = 0x40000007;

// Gives the first entry of the kind that carries data, or null. The scan stops at the array's end
// even if entryCount is larger, and an entry with a null data pointer counts as absent, so callers
// need no second test before they read data.
const SQLR_UC_NAMED_REQUEST::SQLR_UC_ENTRY* entryOf(const SQLR_UC_NAMED_REQUEST& r, uint32_t kind) {
    for (uint32_t i = 0; i < r.entryCount && i < SQLR_UC_ENTRIES; ++i)
        if (r.entries[i].kind == kind && r.entries[i].data) return &r.entries[i];
    return nullptr;
}

bool quiesceMode(uint32_t mode) { return mode == SQLP_MODE_S || mode == SQLP_MODE_U || mode == SQLP_MODE_X; }

// The token is cut to 70 bytes; an empty one is passed as a token count of 0.
void setCode(sqlca* ca, int32_t code, const std::string& token) {
    const uint16_t length = uint16_t(std::min<size_t>(token.size(), 70));
    const char* text = token.c_str();
    sqlegsca(code, token.empty() ? 0 : 1, &length, &text, ca);
}

}  // namespace

extern "C" KVT_EXPORT int sqlrr_lock_ts_contents(struct SQLE_UC_INTERFACE* uc) {
    if (!uc || !uc->ca || !uc->relational) return SQLB_REQUEST_NOT_VALID;
    auto* agent = static_cast<sqle_agent_privatecb*>(uc->relational);
    SQLR_UC_NAMED_REQUEST r;
    std::memcpy(&r, uc->request, sizeof r);
    const auto* id = entryOf(r, SQLE_KVTRA_U16_IN);
    const auto* mode = entryOf(r, kKindLockMode);
    // The lengths are tested here because the copies below read a fixed 2 and 4 bytes.
    if (!id || id->length < 2 || !mode || mode->length < 4) return SQLB_REQUEST_NOT_VALID;
    uint16_t pool = 0;
    uint32_t lockMode = 0;
    std::memcpy(&pool, id->data, sizeof pool);
    std::memcpy(&lockMode, mode->data, sizeof lockMode);
    if (!quiesceMode(lockMode)) return SQLP_LOCK_NOT_VALID;
    std::string name;
    // The name is optional, and it ends at its length or at an earlier zero byte, so it needs no
    // terminator.
    if (const auto* n = entryOf(r, SQLE_KVTRA_TEXT_IN))
        name.assign(static_cast<const char*>(n->data), strnlen(static_cast<const char*>(n->data), n->length));
    sqlr_tid* tables = nullptr;
    int32_t count = 0;
    // A negative sqlcode already tells the caller of the failure, so the call itself then answers
    // 0; otherwise rc is passed on.
    if (int rc = sqlrl_get_ts_contents(agent, name.data(), int32_t(name.size()), pool, &tables, &count, uc->ca))
        return uc->ca->sqlcode < 0 ? 0 : rc;
    int outcome = 0;
    // The first request that fails ends the loop; locks granted before it are not released here.
    for (int32_t i = 0; i < count && outcome == 0; ++i) {
        SQLP_LOCK_REQUEST lock{};
        lock.poolId = tables[i].poolId;
        lock.objectId = tables[i].tableId;
        lock.kind = uint8_t(SQLP_KIND_TABLE);
        lock.mode = lockMode;
        lock.duration = SQLP_DURATION_HELD;
        lock.attributes = SQLP_ATTR_HOLD;
        lock.timeout = SQLP_WAIT_LOCKTIMEOUT;
        lock.mark = SQLP_REQUEST_MARK;
        outcome = sqlplrq(agent, &lock);
    }
    sqlrl_free_ts_contents(tables);
    // Both outcomes become -911, with reason 68 for a timeout and 2 for a deadlock.
    if (outcome == SQLP_LOCK_TIMEOUT || outcome == SQLP_DEADLOCK) {
        setCode(uc->ca, -911, outcome == SQLP_LOCK_TIMEOUT ? "68" : "2");
        return 0;
    }
    if (outcome) setCode(uc->ca, -901, "sqlrr_lock_ts_contents " + std::to_string(outcome));
    return 0;
}

extern "C" KVT_EXPORT int sqlrl_get_full_name(const char* schema, uint16_t schemaLength, const char* table,
                                              uint16_t tableLength, char* buffer, uint32_t size, uint16_t* length) {
    if (!buffer || size == 0) return SQLB_REQUEST_NOT_VALID;
    std::string s = schema ? std::string(schema, strnlen(schema, schemaLength)) : std::string();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const std::string t = table ? std::string(table, strnlen(table, tableLength)) : std::string();
    const std::string full = s + "." + t;
    // One byte is kept for the terminator, and size 0 was refused above, so size - 1 cannot wrap.
    // With schema "AB  ", table "T1" and size 5, "AB.T1" is stored as "AB.T" and length is 4.
    const size_t n = std::min<size_t>(full.size(), size - 1);
    std::memcpy(buffer, full.data(), n);
    buffer[n] = 0;
    if (length) *length = uint16_t(n);
    return 0;
}
