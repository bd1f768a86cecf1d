// The identity value manager's formatter side: the refill request, the
// wait for the agent, the batch's values handed out of the cache, and the
// value put into a formatted row (with the value-compression shrink).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtfault.h"
#include "sqld.h"
#include "sqlca.h"
#include "sqloedu.h"
#include "sqlucatutil.h"
#include "sqluident.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulfrm.h"
#include "sqlulmsgs.h"
#include "sqlv.h"

namespace {

constexpr const char* kModule = "sqluident";

int internal(const char* text, int32_t value, int line) {
    sqluReportErrToDiag(text, SQLD_INTERNAL_ERROR, value, line, kModule);
    return SQLD_INTERNAL_ERROR;
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A value of a run taken from the cache (it fits the type) in the column's bytes.
void storeInteger(uint16_t type, int64_t value, uint8_t* bytes) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: { const int16_t x = int16_t(value); std::memcpy(bytes, &x, 2); break; }
    case SQLV_TYPE_INTEGER: { const int32_t x = int32_t(value); std::memcpy(bytes, &x, 4); break; }
    default: std::memcpy(bytes, &value, 8); break;
    }
}

// The bytes a generated value takes in its column.
int32_t valueWidth(const SQLD_COLUMN& c) {
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: return 4;
    case SQLV_TYPE_BIGINT: return 8;
    case SQLV_TYPE_DECIMAL: return sqlzPackedLength(c.length & 0xFF);
    default: return -1;
    }
}

// The type codes whose system default the data manager keeps.
bool hasSystemDefault(uint16_t type) {
    switch (type) {
    case 0: case 1: case 5: case 2: case 3: case 4: case 256: case 257: case 513: case 260: case 514:
    case 261: case 263: case 262: case 264: case 265: case 515: case 512:
        return true;
    default:
        return false;
    }
}

// 1 when the value's bytes equal the column type's system default.
int equalsSystemDefault(const SQLD_TCB* table, int32_t column, const uint8_t* bytes, int32_t width, bool* equal) {
    *equal = false;
    SQLD_COLUMN c = table->columns[column];
    if (!hasSystemDefault(c.type)) {
        char text[48];
        std::snprintf(text, sizeof text, "Unsupported data type (%d)", int(c.type));
        return internal(text, c.type, __LINE__);
    }
    // The system default as a NOT NULL column without a missing value has it.
    SQLD_TCB t{};
    t.columnCount = table->columnCount;
    t.columns = table->columns;
    t.systemDefaults = table->systemDefaults;
    c.flags &= uint16_t(~SQLD_COLUMN_NULLABLE);
    sqlz_value d{};
    if (int rc = sqldGetMissingZValue(&t, nullptr, &c, &d, uint32_t(column))) return rc;
    *equal = d.data && std::memcmp(d.data, bytes, size_t(width)) == 0;
    return 0;
}

}  // namespace

extern "C" int sqluIdentityPutValue(const SQLD_TCB* table, int32_t column, uint8_t* row, uint32_t* length,
                                    const sqlz_value* value) {
    if (!table || !row || !length || column < 0 || column >= table->columnCount)
        return internal("Identity mgr: no such column.", column, __LINE__);
    const SQLD_COLUMN& c = table->columns[column];
    const int32_t width = valueWidth(c);
    if (width < 0) {
        char text[48];
        std::snprintf(text, sizeof text, "Unsupported data type (%d)", int(c.type));
        return internal(text, c.type, __LINE__);
    }
    const uint32_t rowLength = *length;
    if (rowLength < SQLD_ROW_HEADER_SIZE) return internal("Identity mgr: row shorter than its header.", 0, __LINE__);
    const uint32_t data = rowLength - SQLD_ROW_HEADER_SIZE;  // bytes behind the header
    uint8_t* base = row + SQLD_ROW_HEADER_SIZE;
    if (row[0] != SQLD_FORMAT_VALUE_COMPRESSION) {
        if (uint32_t(c.offset) + uint32_t(width) > data)
            return internal("Identity mgr: column slot outside the row.", c.offset, __LINE__);
        // The integer widths as copies of their own size (a copy of a
        // width known only here costs more than the value's bytes).
        uint8_t* const to = base + c.offset;
        switch (width) {
        case 2: std::memcpy(to, value->data, 2); break;
        case 4: std::memcpy(to, value->data, 4); break;
        case 8: std::memcpy(to, value->data, 8); break;
        default: std::memcpy(to, value->data, size_t(width)); break;
        }
        return 0;
    }
    // Value compression: the offset table of column count + 1 entries, all
    // inside the row, checked before anything is moved.
    const uint32_t count = get16(row + 2);
    if (count != table->columnCount || 2u * (count + 1) > data)
        return internal("Identity mgr: offset table outside the row.", int32_t(count), __LINE__);
    for (uint32_t i = 0; i <= count; ++i)
        if ((get16(base + 2 * i) & 0x7FFF) > data)
            return internal("Identity mgr: offset outside the row.", int32_t(i), __LINE__);
    const uint16_t entry = get16(base + 2 * uint32_t(column));
    const uint32_t at = entry & 0x7FFF;
    if ((entry & SQLD_OFFSET_ATTRIBUTE) || at + uint32_t(width) > data)
        return internal("Identity mgr: the identity value has no room in the row.", int32_t(at), __LINE__);
    std::memcpy(base + at, value->data, size_t(width));
    if (!(c.flags & SQLD_COLUMN_COMPRESS_DEFAULT) || width < 2) return 0;
    bool equal = false;
    if (int rc = equalsSystemDefault(table, column, base + at, width, &equal)) return rc;
    if (!equal) return 0;
    const uint32_t shrink = uint32_t(width) - 1;
    base[at] = SQLD_ATTRIBUTE_DEFAULT;
    put16(base + 2 * uint32_t(column), at | SQLD_OFFSET_ATTRIBUTE);
    std::memmove(base + at + 1, base + at + width, data - (at + uint32_t(width)));
    for (uint32_t i = 0; i <= count; ++i) {
        const uint16_t e = get16(base + 2 * i);
        if ((e & 0x7FFF) > at) put16(base + 2 * i, uint32_t(e - shrink));
    }
    *length = rowLength - shrink;
    return 0;
}

