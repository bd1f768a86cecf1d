// The load agent's checks of the request against the table: the options
// (SAVECOUNT, TOTALFREESPACE, DATALINK columns, ANYORDER), the indexing
// mode, the direct-I/O flags of the objects, the partition-verification
// frequency, and the agent's own message tokens.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sqloenv.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqluvld.C";

// The length of the longest prefix of `text` within `room` bytes that ends
// on a UTF-8 character boundary.
size_t cutOnBoundary(const char* text, size_t length, size_t room) {
    if (length <= room) return length;
    // Here `room` is less than `length`, so `text[n]` is a real byte: the first one left out.
    // While it is a continuation byte (10xxxxxx), a cut there would split a character, so `n`
    // steps back to the lead byte. With "abc", then C3 A9 and more text, and a room of 4,
    // `text[4]` is A9, so `n` becomes 3 and only "abc" is kept.
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

// Joins the tokens into one string and passes it on as a single token with an explicit length,
// since `joined` has no terminating zero. The tokens "ANYORDER" and "SAVECOUNT" give 8 + 1 + 9 + 1
// = 19 bytes.
extern "C" void sqlulAgentMsg(sqlucacb* c, int32_t sqlcode, int32_t count, const char* const* tokens,
                              const char* probe, struct sqlca* ca) {
    // Each token is followed by 0xFF, counted in the length; the whole is
    // cut at 70 bytes on a character boundary.
    char joined[sizeof(((struct sqlca*)nullptr)->sqlerrmc)];
    size_t used = 0;
    for (int32_t i = 0; i < count && used < sizeof joined; ++i) {
        // A null token counts as empty but still gets its separator, so the tokens after it keep
        // their positions.
        const char* t = tokens[i] ? tokens[i] : "";
        const size_t n = cutOnBoundary(t, std::strlen(t), sizeof joined - used);
        std::memcpy(joined + used, t, n);
        used += n;
        // A token that was cut, or that fills the buffer exactly, ends the list: it gets no
        // separator and the tokens after it are dropped. This also keeps the separator's store
        // below inside the buffer.
        if (n < std::strlen(t) || used >= sizeof joined) break;
        joined[used++] = SQLCA_TOKEN_SEPARATOR;
    }
    const char* one = joined;
    const uint16_t length = uint16_t(used);
    (void)sqlulumw(c, sqlcode, used ? 1 : 0, used ? &length : nullptr, used ? &one : nullptr, probe, ca, 1);
}

extern "C" int32_t sqlulGetVerifyFreq(void) {
    const char* text = nullptr;
    // A failed read and an unset variable both give the default, without a log entry.
    if (sqloGetEnvInternal(SQLU_ENV_VERIFY_FREQUENCY, &text) != 0 || text == nullptr) return SQLU_VERIFY_FREQUENCY_DEFAULT;
    // Read as a long, with overflow detected: a value beyond 32 bits does not parse.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // `end != text` rejects text with no number at its start. `errno` catches overflow of a long,
    // and the INT32_MAX bound catches a value such as 3000000000 where a long has 64 bits, so the
    // cast at the return cannot change the value. Zero is accepted.
    const bool parsed = end != text && errno == 0 && value >= 0 && value <= INT32_MAX;
    if (!parsed) {
        char line[200];
        std::snprintf(line, sizeof line, "Bad argument to KVT_LOAD_VERIFY_PARTITION_FREQUENCY (%.100s). Using default value.",
                      text);
        (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, 1, line, nullptr, 0, SQLT_LEVEL_WARNING);
        return SQLU_VERIFY_FREQUENCY_DEFAULT;
    }
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, 2, "KVT_LOAD_VERIFY_PARTITION_FREQUENCY set.", nullptr, 0,
                          SQLT_LEVEL_INFO);
    return int32_t(value);
}

