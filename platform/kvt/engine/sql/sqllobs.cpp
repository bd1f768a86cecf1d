// LOB and long-field columns of the virtual tables (sqllobs.h).
#include "sqllobs.h"

#include <cstring>

#include "sqldlob.h"
#include "sqlocp.h"

namespace kvt::sql {

namespace {

// The longest value SQLite takes whole (its compiled limit).
constexpr uint32_t kSqliteMaxLength = 1000000000;

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }
// These types are stored in the graphic code page, so their values are converted on the way to
// SQLite and back.
bool isGraphicLob(uint16_t t) { return t == SQLV_TYPE_DBCLOB || t == SQLV_TYPE_LONG_VARGRAPHIC; }

// The work areas of one statement's call on a table.
struct Areas {
    // Each work area is opened at its first use and closed by the destructor only if its opening
    // succeeded, so a call that touches just one kind of column never sets up the other. An early
    // return on an error closes them as well.
    explicit Areas(PageTable& t) : table(t) {}
    ~Areas() {
        if (lobOpen) sqldxTermWorkArea(&lob);
        if (longOpen) sqldlTermWorkArea(&lf);
    }
    // Can be called before every use: once the area is open it answers 0 without opening it again,
    // and after a failed opening it tries anew.
    int lobs() {
        if (!lobOpen && (rc = sqldxInitWorkArea(table.session->agent(), table.tcb, 0, &lob)) == 0) lobOpen = true;
        return lobOpen ? 0 : rc;
    }
    int longs() {
        if (!longOpen && (rc = sqldlInitWorkArea(table.session->agent(), table.tcb, 0, &lf)) == 0) longOpen = true;
        return longOpen ? 0 : rc;
    }
    PageTable& table;
    SQLDX_LOB_WORKAREA lob{};
    SQLD_LF_WORKAREA lf{};
    bool lobOpen = false, longOpen = false;
    int rc = 0;
};

// The whole value of a stored descriptor.
int readWhole(Areas& a, const ColumnType& c, const sqlz_value& v, std::string& out) {
    if (isLongField(c.type)) {
        if (int rc = a.longs()) return rc;
        uint32_t length = 0;
        if (int rc = sqldlDescriptorLength(v.data, &length)) return rc;
        out.assign(length, '\0');
        return sqldlReadData(&a.lf, v.data, out.data(), length, &length);
    }
    if (int rc = a.lobs()) return rc;
    uint32_t length = 0;
    int empty = 0;
    if (int rc = sqldxDescriptorLength(v.data, &length, &empty)) return rc;
    out.assign(length, '\0');
    if (length == 0) return 0;
    if (length > kSqliteMaxLength) return SQLD_VALUE_TOO_LONG;
    return sqldxReadLob(&a.lob, v.data, 0, length, out.data());
}

// The LOB columns of a stored row whose values go.
int freeValues(PageTable& t, uint32_t rid, const std::vector<bool>& columns) {
    std::vector<uint8_t> record(t.tcb->maxRecordLength + 64);
    uint32_t length = 0;
    if (int rc = sqldFetchDirect(t.session->agent(), t.tcb, rid, record.data(), uint32_t(record.size()), &length))
        return rc;
    std::vector<sqlz_value> values(t.columns.size());
    if (int rc = sqldRowToValues(t.tcb, record.data(), length, values.data(), uint32_t(values.size()))) return rc;
    Areas a(t);
    for (size_t c = 0; c < t.columns.size(); ++c) {
        // A NULL column has no stored value to delete, and columns of other types are kept within
        // the record.
        if (!columns[c] || !isLob(t.columns[c].type) || (values[c].flags & SQLZ_VALUE_NULL)) continue;
        uint32_t n = 0;
        int empty = 0;
        if (isLongField(t.columns[c].type)) {
            if (sqldlDescriptorLength(values[c].data, &n) || n == 0) continue;
            if (int rc = a.longs()) return rc;
            if (int rc = sqldldl(&a.lf, values[c].data)) return rc;
        } else {
            if (sqldxDescriptorLength(values[c].data, &n, &empty) || empty || n == 0) continue;
            if (int rc = a.lobs()) return rc;
            if (int rc = sqldxLobDelete(&a.lob, values[c].data)) return rc;
        }
    }
    return 0;
}

}  // namespace

// Long fields count as LOBs here, so callers choose between the two managers with isLongField
// afterwards.
bool isLob(uint16_t t) {
    return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB || isLongField(t);
}

// Converts in two passes: the first has no target and only measures, the second writes into a
// string of the measured size.
int convertText(const std::string& text, uint32_t from, uint32_t to, std::string& out) {
    SQLO_CPCV_OUTPUT o{};
    const char* p = text.data();
    int rc = sqlocpcv(&p, text.size(), from, to, 0, &o, nullptr);
    if (rc != 0 && rc != SQLO_CP_TRUNCATED) return rc;
    out.assign(o.needed, '\0');
    SQLO_CPCV_OUTPUT w{};
    w.target = out.data();
    w.room = out.size();
    // The converter takes the pointer by address and may have moved it, so the second pass starts
    // from the beginning again.
    p = text.data();
    rc = sqlocpcv(&p, text.size(), from, to, 0, &w, nullptr);
    if (rc != 0 && rc != SQLO_CP_SUBSTITUTED) return rc;
    // After the call, room holds what was left unused: with 10 bytes measured and 2 left over, 8
    // are kept.
    out.resize(out.size() - w.room);
    return 0;
}

