// Internal SQL through the UC interface (sqlr.h): the agent's session of
// the bridge runs the request's statement; the describe output, the row
// callback and the rollback mark as the engine's utilities read them.
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kvtcatalog.h"
#include "kvtexport.h"
#include "kvtvaluetypes.h"
#include "sqleagent.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqlz.h"
#include "sqldlob.h"
#include "sqllobs.h"
#include "sqlt.h"
#include "statement.h"

namespace kvt::sql {

namespace {

constexpr uint32_t kComponent = 0x14, kFunction = 61;

// The request area's fields: the statement's length at 0, its text's
// address at 8, the callbacks' at 16 (unaligned in the block: copied).
template <typename T>
T field(const SQLE_UC_INTERFACE* uc, size_t at) {
    T v;
    std::memcpy(&v, uc->request + at, sizeof v);
    return v;
}
template <typename T>
void setField(SQLE_UC_INTERFACE* uc, size_t at, T v) {
    std::memcpy(uc->request + at, &v, sizeof v);
}

sqle_agent_privatecb* agentOf(SQLE_UC_INTERFACE* uc) {
    // The block is a member embedded in the agent's control block, so stepping back by its offset
    // gives the agent. A free-standing copy of the block must not be passed here.
    return reinterpret_cast<sqle_agent_privatecb*>(reinterpret_cast<char*>(uc) - offsetof(sqle_agent_privatecb, uc));
}

// The SQL sessions of the agents, one each, made at the first request.
std::mutex g_sessionsMutex;
// Keyed by the agent's address: kvtSqlAgentEnd has to drop the entry, or a later agent at the same
// address would be given the old session.
std::map<const void*, std::unique_ptr<Session>> g_sessions;

// Returns null with the reason in rc on failure. A session enters the map only after open()
// succeeds, so a failed first request leaves nothing behind and the next one tries again.
Session* sessionOf(sqle_agent_privatecb* agent, int* rc) {
    std::lock_guard<std::mutex> g(g_sessionsMutex);
    auto it = g_sessions.find(agent);
    if (it != g_sessions.end()) return it->second.get();
    if (!agent->database || !agent->database->catalog) {
        *rc = SQLO_CALL_FAILED;
        return nullptr;
    }
    const char* authid = agent->application ? agent->application->authid : "";
    auto s = std::make_unique<Session>(agent->database->catalog, agent, authid);
    if ((*rc = s->open())) return nullptr;
    return (g_sessions[agent] = std::move(s)).get();
}

std::string statementOf(const SQLE_UC_INTERFACE* uc) {
    const auto length = field<uint32_t>(uc, 0);
    const auto* text = field<const char*>(uc, 8);
    // The length comes from the request, so the text needs no terminator; a null address gives an
    // empty statement.
    return text ? std::string(text, length) : std::string();
}

const SQLR_UC_CALLBACKS* callbacksOf(const SQLE_UC_INTERFACE* uc) { return field<const SQLR_UC_CALLBACKS*>(uc, 16); }

// The code page of a described column.
uint16_t codePageOf(uint16_t type) {
    if (type == SQLV_TYPE_GRAPHIC || type == SQLV_TYPE_VARGRAPHIC || type == SQLV_TYPE_LONG_VARGRAPHIC ||
        type == SQLV_TYPE_DBCLOB)
        return kGraphicCodePage;
    if (type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_CLOB)
        return kCharCodePage;
    return 0;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

}  // namespace

// The describe output of a prepared statement (sqlr.h's layout), the
// attribute area inside it (kind 1) with each column's name as string 1.
std::vector<uint8_t> describeOutput(const Statement& s) {
    // The records go into a buffer of their own first, because their total size decides how large
    // the output is. The output then holds, in order, the header, an entry per column, the
    // attribute header, an offset per column and the records.
    const uint32_t n = uint32_t(s.columnCount());
    std::vector<uint8_t> records;
    std::vector<uint32_t> offsets;
    uint32_t names = 0;
    for (uint32_t c = 0; c < n; ++c) {
        const std::string name = s.column(int(c)).name;
        offsets.push_back(uint32_t(records.size()));
        const size_t at = records.size();
        const size_t padded = (name.size() + 1) & ~size_t(1);
        // A record is 4 bytes of flags, 2 of length and the name padded to even, rounded up to a
        // multiple of 4. A name of 5 bytes is padded to 6 and takes 12 in all; an empty one takes
        // 8.
        records.resize(at + ((4 + 2 + padded + 3) & ~size_t(3)), 0);
        const uint32_t flags = name.empty() ? 0 : 0x1;
        std::memcpy(records.data() + at, &flags, 4);
        if (flags) {
            const uint16_t length = uint16_t(name.size());
            std::memcpy(records.data() + at + 4, &length, 2);
            std::memcpy(records.data() + at + 6, name.data(), name.size());
            names += uint32_t(name.size());
        }
    }
    const size_t attributes = SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * n;
    const size_t recordArea = attributes + SQLR_ATTRIBUTE_HEADER + 4 * n;
    std::vector<uint8_t> out(recordArea + records.size(), 0);
    uint8_t* attributeArea = out.data() + attributes;
    // This address, like that of the records below, points into the vector's own storage. Moving
    // the vector keeps both valid, but a copy would still point into the original, and resizing
    // after this point could leave them dangling.
    std::memcpy(out.data() + 8, &attributeArea, sizeof attributeArea);
    put32(out, 16, n);
    put32(out, 20, n);
    for (uint32_t c = 0; c < n; ++c) {
        const KVT_SQL_COLUMN& d = s.column(int(c));
        // A type of fixed width describes its stored width (a REAL 4, a
        // DOUBLE 8), so that the two floating types tell apart.
        const uint32_t length = d.type == SQLV_TYPE_DECIMAL ? uint32_t((d.scale << 8) | (d.length & 0xFF))
                                : d.length                ? uint32_t(d.length)
                                                          : kvtValueTypeBytes(d.type);
        put32(out, SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * c, length);
        put16(out, SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * c + 4, d.type);
        put16(out, SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * c + 6, codePageOf(d.type));
    }
    uint8_t* records0 = out.data() + recordArea;
    std::memcpy(attributeArea + 8, &records0, sizeof records0);
    put32(out, attributes + 4 * 6, 1);
    put32(out, attributes + 4 * 10, uint32_t(records.size()));
    put32(out, attributes + 4 * 11, uint32_t(records.size()));
    // The sum of the names' own lengths, without the flags, length fields and padding that the
    // record sizes above include.
    put32(out, attributes + 4 * 14, names);
    // Offsets count from the start of the record area, not from the start of the output.
    for (uint32_t c = 0; c < n; ++c) put32(out, attributes + SQLR_ATTRIBUTE_HEADER + 4 * c, offsets[c]);
    if (!records.empty()) std::memcpy(out.data() + recordArea, records.data(), records.size());
    return out;
}

namespace {

// The outcome of a call: the sqlca the block points to gets the SQL code;
// a unit the session rolled back on its own sets the block's mark and the
// call answers 0 with the sqlca clear.
int finish(SQLE_UC_INTERFACE* uc, Session& s, int sqlcode, const sqlca& ca) {
    // Tested before the SQL code, which is dropped in this case: the caller learns of the lost
    // unit from the state mark alone. The session outlives the request, so its flag is cleared
    // here, or the next request would report the same rollback again.
    if (s.rolledBack) {
        s.rolledBack = false;
        uc->state |= SQLE_UC_STATE_RDS_ROLLBACK;
        sqlt_logerr_str(kComponent, kFunction, 1, "The unit of work of an internal SQL request was rolled back.", &ca,
                        sizeof ca, 2);
        if (uc->ca) answer(uc->ca, 0);
        return 0;
    }
    if (uc->ca) *uc->ca = ca;
    if (sqlcode < 0) {
        uc->flags |= SQLE_UC_FLAG_ERROR;
        const SQLR_UC_CALLBACKS* cb = callbacksOf(uc);
        if (cb && cb->error) cb->error(cb->context, &ca);
        // A reason code below -65535 is returned as it is; another value, such as 0 when none was
        // set, becomes the general failure. Codes of 0 and above, 100 included, return 0 and are
        // told apart through the sqlca.
        return ca.sqlerrd[0] < -65535 ? ca.sqlerrd[0] : int(SQLO_CALL_FAILED);
    }
    return 0;
}

Statement* cursorOf(SQLR_CURSOR_INFO* cursor) { return cursor ? static_cast<Statement*>(cursor->cursor) : nullptr; }

// A free SQL slot of the agent's application for an opened cursor (none
// when all ten are taken: the cursor works without one).
void takeSlot(sqle_agent_privatecb* agent, SQLR_CURSOR_INFO* cursor) {
    // A cursor that is opened again keeps the slot it has, so it never holds two.
    if (!agent->application || cursor->slot) return;
    for (uint32_t i = 0; i < SQLE_APP_SQL_SLOTS; ++i) {
        // Set afresh for each slot, because a failed exchange overwrites it with the value found.
        // The exchange lets just one of several concurrent claimants win a slot.
        uint32_t free = 0;
        if (__atomic_compare_exchange_n(&agent->application->sqlSlots[i].inUse, &free, 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            // Slots are numbered from 1 in the cursor, which leaves 0 to mean none.
            cursor->slot = i + 1;
            return;
        }
    }
}

void releaseSlot(sqle_agent_privatecb* agent, SQLR_CURSOR_INFO* cursor) {
    if (agent->application && cursor->slot >= 1 && cursor->slot <= SQLE_APP_SQL_SLOTS)
        __atomic_store_n(&agent->application->sqlSlots[cursor->slot - 1].inUse, 0u, __ATOMIC_RELEASE);
    cursor->slot = 0;
}

// A LOB column's value as the row callback takes it: a piece list of one
// in-memory piece over the statement's held bytes, whose whole length the
// piece gives (a plain value's 16-bit length would cut it at 32767).
// SQLite holds graphic LOB and long data as UTF-8: the value is its UTF-16
// bytes in the graphic code page, as the column keeps them (`graphic`).
int asPieceList(const Statement& st, int column, sqlz_value& v, std::vector<uint8_t>& list, std::string& graphic) {
    // Nulls and values of other types pass unchanged. For a LOB the value ends up pointing into
    // `list`, and for graphic data that list points into `graphic`, so both must outlive the row
    // callback.
    if ((v.flags & SQLZ_VALUE_NULL) || !isLob(v.type)) return 0;
    uint64_t length = st.valueLength(column);
    if (v.type == SQLV_TYPE_DBCLOB || v.type == SQLV_TYPE_LONG_VARGRAPHIC) {
        if (int rc = convertText(std::string(static_cast<const char*>(v.data), size_t(length)), kCharCodePage,
                                 kGraphicCodePage, graphic))
            return rc;
        v.data = graphic.data();
        v.codepage = kGraphicCodePage;
        // The length now counts converted bytes: three ASCII letters held as 3 bytes of UTF-8
        // become 6 bytes of UTF-16.
        length = graphic.size();
    }
    list.assign(sizeof(sqllf_cso) + SQLLF_CSO_HEADER_SIZE + sizeof(void*), 0);
    auto* cso = reinterpret_cast<sqllf_cso*>(list.data());
    cso->count = 1;
    cso->codepage = v.codepage;
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    p->kind = SQLLF_CSO_MEMORY;
    p->codepage = v.codepage;
    p->extra = sizeof(void*);
    p->length = p->fileLength = uint32_t(length);
    // The data's address must be stored in the piece before v.data is redirected to the list
    // below, or the list would point to itself.
    std::memcpy(sqllfPieceExtra(p), &v.data, sizeof v.data);
    v.data = list.data();
    // From here the value's length is that of the piece list; the data's own length stands in the
    // piece.
    v.length = int16_t(list.size());
    v.flags = uint16_t(v.flags | SQLZ_VALUE_PIECE_LIST);
    return 0;
}

}  // namespace

}  // namespace kvt::sql

using namespace kvt::sql;

// Stores the addresses of the text and the callbacks, not their contents. The text must live until
// the prepare or open that reads it, and the callbacks through the later fetches too, since each
// call takes them from the block again.
extern "C" KVT_EXPORT int kvtUCSetRequest(struct SQLE_UC_INTERFACE* uc, uint32_t requestType, const char* statement,
                                         uint32_t length, const SQLR_UC_CALLBACKS* callbacks) {
    if (!uc) return SQLO_CALL_FAILED;
    uc->requestType = requestType;
    setField(uc, 0, length);
    setField(uc, 8, statement);
    setField(uc, 16, callbacks);
    return 0;
}

extern "C" KVT_EXPORT int sqlrr_prepare(struct SQLE_UC_INTERFACE* uc) {
    if (!uc) return SQLO_CALL_FAILED;
    sqle_agent_privatecb* agent = agentOf(uc);
    int rc = 0;
    Session* s = sessionOf(agent, &rc);
    if (!s) return rc;
    // The statement lives for this call alone: nothing prepared here is kept, and sqlrr_open
    // prepares the text anew.
    Statement st(*s);
    sqlca ca{};
    const int code = st.prepare(statementOf(uc), &ca);
    const SQLR_UC_CALLBACKS* cb = callbacksOf(uc);
    if (code == 0 && (uc->flags & SQLR_UC_WANT_DESCRIBE) == SQLR_UC_WANT_DESCRIBE && cb && cb->describe) {
        const std::vector<uint8_t> out = describeOutput(st);
        // The buffer is freed when this block ends, so the callback must copy what it wants to
        // keep. A nonzero answer from it becomes the result of the call.
        if (int crc = cb->describe(cb->context, out.data(), uint32_t(out.size()))) return crc;
    }
    return finish(uc, *s, code, ca);
}

extern "C" KVT_EXPORT int sqlrr_open(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor) {
    if (!uc || !cursor) return SQLO_CALL_FAILED;
    sqle_agent_privatecb* agent = agentOf(uc);
    int rc = 0;
    Session* s = sessionOf(agent, &rc);
    if (!s) return rc;
    auto st = std::make_unique<Statement>(*s);
    sqlca ca{};
    const int code = st->prepare(statementOf(uc), &ca);
    if (code == 0) {
        // Only the fetch reads the cursor's rows: they may come directly.
        cursor->direct = uint32_t(st->readDirect());
        // The cursor's earlier statement goes only after the new one has been prepared, so a
        // failed open leaves the cursor as it was. No row is read yet; the first step happens in
        // sqlrr_fetch.
        delete cursorOf(cursor);
        cursor->cursor = st.release();
        cursor->rows = 0;
        takeSlot(agent, cursor);
    }
    return finish(uc, *s, code, ca);
}

extern "C" KVT_EXPORT int sqlrr_fetch(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor) {
    Statement* st = cursorOf(cursor);
    if (!uc || !st) return SQLO_CALL_FAILED;
    Session& s = st->session();
    const SQLR_UC_CALLBACKS* cb = callbacksOf(uc);
    // These hold one row and are reused for the next, so what the row callback receives is good
    // only during that call.
    std::vector<sqlz_value> values(size_t(st->columnCount()));
    std::vector<std::vector<uint8_t>> lists(values.size());
    std::vector<std::string> graphic(values.size());
    // Set again for each fetch, because the callback may have cleared it to stop the previous one.
    cursor->flags |= SQLR_CURSOR_MORE_ROWS;
    sqlca ca{};
    int code = 0;
    // The flag is tested before the step, so stopping loses no row: if the callback clears it on
    // the third row, the next fetch starts with the fourth. Without a row callback the loop runs
    // to the end of the rows.
    while ((cursor->flags & SQLR_CURSOR_MORE_ROWS) && (code = st->step(&ca)) == 0) {
        for (int c = 0; c < st->columnCount(); ++c) {
            int vrc = st->value(c, values[size_t(c)]);
            if (vrc == 0) vrc = asPieceList(*st, c, values[size_t(c)], lists[size_t(c)], graphic[size_t(c)]);
            if (vrc) {
                code = answer(&ca, vrc);
                break;
            }
        }
        // The break inside the column loop leaves that loop only; this one keeps a row with a
        // failed value from being counted or handed on.
        if (code) break;
        ++cursor->rows;
        if (cb && cb->row) cb->row(cb->context, values.data(), uint32_t(values.size()), &cursor->flags);
    }
    if (code == 100) {
        // Called for its effects, the sqlca and a possible rollback mark; the end of the rows is
        // reported by the return value below.
        finish(uc, s, 100, ca);
        return SQLD_NO_MORE_ROWS;
    }
    return finish(uc, s, code, ca);
}

extern "C" KVT_EXPORT int sqlrr_close(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor) {
    if (!uc || !cursor) return SQLO_CALL_FAILED;
    // Closing twice does no harm: the statement is then null and the slot 0, and both steps pass
    // over that.
    delete cursorOf(cursor);
    cursor->cursor = nullptr;
    releaseSlot(agentOf(uc), cursor);
    if (uc->ca) answer(uc->ca, 0);
    return 0;
}

namespace {

std::string firstNameOf(const SQLR_UC_NAMED_REQUEST& r) {
    const size_t length = r.name1Length;
    // Names shorter than the inline field are stored in the request itself; from that length on,
    // the request holds an address instead.
    if (length < SQLR_UC_INLINE_NAME) return std::string(r.name1Inline, length);
    return r.name1Long ? std::string(r.name1Long, length) : std::string();
}

template <typename T>
void output(const SQLR_UC_NAMED_REQUEST& r, uint32_t index, T value) {
    const auto& e = r.entries[index];
    // An entry is filled only when its length matches the value exactly: the table id needs an
    // entry of 2 bytes, the flag word one of 4. Another length leaves the caller's memory
    // untouched.
    if (index < r.entryCount && e.data && e.length == sizeof value) std::memcpy(const_cast<void*>(e.data), &value, sizeof value);
}

// The table's ids, flag word and index table space, or SQLD_TCB_NOT_FOUND.
int lookUpTable(sqle_agent_privatecb* agent, const std::string& schema, const std::string& table, uint16_t& pool,
                uint16_t& id, uint32_t& flags, uint16_t& indexPool) {
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    if (int rc = kvtCatalogSnapshotOfAgent(agent->database->catalog, agent, &snap)) return rc;
    const int found = kvtCatalogSnapshotFind(snap, schema.c_str(), table.c_str(), &pool, &id);
    // The snapshot was needed only for the two ids, which are copied out by now, so it is released
    // before the result is tested and no return path can keep it.
    kvtCatalogSnapshotRelease(snap);
    if (found) return found;
    SQLD_TCB* tcb = nullptr;
    if (int rc = sqldFixTCB(agent, pool, id, 0, 0, &tcb)) return rc;
    flags = tcb->flags;
    // A table without an index object reports its own table space. Both fields are read while the
    // control block is fixed.
    indexPool = tcb->indexObject ? tcb->indexObject->poolId : pool;
    return sqldUnfixTCB(agent, tcb);
}

}  // namespace

extern "C" KVT_EXPORT int sqlrr_getfid(struct SQLE_UC_INTERFACE* uc) {
    if (!uc || uc->requestType != 35) return SQLO_CALL_FAILED;
    sqle_agent_privatecb* agent = agentOf(uc);
    if (!agent->database || !agent->database->catalog) return SQLO_CALL_FAILED;
    SQLR_UC_NAMED_REQUEST r;
    std::memcpy(&r, uc->request, sizeof r);
    // Entry 0 brings the table's name in, and entries 1 to 4 take the id, table space, flag word
    // and index table space out; hence at least five.
    if (r.entryCount < 5 || !r.entries[0].data) return SQLO_CALL_FAILED;
    const std::string schema = firstNameOf(r);
    const std::string table(static_cast<const char*>(r.entries[0].data), r.entries[0].length);
    uint16_t pool = 0, id = 0, indexPool = 0;
    uint32_t flags = 0;
    const int rc = lookUpTable(agent, schema, table, pool, id, flags, indexPool);
    // An unknown table is an SQL outcome, not a failed call: the answer is 0, the sqlca carries
    // the error and the outputs stay unwritten.
    if (rc == SQLD_TCB_NOT_FOUND) {
        if (uc->ca) {
            const std::string name = schema + "." + table;
            const uint16_t lengths[] = {uint16_t(name.size()), 5};
            const char* tokens[] = {name.c_str(), "TABLE"};
            sqlegsca(KVT_STORE_NOT_FOUND, 2, lengths, tokens, uc->ca);
        }
        return 0;
    }
    if (rc) return rc;
    output(r, 1, id);
    output(r, 2, pool);
    output(r, 3, flags);
    output(r, 4, indexPool);
    if (uc->ca) answer(uc->ca, 0);
    return 0;
}

extern "C" KVT_EXPORT int sqleQPWaitUntilResumed(struct sqle_agent_privatecb* agent) {
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    while (__atomic_load_n(&agent->application->status, __ATOMIC_ACQUIRE) & SQLE_APP_QUIESCED) {
        // Checked before each sleep, so an interrupted or forced agent leaves the wait within
        // about one 10 ms pause even while the application stays quiesced.
        if (sqleqint2(agent) || agent->forced || agent->application->forced) return SQLO_INTERRUPTED;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

extern "C" KVT_EXPORT void kvtSqlAgentEnd(struct sqle_agent_privatecb* agent) {
    // Declared outside the locked block so that the session is destroyed after the mutex is
    // released, and its teardown does not hold up other agents' requests. Statements refer to
    // their session, so the agent's cursors must be closed before this call.
    std::unique_ptr<Session> gone;
    {
        std::lock_guard<std::mutex> g(g_sessionsMutex);
        auto it = g_sessions.find(agent);
        if (it == g_sessions.end()) return;
        gone = std::move(it->second);
        g_sessions.erase(it);
    }
}
