// The log reads of applications: a request block (sqlpReadLogTriplet) or a
// requester's descriptor areas (sqlpReadLogDRDA), both through one common
// step over the engine's asynchronous log read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "sqlda.h"
#include "sqleagent.h"
#include "sqlparch.h"

namespace {

constexpr uint32_t kExtended = 101, kExtendedBase = 100;
constexpr uint32_t kOptionExtended = 0x1000000, kOptionFirst = 0x2000000;
constexpr size_t kLsn = 6;
// Four LSNs of 6 bytes and two 4-byte counts: 32 bytes.
constexpr size_t kReplySize = 4 * kLsn + 8;

SQLP_LSN lsnMinusOne(const SQLP_LSN& lsn) {
    // The six bytes are read as one number, highest byte first, so the borrow crosses bytes: 00 00
    // 00 00 01 00 becomes 00 00 00 00 00 FF. Zero stays zero instead of wrapping round.
    uint64_t v = 0;
    for (uint8_t b : lsn.bytes) v = v << 8 | b;
    if (v) --v;
    SQLP_LSN out{};
    for (int i = 5; i >= 0; --i, v >>= 8) out.bytes[i] = uint8_t(v & 0xFF);
    return out;
}

// The reply record: first, second, third minus 1, third LSN, two counts.
void reply(const SQLP_RLOG_INFO& info, uint8_t* out) {
    // The fields lie at offsets 0, 6, 12, 18, 24 and 28 without padding, and the counts are in the
    // machine's byte order. The caller must have checked that out has kReplySize bytes.
    const SQLP_LSN before = lsnMinusOne(info.nextReadLsn);
    std::memcpy(out, info.initialLsn.bytes, kLsn);
    std::memcpy(out + kLsn, info.firstReadLsn.bytes, kLsn);
    std::memcpy(out + 2 * kLsn, before.bytes, kLsn);
    std::memcpy(out + 3 * kLsn, info.nextReadLsn.bytes, kLsn);
    std::memcpy(out + 4 * kLsn, &info.recordCount, 4);
    std::memcpy(out + 4 * kLsn + 4, &info.byteCount, 4);
}

// -2650's tokens become the number after their last separator, in decimal,
// closed by one separator.
void rewrite2650(sqlca* ca) {
    if (ca->sqlcode != SQLP_RLOG_SQL_ERROR) return;
    const int used = std::min<int>(std::max<int>(ca->sqlerrml, 0), int(sizeof ca->sqlerrmc));
    int last = -1;
    // A separator in the last position has nothing after it and is passed over. For "A", FF, "12",
    // FF the first one is taken; strtol then stops at the closing FF and gives 12.
    for (int i = 0; i < used; ++i)
        if (uint8_t(ca->sqlerrmc[i]) == 0xFF && i + 1 < used) last = i;
    long number = 0;
    if (last >= 0) {
        // One byte more than is ever copied, so strtol finds a terminating zero.
        char digits[16] = {};
        const int n = std::min(used - last - 1, int(sizeof digits) - 1);
        std::memcpy(digits, ca->sqlerrmc + last + 1, size_t(n));
        number = std::strtol(digits, nullptr, 10);
    }
    // Cleared first so that a short number is padded with zeros up to the separator at index 4: 12
    // becomes "12", two zero bytes and FF, with length 5.
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%ld", number);
    std::memcpy(ca->sqlerrmc, text, size_t(std::clamp(n, 0, 4)));
    ca->sqlerrmc[4] = char(0xFF);
    ca->sqlerrml = 5;
}

const SQLP_LSN* lsnOf(const void* data, uint32_t length, SQLP_LSN* out) {
    // Missing or short data gives null, which is handed on to the log read in place of an LSN.
    if (!data || length < kLsn) return nullptr;
    std::memcpy(out->bytes, data, kLsn);
    return out;
}

}  // namespace

int32_t sqlpReadLogCommon(sqle_agent_privatecb* agent, uint32_t action, const SQLP_LSN* start, const SQLP_LSN* end,
                          void* buffer, uint32_t size, SQLP_RLOG_INFO* info, uint32_t options, sqlca* ca) {
    // Action 101 becomes 1 with both options, 102 becomes 2 with the extended option alone.
    // Actions up to and including 100 pass unchanged.
    if (action > kExtendedBase) {
        options |= kOptionExtended;
        if (action == kExtended) options |= kOptionFirst;
        action -= kExtendedBase;
    }
    return sqlp_AsyncLogReadAPI(agent, action, start, end, buffer, size, info, options, ca);
}