int lobToSqlite(PageTable& t, sqlite3_context* ctx, const ColumnType& c, const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    Areas a(t);
    std::string bytes;
    if (int rc = readWhole(a, c, v, bytes)) return rc;
    if (isGraphicLob(c.type)) {
        std::string text;
        if (int rc = convertText(bytes, kGraphicCodePage, kCharCodePage, text)) return rc;
        bytes.swap(text);
    }
    // Both results are copied by SQLite (SQLITE_TRANSIENT), since bytes ends with this function.
    // Only a BLOB goes out as a blob; the other types go out as UTF-8 text.
    if (c.type == SQLV_TYPE_BLOB)
        sqlite3_result_blob64(ctx, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    else
        sqlite3_result_text64(ctx, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return 0;
}

// Stores the value first and leaves its descriptor in out.bytes, which out.value.data points into;
// out must therefore outlive the use of the value, and its bytes must not be resized meanwhile.
int lobToEngine(PageTable& t, uint32_t column, sqlite3_value* v, EngineValue& out) {
    const ColumnType& c = t.columns[column];
    out.value = {c.type, 0, 0, 0, nullptr};
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        out.value.flags = SQLZ_VALUE_NULL;
        out.bytes.assign(SQLD_LOB_DESCRIPTOR_SIZE, '\0');
        out.value.data = out.bytes.data();
        return 0;
    }
    const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
    // A number has no agreed byte form for a BLOB column and is refused, while the character types
    // take it as the text SQLite makes of it.
    if (c.type == SQLV_TYPE_BLOB && sqlite3_value_type(v) != SQLITE_BLOB && sqlite3_value_type(v) != SQLITE_TEXT)
        return SQLR_NOT_CONVERTIBLE;
    const char* p = blob ? static_cast<const char*>(sqlite3_value_blob(v))
                         : reinterpret_cast<const char*>(sqlite3_value_text(v));
    // The size is asked for after the pointer, because sqlite3_value_text may convert the value
    // and so change its length. An empty blob gives a null pointer, for which the empty string
    // stands in.
    std::string data(p ? p : "", size_t(sqlite3_value_bytes(v)));
    if (isGraphicLob(c.type)) {
        std::string graphic;
        if (int rc = convertText(data, kCharCodePage, kGraphicCodePage, graphic)) return rc;
        data.swap(graphic);
    }
    const uint64_t limit = isLongField(c.type) ? SQLD_LF_MAX_LENGTH : c.lobMaxLength;
    // Measured after the code page conversion, on the bytes that would be stored. With a limit of
    // 100, 100 bytes pass and 101 are refused before a work area is opened.
    if (data.size() > limit) return SQLD_VALUE_TOO_LONG;
    Areas a(t);
    if (isLongField(c.type)) {
        out.bytes.assign(SQLD_LONG_DESCRIPTOR_SIZE, '\0');
        if (int rc = a.longs()) return rc;
        if (int rc = sqldlInsertData(&a.lf, SQLD_STORE_NEW, column, uint32_t(data.size()), data.data(), out.bytes.data()))
            return rc;
        out.value.length = SQLD_LONG_DESCRIPTOR_SIZE;
    } else {
        out.bytes.assign(SQLD_LOB_DESCRIPTOR_SIZE + 8, '\0');
        if (int rc = a.lobs()) return rc;
        const uint32_t options = t.tcb->lobColumns ? t.tcb->lobColumns[column].options : 0;
        if (int rc = sqldxCreateLob(&a.lob, SQLD_STORE_NEW, column, uint32_t(data.size()), uint32_t(data.size()),
                                    data.data(), options, out.bytes.data()))
            return rc;
        // The length is taken from byte 22 of the new descriptor, read as unsigned: a byte of 0xC8
        // gives 200, where a signed char would give -56.
        out.value.length = int16_t(uint8_t(out.bytes[22]));
    }
    out.value.data = out.bytes.data();
    return 0;
}

// Call it before the row is deleted. A table without such columns is answered at once, which saves
// fetching the row; otherwise the mask names every column and freeValues passes over those that
// are not LOBs.
int lobsOfRowGo(PageTable& t, uint32_t rid) {
    if (t.tcb->lobColumnCount == 0 && t.tcb->longColumnCount == 0) return 0;
    return freeValues(t, rid, std::vector<bool>(t.columns.size(), true));
}

int lobsReplaced(PageTable& t, uint32_t rid, const std::vector<SQLD_VALUE>& values) {
    if (t.tcb->lobColumnCount == 0 && t.tcb->longColumnCount == 0) return 0;
    std::vector<bool> replaced(t.columns.size(), false);
    bool any = false;
    // Marks just the LOB columns that are assigned. With LOBs in columns 1 and 2 and an UPDATE of
    // columns 0 and 2, only column 2 is marked, and the value of column 1 stays.
    for (const SQLD_VALUE& v : values)
        if (isLob(t.columns[v.column].type)) replaced[v.column] = any = true;
    // An UPDATE that assigns no LOB column ends here without fetching the row. Otherwise the old
    // descriptors are still needed, so this has to precede the change of the row.
    return any ? freeValues(t, rid, replaced) : 0;
}

}  // namespace kvt::sql