// Settles `indexMode` in place, so later readers of the options see the adjusted mode. Only mode 3
// can fail the load here; modes 0 and 2 fall back to 1.
extern "C" int sqlulCheckIndexing(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    SQLD_TCB* tcb = c->tableTCB;
    if (tcb == nullptr || tcb->indexCount == 0) return 0;
    SQLU_LOAD_OPTIONS* o = c->pOptions;
    const char mode = acb->loadMode;
    const bool indexObjectUsable = (tcb->objectFlags & 0x40) == 0;  // the index object's file is there
    switch (o->indexMode) {
    case 0:
        // The change from 0 to 1 is made without a message, unlike the one from mode 2 below.
        if (mode == ' ' || mode == 'R' || mode == 'T' || !indexObjectUsable) o->indexMode = 1;
        break;
    case 2:
        if (mode == 'R' || mode == ' ') {
            o->indexMode = 1;
            (void)sqluReportErrToDiag("Load restart or Replace. Must rebuild inx", 0, 0, __LINE__, kModule);
            const char* t[2] = {mode == 'R' ? "REPLACE" : "RESTART", "REBUILD"};
            (void)sqlulumw(c, SQLU_WARN_REBUILD, 2, nullptr, t, "SQLUVLD", c->pSqlca, 1);
        } else if (!indexObjectUsable) {
            o->indexMode = 1;
            (void)sqluReportErrToDiag("Bad inx. Must rebuild", 0, 0, __LINE__, kModule);
            (void)sqlulumw(c, SQLU_WARN_BAD_INDEX, 0, nullptr, nullptr, "SQLUVLD", c->pSqlca, 1);
        }
        break;
    // Mode 3 needs every index to be valid. The first one flagged invalid ends the check, and if
    // `indexDefs` is null the first index already counts as unusable.
    case 3:
        for (uint32_t i = 0; i < tcb->indexCount; ++i) {
            if (tcb->indexDefs && (tcb->indexDefs[i].flags & SQLU_IDEF_INVALID) == 0) continue;
            const int32_t code = acb->tableHasDatalinks ? SQLU_SQLCODE_INDEX_DATALINK : SQLU_SQLCODE_INDEX_UNUSABLE;
            (void)sqlulumw(c, code, 0, nullptr, nullptr, "SQLUVTLD", c->pSqlca, 1);
            return SQLU_LOADRC_FAILED_EARLY;
        }
        break;
    default:
        break;
    }
    return 0;
}

