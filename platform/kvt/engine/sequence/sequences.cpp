// The values of sequences: an in-memory range per sequence of the process,
// its end made durable in the sequence's row of SEQUENCES (RANGE_END)
// before any value of it is handed out. A load's request gets the rest of
// the range in memory. A load's ranges reserve ahead: a load's first
// durable write covers kLoadFirstAhead ranges and each next one sixteen
// times the ranges of the one before (up to kLoadRangesAhead), so a load of
// many ranges makes few writes; the ranges themselves keep CACHE values.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "catalog.h"
#include "catalogupdate.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "seqnumbers.h"
#include "sqldseq.h"
#include "sqlv.h"

namespace kvt::sequence {

namespace {

using catalog::CatalogTableId;

// What the catalog says of a sequence.
struct Definition {
    uint32_t rid = 0;
    Number start = 1, increment = 1, cache = 20;
    std::optional<Number> durableEnd;  // RANGE_END
    Limits limits;
    uint16_t type = 0;
};

// The most ranges one durable write reserves for a load: at most this many
// ranges' values are skipped when the process ends without using them. A
// load of a million rows in ranges of CACHE 1000 makes two writes (64, then
// 1024 ranges). Each is a flush, whose wait the load's formatters share: a
// flush is most of the time a formatter waits for its ranges, and on a busy
// disk one can take tens of milliseconds. Reserving from one range on and
// growing four times made six writes, doubling ten.
constexpr Number kLoadRangesAhead = 1024;
constexpr Number kLoadFirstAhead = 64;   // a load's first write's ranges
constexpr Number kLoadAheadGrowth = 16;  // each write's ranges over the one's before
// A write reserves ahead at most this share of the values left before the
// type's limit (a SMALLINT column's 32,767 values would otherwise go in a
// few restarts).
constexpr Number kLoadAheadShare = 16;

// A sequence's values in this process: the next one and the range's end.
struct State {
    std::mutex mutex;
    bool loaded = false;
    Definition def;
    Number next = 0, end = 0;  // values next .. end (in the increment's direction) remain
    Number loadAhead = kLoadFirstAhead;  // the ranges the next durable write for a load reserves
    pid_t process = 0;         // the process the values are this one's for
};

struct States {
    std::mutex mutex;
    std::map<std::pair<const void*, int32_t>, std::shared_ptr<State>> bySequence;
};

States& states() {
    static States* s = new States;  // outlives every database
    return *s;
}

std::shared_ptr<State> stateOf(const catalog::Catalog* c, int32_t id) {
    std::lock_guard<std::mutex> g(states().mutex);
    auto& s = states().bySequence[{c, id}];
    if (!s) s = std::make_shared<State>();
    return s;
}

const catalog::StoredRow* rowOf(const catalog::Snapshot& s, int32_t id) {
    const catalog::PageTable& t = catalog::pageTable(CatalogTableId::CATALOG_SEQUENCES);
    for (const catalog::StoredRow& r : s.rows(CatalogTableId::CATALOG_SEQUENCES))
        if (catalog::integer(catalog::at(t, r.values, "SEQID")) == id) return &r;
    return nullptr;
}

// The sequence's row and its identity column's type.
int readDefinition(const catalog::Snapshot& s, int32_t id, Definition& d) {
    const catalog::StoredRow* row = rowOf(s, id);
    if (!row) return SQLD_TCB_NOT_FOUND;
    const catalog::PageTable& t = catalog::pageTable(CatalogTableId::CATALOG_SEQUENCES);
    auto field = [&](const char* name) { return catalog::text(catalog::at(t, row->values, name)); };
    d.rid = row->rid;
    const auto start = fromText(field("START")), increment = fromText(field("INCREMENT"));
    if (!start || !increment || *increment == 0) return SQLD_CATALOG_NOT_VALID;
    d.start = *start;
    d.increment = *increment;
    d.cache = std::max<int64_t>(1, catalog::integer(catalog::at(t, row->values, "CACHE")));
    const catalog::Value& end = catalog::at(t, row->values, "RANGE_END");
    d.durableEnd.reset();
    if (!catalog::isNull(end)) {
        d.durableEnd = fromText(catalog::text(end));
        if (!d.durableEnd) return SQLD_CATALOG_NOT_VALID;
    }
    d.type = SQLV_TYPE_DECIMAL;
    int64_t precision = 31;
    if (const catalog::TableInfo* table = s.table(field("TABSCHEMA"), field("TABNAME")))
        for (const catalog::ColumnInfo& c : table->columns)
            if (c.identity) {
                d.type = c.type;
                precision = c.length;
            }
    return limitsOf(d.type, precision, d.limits) ? 0 : SQLD_CATALOG_NOT_VALID;
}

// The values left after `end`: the next value comes after the durable end.
void resume(State& st) {
    const Definition& d = st.def;
    st.next = d.durableEnd ? *d.durableEnd + d.increment : d.start;
    st.end = st.next - d.increment;  // nothing in memory yet
    st.loadAhead = kLoadFirstAhead;
    st.process = getpid();
    st.loaded = true;
}

bool past(const Definition& d, Number value) { return value > d.limits.max || value < d.limits.min; }
Number remaining(const State& st) {
    const Number span = (st.end - st.next) / st.def.increment;
    return span < 0 ? 0 : span + 1;
}

// Writes the new end into the sequence's row and makes it durable.
int makeDurable(catalog::Catalog& c, State& st, Number end) {
    const int rc = kvt::stats::updateCatalogRows(c, [&](const catalog::Snapshot& s) {
        for (const catalog::StoredRow& r : s.rows(CatalogTableId::CATALOG_SEQUENCES)) {
            if (r.rid != st.def.rid) continue;
            const catalog::PageTable& t = catalog::pageTable(CatalogTableId::CATALOG_SEQUENCES);
            catalog::Row changed = r.values;
            changed[size_t(t.column("RANGE_END"))] = toText(end);
            return c.update(CatalogTableId::CATALOG_SEQUENCES, r.rid, changed);
        }
        return int(SQLD_TCB_NOT_FOUND);
    });
    if (rc) return rc;
    st.def.durableEnd = end;
    KVT_KILLPOINT("seq.range");
    return 0;
}

// The last of `count` values from st.next, clamped at the type's limits.
Number endOf(const State& st, Number count) {
    const Definition& d = st.def;
    Number end = st.next + (count - 1) * d.increment;
    if (end > d.limits.max) end = d.limits.max - (d.limits.max - st.next) % d.increment;
    if (end < d.limits.min) end = d.limits.min + (st.next - d.limits.min) % (-d.increment);
    return end;
}

// True when the durable end already covers `end`.
bool reserved(const State& st, Number end) {
    const Definition& d = st.def;
    if (!d.durableEnd) return false;
    return d.increment > 0 ? end <= *d.durableEnd : end >= *d.durableEnd;
}

// A new range of at least `wanted` values (fewer at the type's limit). Its
// end is made durable unless an earlier write for a load reserved it.
int newRange(catalog::Catalog& c, State& st, Number wanted, bool forLoad) {
    const Definition& d = st.def;
    if (past(d, st.next)) return SQLD_SEQUENCE_EXHAUSTED;
    const Number count = std::max(wanted, d.cache);
    const Number end = endOf(st, count);
    if (!reserved(st, end)) {
        Number ahead = count;
        if (forLoad) {
            // At most a share of the values left to the type's limit, which
            // a restart would skip: a small type keeps its values.
            const Number step = d.increment > 0 ? d.increment : -d.increment;
            const Number left = (d.increment > 0 ? d.limits.max - st.next : st.next - d.limits.min) / step + 1;
            ahead = std::max(count, std::min(count * st.loadAhead, left / kLoadAheadShare));
        }
        if (int rc = makeDurable(c, st, endOf(st, ahead))) return rc;
        if (forLoad) st.loadAhead = std::min(st.loadAhead * kLoadAheadGrowth, kLoadRangesAhead);
    }
    st.end = end;
    return 0;
}

void put(SQLD_SEQ* desc, int which, Number n) { toPacked(n, desc->areas[which]); }

// A cache copy's next value and step as 64-bit numbers, kept in the
// descriptor's reserved bytes beside the packed ones (which stay up to
// date): a copy hands its values out without decoding them each time. The
// mark and the packed next value's last bytes tell that they still agree.
constexpr uint32_t kBinaryMark = 0x53514249;
struct Binary {
    int64_t next, increment;
    uint32_t mark;
    uint8_t tail[4];  // the packed next value's last 4 bytes
};
static_assert(sizeof(Binary) <= sizeof(SQLD_SEQ::reserved164), "the binary copy fits the reserved bytes");

bool binaryOf(const SQLD_SEQ& d, Binary& b) {
    std::memcpy(&b, d.reserved164, sizeof b);
    return b.mark == kBinaryMark && std::memcmp(b.tail, d.areas[SQLD_SEQ_NEXT] + 12, 4) == 0;
}

void keepBinary(SQLD_SEQ& d, Binary& b) {
    std::memcpy(b.tail, d.areas[SQLD_SEQ_NEXT] + 12, 4);
    std::memcpy(d.reserved164, &b, sizeof b);
}

// Every value the copy still hands out, and the one after, in 64 bits.
bool fitsBinary(Number next, Number increment, int32_t remaining) {
    const Number last = next + increment * Number(remaining);
    const Number lo = INT64_MIN, hi = INT64_MAX;
    return next >= lo && next <= hi && last >= lo && last <= hi && increment >= lo && increment <= hi;
}

// A 64-bit value into `out`: the integer types directly, others (and a
// value outside the type) through sqlvcnum, which gives their codes.
int storeBinary(int64_t v, sqlz_value* out) {
    switch (out->type) {
    case SQLV_TYPE_BIGINT: std::memcpy(out->data, &v, 8); return 0;
    case SQLV_TYPE_INTEGER:
        if (v >= INT32_MIN && v <= INT32_MAX) {
            const int32_t x = int32_t(v);
            std::memcpy(out->data, &x, 4);
            return 0;
        }
        break;
    case SQLV_TYPE_SMALLINT:
        if (v >= INT16_MIN && v <= INT16_MAX) {
            const int16_t x = int16_t(v);
            std::memcpy(out->data, &x, 2);
            return 0;
        }
        break;
    default: break;
    }
    const sqlz_value from{SQLV_TYPE_BIGINT, 8, 0, 0, &v};
    return sqlvcnum(&from, out);
}

int generate(sqle_agent_privatecb* agent, SQLD_SEQ* desc) {
    catalog::Catalog* c = catalog::catalogOfAgent(agent);
    if (!c) return SQLB_REQUEST_NOT_VALID;
    const uint32_t kind = desc->flags & ~uint32_t(SQLD_SEQ_CACHE_COPY);
    if (kind != SQLD_SEQ_ONE_VALUE && kind != SQLD_SEQ_RANGE && kind != SQLD_SEQ_FIRST_LOAD_RANGE)
        return SQLB_REQUEST_NOT_VALID;
    const Number wanted = kind == SQLD_SEQ_ONE_VALUE ? 1 : std::max<int32_t>(desc->wanted, 1);
    std::shared_ptr<State> st = stateOf(c, desc->identityRef);
    std::lock_guard<std::mutex> g(st->mutex);
    Definition now;
    if (int rc = readDefinition(*c->snapshot(), desc->identityRef, now)) return rc;
    // Another process moved the durable end, or the sequence is new to this
    // one. A forked process starts past the durable end as well: the values
    // it inherited in memory may lie in a reservation its parent still
    // hands out of, and a durable end it did not move tells the parent nothing.
    if (!st->loaded || st->process != getpid() || now.durableEnd != st->def.durableEnd || now.rid != st->def.rid) {
        st->def = now;
        resume(*st);
    }
    // A load's first range is a fresh one, beyond the values cached for
    // others; the load's reservations start again from their first size.
    if (kind == SQLD_SEQ_FIRST_LOAD_RANGE) {
        st->next = st->end + st->def.increment;
        st->loadAhead = kLoadFirstAhead;
    }
    if (remaining(*st) == 0)
        if (int rc = newRange(*c, *st, wanted, kind != SQLD_SEQ_ONE_VALUE)) return rc;
    // A load's range takes what is left of the range in memory (at least
    // `wanted` when a new one was made): the formatter keeps the values its
    // rows do not need yet for its next batches, so that it asks again only
    // once per range.
    const Number count = kind == SQLD_SEQ_ONE_VALUE ? 1 : remaining(*st);
    sqldSeqInitDesc(desc);
    put(desc, SQLD_SEQ_FIRST, st->next);
    put(desc, SQLD_SEQ_INCREMENT, st->def.increment);
    put(desc, SQLD_SEQ_LAST, st->next + (count - 1) * st->def.increment);
    put(desc, SQLD_SEQ_NEXT, st->next);
    desc->delivered = desc->remaining = int32_t(count);
    st->next += count * st->def.increment;
    return 0;
}

}  // namespace

}  // namespace kvt::sequence