extern "C" int sqluIdentityRequest(sqluident* m, sqluIdentityBatch* b) {
    const uint32_t current = kvtEduCurrentId();
    uint32_t recorded = current;
    sqlucacb* load = m->load;
    const bool known = load && load->queueTable && load->queueTable->pFrmEDU && b->formatter >= 0 &&
                       b->formatter < load->queueTable->numFormatters;
    if (known) recorded = load->queueTable->pFrmEDU[b->formatter].eduId;
    if (!known) {
        // A manager without the load's EDU table (a partitioning agent's) has no id to check.
    } else if (recorded == 0)
        sqluReportErrToDiag("ASSERTION FAILED: Pid is zero!", int32_t(recorded), intptr_t(current), __LINE__, kModule);
    else if (recorded != current)
        sqluReportErrToDiag("ASSERTION FAILED: Pid is corrupt!", int32_t(recorded), intptr_t(current), __LINE__,
                            kModule);
    SQLU_IDENTITY_REFILL_MSG msg{16, sqluKind::SQLU_IDENTITY_REFILL_MSG, 2, recorded, b->formatter};
    SQLO_QUE_DESC* queue = b->agentQueue;
    if (!queue && load && load->queueTable && load->queueTable->pAgentEDU && load->queueTable->pAgentEDU->queue)
        queue = &load->queueTable->pAgentEDU->queue->desc;
    if (!queue) return sqluIdentityRule(b->agent, b->ca, SQLD_INTERNAL_ERROR, "Identity mgr: error writing to queue.", __LINE__);
    if (int rc = sqlowque(queue, &msg, SQLU_MSG_PRIORITY_CONTROL))
        return sqluIdentityRule(b->agent, b->ca, rc, "Identity mgr: error writing to queue.", __LINE__);
    return 0;
}

extern "C" int sqluIdentityWait(sqluident* m, int32_t formatter, sqlca* ca) {
    sqluIdentityEntry& e = m->entries[formatter];
    int32_t code = 0;
    if (int rc = sqloWaitIPCWaitPost(e.waitPost, &code, -1, 0))
        return sqluIdentityRule(nullptr, ca, rc, "Identity mgr: error syncing with agent.", __LINE__);
    if (code == 1) {
        sqluLogLoadInfo(21, 0, uint32_t(formatter),
                        "Identitymgr: formatter interrupted by agent during shutdown.", &code, sizeof code, 4);
        return SQLU_RC_ABORTED;
    }
    if (int rc = sqloResetIPCWaitPost(e.waitPost))
        return sqluIdentityRule(nullptr, ca, rc, "Error resetting wait/post area.", __LINE__);
    return 0;
}

