// The held row of a cursor load and the locators of the row being
// formatted (sqlulxldhold.h).
#include "sqlulxldhold.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "sqldlob.h"
#include "sqlr.h"
#include "sqlulxld.h"

namespace {

// Passes through three states: empty, held, and taken (held is false but values still stand until
// dropped). The data pointers in values point into bytes, so the two are cleared together.
struct RowHold {
    std::vector<uint32_t> rowLocators;
    bool held = false;
    std::vector<sqlz_value> values;
    // A deque leaves its elements in place when one is added at the end; a vector would move the
    // strings, and short ones keep their characters inside the object.
    std::deque<std::string> bytes;  // stable addresses for the values' data
};

RowHold* holdOf(SQLU_CROSS_CB* cb, bool make) {
    if (!cb->rowHold && make) cb->rowHold = new (std::nothrow) RowHold();
    return static_cast<RowHold*>(cb->rowHold);
}

// The bytes of a value that is no piece list: a DECIMAL's packed digits,
// else its length.
size_t plainBytes(const sqlz_value& v) {
    if (v.type == SQLV_TYPE_DECIMAL) return size_t(sqlzPackedLength(v.length & 0xFF));
    // The length field is signed 16-bit: 40000 bytes are stored as -25536, and the cast reads
    // 40000 again.
    return size_t(uint16_t(v.length));
}

// One value copied; a piece list becomes one in-memory piece over its bytes.
int copyValue(SQLU_CROSS_CB* cb, RowHold& h, const sqlz_value& v, sqlz_value& out) {
    out = v;
    if ((v.flags & SQLZ_VALUE_NULL) || !v.data) return 0;
    if (!(v.flags & SQLZ_VALUE_PIECE_LIST)) {
        h.bytes.emplace_back(static_cast<const char*>(v.data), plainBytes(v));
        out.data = h.bytes.back().data();
        return 0;
    }
    const uint64_t total = sqlulxldValueLength(&v);
    std::string& data = h.bytes.emplace_back(size_t(total), '\0');
    if (int rc = sqlulxldMaterialise(cb->agent, &v, reinterpret_cast<uint8_t*>(data.data()), total)) return rc;
    // The reference data stays valid across this second emplace_back, which the address stored
    // below relies on.
    std::string& list = h.bytes.emplace_back(sizeof(sqllf_cso) + SQLLF_CSO_HEADER_SIZE + sizeof(void*), '\0');
    const auto* from = static_cast<const sqllf_cso*>(v.data);
    auto* cso = reinterpret_cast<sqllf_cso*>(list.data());
    cso->count = 1;
    cso->codepage = from->codepage;
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    p->kind = SQLLF_CSO_MEMORY;
    p->codepage = sqllfFirstPiece(from)->codepage;
    p->extra = sizeof(void*);
    p->length = p->fileLength = uint32_t(total);
    const char* at = data.data();
    // The piece carries the address of the bytes, not the bytes, hence an extra size of one
    // pointer.
    std::memcpy(sqllfPieceExtra(p), &at, sizeof at);
    out.data = list.data();
    return 0;
}

}  // namespace

int sqlulxldNoteLocator(SQLU_CROSS_CB* cb, uint32_t handle) {
    RowHold* h = holdOf(cb, true);
    if (!h) return SQLU_SQLCODE_NO_MEMORY;
    h->rowLocators.push_back(handle);
    // Counts for the whole buffer, so sqlulxldRowStarts leaves it alone: a finished row's locators
    // still travel in the buffer.
    ++cb->bufferLocators;
    return 0;
}

void sqlulxldRowStarts(SQLU_CROSS_CB* cb) {
    if (RowHold* h = holdOf(cb, false)) h->rowLocators.clear();
}

int32_t sqlulxldRowLocators(const SQLU_CROSS_CB* cb) {
    const auto* h = static_cast<const RowHold*>(cb->rowHold);
    return h ? int32_t(h->rowLocators.size()) : 0;
}

void sqlulxldFreeRowLocators(SQLU_CROSS_CB* cb) {
    RowHold* h = holdOf(cb, false);
    if (!h) return;
    for (uint32_t handle : h->rowLocators) {
        sqlca scratch{};
        // A failed free is only logged; the loop goes on to the remaining handles.
        if (sqlrh_free_handle(cb->agent, handle, 0, &scratch, 0) != 0)
            (void)sqluReportErrToDiag("sqlrh_free_handle", 0, intptr_t(handle), __LINE__, "sqlulxldhold");
        --cb->bufferLocators;
    }
    h->rowLocators.clear();
}

int sqlulxldHoldRow(SQLU_CROSS_CB* cb, const sqlz_value* values, uint32_t count) {
    RowHold* h = holdOf(cb, true);
    if (!h) return SQLU_SQLCODE_NO_MEMORY;
    // The caller passed back the pointer from sqlulxldTakeHeldRow. Copying would clear the very
    // values being read, so only the mark is set again.
    if (values == h->values.data() && count == h->values.size()) {
        h->held = true;
        return 0;
    }
    h->values.clear();
    h->bytes.clear();
    try {
        h->values.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            if (int rc = copyValue(cb, *h, values[i], h->values[i])) return rc;
    } catch (const std::bad_alloc&) {
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // Set only once every value is copied.
    h->held = true;
    return 0;
}

const sqlz_value* sqlulxldHeldRow(const SQLU_CROSS_CB* cb, uint32_t* count) {
    const auto* h = static_cast<const RowHold*>(cb->rowHold);
    // The caller's count is left untouched here.
    if (!h || !h->held) return nullptr;
    *count = uint32_t(h->values.size());
    return h->values.data();
}

const sqlz_value* sqlulxldTakeHeldRow(SQLU_CROSS_CB* cb, uint32_t* count) {
    const sqlz_value* values = sqlulxldHeldRow(cb, count);
    // The returned pointer stays good until sqlulxldDropTakenRow, sqlulxldFreeHold or the holding
    // of a different row.
    if (values) static_cast<RowHold*>(cb->rowHold)->held = false;
    return values;
}

void sqlulxldDropTakenRow(SQLU_CROSS_CB* cb) {
    RowHold* h = holdOf(cb, false);
    // A row held again during formatting must keep its bytes for the next buffer.
    if (!h || h->held) return;
    h->values.clear();
    h->bytes.clear();
}

void sqlulxldFreeHold(SQLU_CROSS_CB* cb) {
    // Frees memory only; noted locators are not given back to the engine here.
    delete holdOf(cb, false);
    cb->rowHold = nullptr;
}