using namespace kvt::sequence;

extern "C" KVT_EXPORT void sqldSeqInitDesc(SQLD_SEQ* desc) {
    if (!desc) return;
    const SQLD_SEQ keep = *desc;
    std::memset(desc, 0, sizeof *desc);
    desc->flags = keep.flags;
    desc->identityRef = keep.identityRef;
    desc->one = 1;
    desc->wanted = keep.wanted;
    std::memcpy(desc->identitySeq, keep.identitySeq, sizeof desc->identitySeq);
    for (int i = 0; i < 4; ++i) {
        desc->values[i].type = SQLV_TYPE_DECIMAL;
        desc->values[i].length = 31;  // precision 31, scale 0
        desc->values[i].flags = 2;
        desc->values[i].data = desc->areas[i];
        toPacked(0, desc->areas[i]);
    }
}

extern "C" KVT_EXPORT int sqldSeqGenerate(struct sqle_agent_privatecb* agent, SQLD_SEQ* desc) {
    if (!agent || !desc) return SQLB_REQUEST_NOT_VALID;
    const int rc = generate(agent, desc);
    if (rc) desc->delivered = 0;
    return rc;
}

extern "C" KVT_EXPORT int sqldSeqGenFromCache(SQLD_SEQ* cache, sqlz_value* out) {
    if (!cache || !out) return SQLB_REQUEST_NOT_VALID;
    if (cache->remaining <= 0) return SQLD_NO_MORE_ROWS;
    Binary b;
    if (!binaryOf(*cache, b)) {
        Number next = 0, increment = 0;
        if (!fromPacked(cache->areas[SQLD_SEQ_NEXT], next) || !fromPacked(cache->areas[SQLD_SEQ_INCREMENT], increment))
            return SQLR_NOT_A_NUMBER;
        if (!fitsBinary(next, increment, cache->remaining)) {
            // The cache's own value descriptor, wherever a copy of the descriptor lies.
            sqlz_value value = cache->values[SQLD_SEQ_NEXT];
            value.data = cache->areas[SQLD_SEQ_NEXT];
            if (int rc = sqlvcnum(&value, out)) return rc;
            toPacked(next + increment, cache->areas[SQLD_SEQ_NEXT]);
            --cache->remaining;
            return 0;
        }
        b = {int64_t(next), int64_t(increment), kBinaryMark, {}};
    }
    if (int rc = storeBinary(b.next, out)) return rc;
    b.next += b.increment;
    if (b.increment == 1) toPackedAfter(b.next, cache->areas[SQLD_SEQ_NEXT]);
    else toPacked(b.next, cache->areas[SQLD_SEQ_NEXT]);
    keepBinary(*cache, b);
    --cache->remaining;
    return 0;
}