extern "C" KVT_EXPORT uint32_t sqlpReadLogTriplet(sqle_kvtra* request) {
    // Triplet 0 must hold a whole sqlca, the place where the outcome is reported. Without it
    // nothing is read; the return value is 0 in either case.
    if (!request || request->count == 0 || !request->triplet[0].data || request->triplet[0].length < sizeof(sqlca))
        return 0;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    // Gives null for a triplet beyond the count, so trailing parameters may be left out; a missing
    // action or size counts as 0.
    auto at = [&](uint32_t k) -> const sqle_kvtra_triplet* { return k < request->count ? &request->triplet[k] : nullptr; };
    uint32_t action = 0;
    if (const auto* t = at(3); t && t->data && t->length >= 4) std::memcpy(&action, t->data, 4);
    SQLP_LSN start{}, end{};
    const auto* s = at(4);
    const auto* e = at(5);
    const SQLP_LSN* from = s ? lsnOf(s->data, s->length, &start) : nullptr;
    const SQLP_LSN* to = e ? lsnOf(e->data, e->length, &end) : nullptr;
    const auto* b = at(6);
    uint32_t size = 0;
    if (const auto* t = at(7); t && t->data && t->length >= 4) std::memcpy(&size, t->data, 4);
    // The buffer is as large as its triplet says, whatever the size claims.
    void* buffer = b && b->data ? b->data : nullptr;
    // A size of 8192 with a triplet of 4096 bytes becomes 4096. Without a buffer the size is 0,
    // and the first test keeps a null b from being read.
    if (!buffer || size > b->length) size = buffer ? b->length : 0;
    SQLP_RLOG_INFO info{};
    (void)sqlpReadLogCommon(kvtAgentOfThread(), action + kExtendedBase, from, to, buffer, size, &info, 0, ca);
    // The reply is written whole or not at all, and whatever the read returned; fields the read
    // did not set are zero.
    if (const auto* out = at(8); out && out->data && out->length >= kReplySize)
        reply(info, static_cast<uint8_t*>(out->data));
    rewrite2650(ca);
    return 0;
}

extern "C" KVT_EXPORT int32_t sqlpReadLogDRDA(sqlda* in, sqlda* out, sqle_agent_privatecb* agent, sqlca* ca) {
    // The inputs used run up to index 5, hence at least six entries, and sqld may not exceed the
    // sqln entries allocated.
    if (!in || !ca || in->sqld < 6 || in->sqld > in->sqln) return SQLP_LOG_RECORD_NOT_VALID;
    if (!agent) agent = kvtAgentOfThread();
    auto var = [](sqlda* da, int i) -> sqlvar* { return da && i < da->sqld ? &da->sqlvar[i].var : nullptr; };
    // An input counts as absent when its entry or data is missing, its indicator is not 0, or it
    // is shorter than needed. Numbers then stay 0, and an LSN is passed on as null.
    auto given = [&](int i, uint32_t size) -> void* {
        sqlvar* v = var(in, i);
        return v && v->sqldata && (!v->sqlind || *v->sqlind == 0) && v->sqllen >= size ? v->sqldata : nullptr;
    };
    uint32_t action = 0, size = 0, flag = 0;
    if (const void* d = given(0, 4)) std::memcpy(&action, d, 4);
    if (const void* d = given(4, 4)) std::memcpy(&size, d, 4);
    if (const void* d = given(5, 4)) std::memcpy(&flag, d, 4);
    SQLP_LSN start{}, end{};
    const SQLP_LSN* from = lsnOf(given(1, kLsn), kLsn, &start);
    const SQLP_LSN* to = lsnOf(given(2, kLsn), kLsn, &end);
    sqlvar* buffer = var(out, 3);
    sqlvar* information = var(out, 6);
    void* room = buffer && buffer->sqldata ? buffer->sqldata : nullptr;
    // The requested size comes from input 4, but the room from output 3, so the smaller one
    // counts.
    if (room && size > buffer->sqllen) size = buffer->sqllen;
    SQLP_RLOG_INFO info{};
    // The action is passed without the offset of 100 that the triplet call adds, so the requester
    // chooses an extended read by its own number. A flag of 1 sets the first-read option for any
    // action.
    const int32_t rc = sqlpReadLogCommon(agent, action, from, to, room, room ? size : 0, &info,
                                         flag == 1 ? kOptionFirst : 0, ca);
    // Copied whole, also after a failed read; an area too small for the structure is left
    // untouched.
    if (information && information->sqldata && information->sqllen >= sizeof info)
        std::memcpy(information->sqldata, &info, sizeof info);
    return rc;
}