extern "C" int sqlulCheckOptions(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    SQLU_LOAD_OPTIONS* o = c->pOptions;
    sqluFileTModOptions* mods = acb->modifierBlock;
    // This cannot set off the ANYORDER and SAVECOUNT conflict further down, because a positive
    // `saveCount` is zeroed for the same tables before that test.
    if (c->mdcTable && mods) mods->anyOrder = 1;
    if (o->saveCount > 0 && (c->mdcTable || o->fileType == SQLU_FILETYPE_CLI)) {
        const char* t = c->mdcTable ? "1" : "2";
        (void)sqlulumw(c, SQLU_WARN_SAVECOUNT, 1, nullptr, &t, "SQLUVLD", nullptr, 1);
        // The warning may replace zero or another warning, but a negative sqlcode already recorded
        // is kept.
        if (c->pSqlca->sqlcode >= 0) {
            c->pSqlca->sqlcode = SQLU_WARN_WARNINGS;
            sqluCopyProbe(c->pSqlca->sqlerrp, "SQLUVLD");
        }
        o->saveCount = 0;
        SQLU_LOAD_LIST_ELEM* e = acb->pListElt;
        if (e) ++e->word3;
        // The warning just counted may itself reach the limit: with a limit of 3 and two earlier
        // warnings, `word3` becomes 3 and the load stops. A limit of zero or below is not applied.
        if (e && o->warningLimit > 0 && e->word3 >= uint32_t(o->warningLimit)) {
            (void)sqluReportErrToDiag("Too many LOAD warnings", int32_t(e->word3), 0, __LINE__, kModule);
            char limit[16];
            std::snprintf(limit, sizeof limit, "%d", o->warningLimit);
            const char* l = limit;
            (void)sqlulumw(c, SQLU_SQLCODE_TOO_MANY_WARNINGS, 1, nullptr, &l, "SQLUVLD", c->pSqlca, 1);
            return SQLU_SQLCODE_TOO_MANY_WARNINGS;
        }
    }
    if (c->mdcTable && mods && mods->totalFreeSpace) {
        (void)sqlulumw(c, SQLU_WARN_TOTALFREESPACE, 0, nullptr, nullptr, "SQLUVLD", nullptr, 1);
        if (c->pSqlca->sqlcode >= 0) c->pSqlca->sqlcode = SQLU_WARN_WARNINGS;
    }
    if (const int rc = sqlulCheckIndexing(c)) return rc;
    const char* first = nullptr;
    const char* second = nullptr;
    // With DATALINK columns, modes A, R and T conflict by themselves, and any other mode only when
    // a copy is asked for. A null `first` means no conflict. The ANYORDER test is reached only for
    // tables without such columns.
    if (acb->tableHasDatalinks) {
        switch (acb->loadMode) {
        case 'A': first = "ANALYZE"; break;
        case 'R': first = "REPLACE"; break;
        case 'T': first = "TERMINATE"; break;
        default: first = o->copy ? "COPY" : nullptr; break;
        }
        second = first ? "DATALINK COLUMNS" : nullptr;
    } else if (mods && mods->anyOrder && o->saveCount > 0) {
        first = "ANYORDER";
        second = "SAVECOUNT";
    }
    if (first == nullptr) return 0;
    const char* t[2] = {first, second};
    sqlulAgentMsg(c, SQLU_SQLCODE_EXCLUSIVE_OPTIONS, 2, t, "SQLUVTLD", c->pSqlca);
    return SQLU_LOADRC_FAILED_EARLY;
}

extern "C" void sqlulSetObjIOFlags(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    // Entries not set below must read 0, whatever an earlier call left in them.
    std::memset(acb->dioFlags, 0, sizeof acb->dioFlags);
    SQLD_TCB* tcb = c->tableTCB;
    sqle_dbcb* db = c->pDbCB;
    if (tcb && db && (db->configuration & SQLE_DB_CFG_DIRECT_IO) != 0 && db->globals) {
        // An object's flag: its table space does direct I/O and it is of the DMS kind.
        auto direct = [&](SQLB_OBJECT_DESC* d) -> uint8_t {
            // An object id of 0 gives 0 before its pool is queried. A failed query gives 0 as
            // well, so an error here never turns direct I/O on.
            if (d == nullptr || d->objectId == 0) return 0;
            SQLB_POOL_INFO info{};
            if (sqlbQryPool(db->globals, d->poolId, &info) != 0 || info.kind != SQLB_POOL_DMS) return 0;
            int on = 0;
            return kvtStorageUsesDirectIO(db->globals, d, &on) == 0 && on ? 1 : 0;
        };
        if (tcb->indexCount) acb->dioFlags[1] = direct(&tcb->indexDesc);
        // When `isResumeAfterDelete` is set, only the index entry above can become 1; the data,
        // long and LOB entries stay 0.
        if (!acb->isResumeAfterDelete) {
            acb->dioFlags[0] = direct(&tcb->dataObject);
            if (acb->tableHasLongFields) acb->dioFlags[3] = direct(&tcb->longDesc);
            if (acb->tableHasLobs) {
                acb->dioFlags[4] = direct(&tcb->lobDesc);
                acb->dioFlags[5] = direct(&tcb->lobAllocDesc);
            }
        }
    }
    if (SQLT_WANTS_DATA(SQLU_COMPONENT))
        (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_LOAD_AGENT, 3, "direct I/O flags", acb->dioFlags,
                              sizeof acb->dioFlags, SQLT_LEVEL_INFO);
}