extern "C" KVT_EXPORT int kvtSeqTakeFromCache(SQLD_SEQ* cache, int32_t count, uint16_t type, int64_t* first,
                                              int64_t* step) {
    if (!cache || !first || !step || count <= 0 || cache->remaining < count) return SQLD_NO_MORE_ROWS;
    Limits limits;
    if ((type != SQLV_TYPE_SMALLINT && type != SQLV_TYPE_INTEGER && type != SQLV_TYPE_BIGINT) ||
        !limitsOf(type, 0, limits))
        return SQLD_NO_MORE_ROWS;
    Binary b;
    if (!binaryOf(*cache, b)) {
        Number next = 0, increment = 0;
        if (!fromPacked(cache->areas[SQLD_SEQ_NEXT], next) || !fromPacked(cache->areas[SQLD_SEQ_INCREMENT], increment) ||
            !fitsBinary(next, increment, cache->remaining))
            return SQLD_NO_MORE_ROWS;
        b = {int64_t(next), int64_t(increment), kBinaryMark, {}};
    }
    // The first and the last value taken bound the others.
    const Number last = Number(b.next) + Number(b.increment) * (count - 1);
    if (Number(b.next) < limits.min || Number(b.next) > limits.max || last < limits.min || last > limits.max)
        return SQLD_NO_MORE_ROWS;
    *first = b.next;
    *step = b.increment;
    // The copy's next value fits 64 bits: fitsBinary covered every value
    // it hands out and the one after.
    b.next = int64_t(Number(b.next) + Number(b.increment) * count);
    toPacked(b.next, cache->areas[SQLD_SEQ_NEXT]);
    keepBinary(*cache, b);
    cache->remaining -= count;
    return 0;
}