namespace {

// The refill descriptor moved into the cache: its own value areas, the
// delivered count taken over.
void takeRange(sqluIdentityEntry& e) {
    KVT_KILLPOINT("ident.range");
    e.cache = e.refill;
    e.cache.flags |= SQLD_SEQ_CACHE_COPY;
    for (int i = 0; i < 4; ++i) e.cache.values[i].data = e.cache.areas[i];
    e.cache.remaining = e.refill.delivered;
    e.refill.delivered = 0;
}

// The next value of the formatter's cache into `out`, waiting for a range
// when the cache is spent. `pending`: a request of this batch is out (one
// is sent first when none is, so that no wait goes unanswered).
int nextValue(sqluident* m, sqluIdentityBatch* b, sqlz_value* out, bool& pending) {
    sqluIdentityEntry& e = m->entries[b->formatter];
    int rc = sqldSeqGenFromCache(&e.cache, out);
    if (rc != SQLD_NO_MORE_ROWS) return rc == 0 ? 0 : sqluIdentityRule(b->agent, b->ca, rc, "Error converting identity value.", __LINE__);
    if (!pending) {
        if ((rc = sqluIdentityRequest(m, b)) != 0) return rc;
        pending = true;
    }
    if ((rc = sqluIdentityWait(m, b->formatter, b->ca)) != 0) {
        if (rc != SQLU_RC_ABORTED) sqluReportErrToDiag("Identity mgr: no values received from agent.", rc, 0, __LINE__, kModule);
        return rc;
    }
    pending = false;
    takeRange(e);
    if (e.cache.remaining <= 0)
        return sqluIdentityRule(b->agent, b->ca, SQLD_INTERNAL_ERROR, "Identity mgr: no values received from agent.", __LINE__);
    if (e.wanted > 0) {
        if ((rc = sqluIdentityRequest(m, b)) != 0) return rc;
        pending = true;
    }
    rc = sqldSeqGenFromCache(&e.cache, out);
    return rc == 0 ? 0 : sqluIdentityRule(b->agent, b->ca, rc, "Error converting identity value.", __LINE__);
}

// A request still out when the batch's rows are done (its rows were
// counted but not handed values): its range is taken now, so that no
// request crosses into the next batch.
int settle(sqluident* m, sqluIdentityBatch* b, bool pending) {
    if (!pending) return 0;
    if (int rc = sqluIdentityWait(m, b->formatter, b->ca)) return rc;
    takeRange(m->entries[b->formatter]);
    return 0;
}

}  // namespace

extern "C" int sqluIdentityGetValue(sqluident* m, sqluIdentityBatch* b) {
    if (!m || !m->active || !m->entries || b->formatter < 0 || uint32_t(b->formatter) >= m->formatterCount)
        return 0;
    sqluIdentityEntry& e = m->entries[b->formatter];
    // Nothing owed: the rows need nothing, or the values a range left in
    // the cache cover them.
    const bool covered = e.wanted <= 0;
    if (covered && e.cache.remaining + e.wanted <= 0) return 0;
    if (!e.waitPost)
        return sqluIdentityRule(b->agent, b->ca, SQLD_INTERNAL_ERROR, "Identity mgr: no wait/post area.", __LINE__);
    bool pending = false;
    if (!covered) {
        if (int rc = sqluIdentityRequest(m, b)) return rc;
        pending = true;
    }
    const SQLD_TCB* t = b->table;
    if (!t || m->identityColumn < 0 || m->identityColumn >= t->columnCount)
        return sqluIdentityRule(b->agent, b->ca, SQLD_INTERNAL_ERROR, "Identity mgr: no such column.", __LINE__);
    const SQLD_COLUMN& c = t->columns[m->identityColumn];
    // The rows still to be given a value; an integer column takes a run of
    // the cache's values at once (the same values, in the same order).
    int32_t left = 0;
    for (const SQLU_RECLIST_REC* r = b->rows; r; r = r->next) left += r->needsIdentity && !r->rejected;
    const bool integer = c.type == SQLV_TYPE_SMALLINT || c.type == SQLV_TYPE_INTEGER || c.type == SQLV_TYPE_BIGINT;
    int32_t run = 0;
    int64_t next = 0, step = 0;
    for (SQLU_RECLIST_REC* r = b->rows; r; r = r->next) {
        if (!r->needsIdentity || r->rejected) continue;
        uint8_t bytes[16] = {};
        sqlz_value v{c.type, c.length, 0, 0, bytes};
        if (run == 0 && integer && left > 1 && e.cache.remaining > 1) {
            const int32_t k = std::min(left, e.cache.remaining);
            if (kvtSeqTakeFromCache(&e.cache, k, c.type, &next, &step) == 0) run = k;
        }
        if (run > 0) {
            storeInteger(c.type, next, bytes);
            next += step;
            --run;
        } else if (int rc = nextValue(m, b, &v, pending)) {
            return rc;
        }
        --left;
        uint32_t length = uint32_t(r->length - 4);
        if (int rc = sqluIdentityPutValue(t, m->identityColumn, sqlulRecRow(r), &length, &v))
            return sqluIdentityRule(b->agent, b->ca, rc, "Identity mgr: error putting the value into the row.", __LINE__);
        r->length = int32_t(length + 4);
        r->needsIdentity = 0;
    }
    return settle(m, b, pending);
}