extern "C" KVT_EXPORT int sqlrl_claim_sequence(struct sqle_agent_privatecb* agent, int32_t sequenceId,
                                               uint8_t* record) {
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !record) return SQLB_REQUEST_NOT_VALID;
    Definition d;
    if (int rc = readDefinition(*c->snapshot(), sequenceId, d)) return rc;
    std::memset(record, 0, SQLR_SEQ_RECORD_SIZE);
    std::memcpy(record, &sequenceId, 4);
    const std::string start = toText(d.start), increment = toText(d.increment);
    std::memset(record + 4, ' ', 32);
    std::memcpy(record + 4, start.data(), std::min<size_t>(16, start.size()));
    std::memcpy(record + 20, increment.data(), std::min<size_t>(16, increment.size()));
    const int32_t cache = int32_t(d.cache);
    const int16_t type = int16_t(d.type);
    std::memcpy(record + 62, &sequenceId, 4);
    std::memcpy(record + 66, &cache, 4);
    std::memcpy(record + 70, &type, 2);
    return 0;
}

extern "C" KVT_EXPORT void kvtSeqForget(struct sqle_agent_privatecb* agent) {
    const kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    std::lock_guard<std::mutex> g(states().mutex);
    std::erase_if(states().bySequence, [c](const auto& e) { return e.first.first == c; });
}
