/*
 * Runs one record through three readers of dimension values and holds their answers against each
 * other. A fixture gives the column layout, from which a table control block is set up for the
 * input; the record is either the raw input or a row built by the engine and then damaged by byte
 * changes. The record values come first, then the cell table's key, then the placing key, all read
 * from the same block so that their pointers can be compared. Where a reader answers 0, each value
 * pointer is checked for where it leads.
 */
#include "celltablerowscheck.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "sqld.h"
#include "sqlumdc.h"

namespace {

struct Fixture {
    std::vector<SQLD_COLUMN> columns;
    // Column numbers in dimension order: {3, 0, 1} makes column 3 the first dimension.
    std::vector<uint16_t> dims;
    bool compressed;
    bool refused;  // a dimension type no cell has: every record is refused
};

// Gives eight fixtures, four layouts without value compression and then the same four with it, so
// byte 0 modulo 8 picks 0 to 3 or 4 to 7.
std::vector<Fixture> fixtures() {
    constexpr uint16_t N = SQLD_COLUMN_NULLABLE, NN = SQLD_COLUMN_NOT_NULL;
    std::vector<Fixture> f;
    for (bool compressed : {false, true}) {
        f.push_back({{{SQLV_TYPE_INTEGER, 4, N, 0}, {SQLV_TYPE_VARCHAR, 8, N, 0}, {SQLV_TYPE_INTEGER, 4, NN, 0}},
                     {0, 1},
                     compressed,
                     false});
        // A DECIMAL's length holds the precision in its low byte and the scale in the next: 7 | 2
        // << 8 is 519, for DECIMAL(7,2).
        f.push_back({{{SQLV_TYPE_DECIMAL, 7 | 2 << 8, N, 0},
                      {SQLV_TYPE_CHAR, 3, NN, 0},
                      {SQLV_TYPE_VARCHAR, 20, N, 0},
                      {SQLV_TYPE_VARGRAPHIC, 6, N, 0}},
                     {3, 0, 1},
                     compressed,
                     false});
        // The NOT NULL SMALLINT is no dimension and lies between those that are, so a reader that
        // confuses column numbers with dimension positions gives itself away.
        f.push_back({{{SQLV_TYPE_INTEGER, 4, N, 0},
                      {SQLV_TYPE_SMALLINT, 2, NN, 0},
                      {SQLV_TYPE_BIGINT, 8, N, 0},
                      {SQLV_TYPE_DOUBLE, 8, N, 0}},
                     {2, 0, 3},
                     compressed,
                     false});
        f.push_back({{{SQLV_TYPE_INTEGER, 4, N, 0}, {SQLV_TYPE_BLOB, 100, N, 0}}, {0, 1}, compressed, true});
    }
    return f;
}

// The control blocks point into this object's own vectors, so a Table must be used where it was
// built; a copy would still point into the first one. The columns are copied from the fixture
// because the layout call gets them writable, while the fixtures are shared by all inputs.
struct Table {
    explicit Table(const Fixture& f) : columns(f.columns), dims(f.dims) {
        // This must come first: the longest record is worked out from the fixed length it fills
        // in.
        sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength);
        uint32_t longest = tcb.fixedLength;
        for (const SQLD_COLUMN& c : columns)
            if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC) longest += uint32_t(c.length);
        tcb.flags = f.compressed ? SQLD_TCB_VALUE_COMPRESSION : 0;
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        // Two bytes per column and 16 more are added to the fixed part and the longest variable
        // data. The first layout adds 8 + 2 * 3 + 16 = 30 to its fixed length.
        tcb.maxRecordLength = longest + 2 * uint32_t(columns.size()) + 16;
        mdc.count = uint16_t(dims.size());
        mdc.columns = dims.data();
    }
    std::vector<SQLD_COLUMN> columns;
    std::vector<uint16_t> dims;
    SQLD_TCB tcb{};
    SQLU_MDC_DIMS mdc{};
};

// A valid row of the fixture (its values from the seed); empty when the
// engine refuses to build one (the refused fixture's BLOB).
std::vector<uint8_t> validRow(const Table& t, uint8_t seed) {
    std::vector<SQLD_VALUE> values(t.columns.size());
    std::vector<SQLD_VALUE*> ptrs;
    // A deque keeps its elements in place as it grows, so the data pointers of earlier columns
    // hold until the row is formatted.
    std::deque<std::vector<uint8_t>> bytes;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const SQLD_COLUMN& c = t.columns[i];
        SQLD_VALUE& v = values[i];
        v.column = uint16_t(i);
        v.value.type = c.type;
        // Bit i of the seed makes nullable column i null. The caller comes here only with bit 0
        // clear, so column 0 gets a value in every such row.
        if ((c.flags & SQLD_COLUMN_NULLABLE) && (seed >> i & 1)) {
            v.value.flags = SQLZ_VALUE_NULL;
        } else if (c.type == SQLV_TYPE_DECIMAL) {
            bytes.push_back({0x01, 0x23, 0x45, 0x6C});  // DECIMAL(7,2): (7 + 2) / 2 bytes
            // The mask leaves 0, 1, 8 or 9, each a decimal digit under a zero high half, so the
            // packed number stays valid.
            bytes.back()[0] = uint8_t(seed & 0x09);
            v.value.length = c.length;
        } else if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_CHAR) {
            // CHAR fills its whole length, while VARCHAR takes 0 to its full length. Seed 20 in
            // VARCHAR(8) gives 20 % 9 = 2 bytes, "uu".
            const size_t n = c.type == SQLV_TYPE_CHAR ? size_t(c.length) : size_t(seed % (c.length + 1));
            bytes.push_back(std::vector<uint8_t>(n, uint8_t('a' + seed % 26)));
            v.value.length = int16_t(n);
        } else if (c.type == SQLV_TYPE_VARGRAPHIC) {
            bytes.push_back(std::vector<uint8_t>(size_t(2 * (seed % 4)), 0x41));
            v.value.length = int16_t(bytes.back().size());
        } else {
            bytes.push_back(std::vector<uint8_t>(size_t(c.length), seed));
            v.value.length = c.length;
        }
        if (!bytes.empty() && !(v.value.flags & SQLZ_VALUE_NULL)) v.value.data = bytes.back().data();
        ptrs.push_back(&v);
    }
    std::vector<uint8_t> out(t.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE + 64);
    uint32_t length = 0;
    const int rc = t.tcb.flags & SQLD_TCB_VALUE_COMPRESSION
                       ? sqldFastFormatValCompress(&t.tcb, ptrs.data(), uint32_t(ptrs.size()), out.data(),
                                                   uint32_t(out.size()), &length)
                       : sqldFastFormatFixedVar(&t.tcb, ptrs.data(), uint32_t(ptrs.size()), out.data(),
                                                uint32_t(out.size()), &length);
    if (rc) return {};
    out.resize(length);
    return out;
}

// The order of the tests matters: n <= size comes before size - n, which would otherwise wrap
// round. For 4 bytes in a block of 10 the last start allowed is offset 6.
bool within(const void* p, size_t n, const uint8_t* base, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= base && n <= size && size_t(b - base) <= size - n;
}

// A dimension value read from the record or the table's defaults.
std::string checkValue(const Table& t, uint16_t column, const sqlz_value& v, const uint8_t* record, size_t length) {
    if (v.flags & SQLZ_VALUE_NULL) return "";
    // Tested before the conversion to size_t, which would turn -1 into a huge length.
    if (v.length < 0) return "a negative length";
    size_t n = size_t(v.length);
    // The length field of a DECIMAL is precision and scale, not bytes: 519 & 0xFF is 7 digits,
    // which take 4 bytes packed.
    if (v.type == SQLV_TYPE_DECIMAL) n = size_t(sqlzPackedLength(v.length & 0xFF));
    if (!v.data) return n == 0 ? "" : "a value without bytes";
    if (within(v.data, n, record, length)) return "";
    if (within(v.data, n, sqldSystemDefaults(), SQLD_SYSTEM_DEFAULT_SIZE)) return "";
    if (within(v.data, n, t.tcb.defaultArea, SQLD_SYSTEM_DEFAULT_SIZE)) return "";
    return "column " + std::to_string(column) + "'s value lies outside the record and the defaults";
}

std::string run(const Table& t, const Fixture& f, const std::vector<uint8_t>& bytes) {
    // The record in a block of its own length, so that a read past it is caught.
    std::unique_ptr<uint8_t[]> record(new uint8_t[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(record.get(), bytes.data(), bytes.size());
    const uint32_t length = uint32_t(bytes.size());
    // Indexed by column number, unlike the keys further down, which are indexed by dimension
    // position.
    std::vector<sqlz_value> values(t.columns.size());
    const int rc = sqlulRecordValues(&t.tcb, &t.mdc, record.get(), length, values.data());
    if (rc != 0 && rc != SQLU_RC_MDC_INTERNAL) return "sqlulRecordValues answered " + std::to_string(rc);
    if (f.refused && rc == 0) return "a dimension no cell has was taken";
    if (rc == 0)
        for (uint16_t d : t.dims)
            if (std::string why = checkValue(t, d, values[d], record.get(), length); !why.empty()) return why;
    // The cell table's key of the same record.
    sqluCellTableCB h{};
    h.loaded = &t.tcb;
    h.dims = t.mdc;
    std::vector<sqlz_value> rowValues(t.columns.size()), keys(t.dims.size() + 1);
    h.rowValues = rowValues.data();
    h.keyValues = keys.data();
    const int key = sqluCellTableSetKey(&h, record.get(), length);
    if (key != rc) return "the key building and the record values disagree";
    if (key == 0)
        for (size_t d = 0; d < t.dims.size(); ++d)
            if (std::string why = checkValue(t, t.dims[d], keys[d], record.get(), length); !why.empty()) return why;
    // The placing thread's key of it, for a table a cell table can be made
    // of: the record's key where its values read, and otherwise a key of
    // values within the record or the refusal.
    if (f.refused) return "";
    // The placing key gets arrays of its own, so the first key stays intact for the comparison.
    std::vector<sqlz_value> placedRow(t.columns.size()), placed(t.dims.size() + 1);
    h.rowValues = placedRow.data();
    h.keyValues = placed.data();
    const int ofRow = sqluCellTableSetKeyOfRow(&h, record.get(), length);
    if (ofRow != 0 && ofRow != SQLU_RC_MDC_INTERNAL) return "the placing key answered " + std::to_string(ofRow);
    // The rule runs one way only: the placing key may take a record that the other two refuse, but
    // must not refuse one they take.
    if (rc == 0 && ofRow != 0) return "the placing key refused a record whose values read";
    if (ofRow == 0)
        for (size_t d = 0; d < t.dims.size(); ++d) {
            if (std::string why = checkValue(t, t.dims[d], placed[d], record.get(), length); !why.empty()) return why;
            // Comparing the data pointers is enough because both keys were read from the same
            // block. When the first reading was refused there is no key to compare with.
            if (rc == 0 && (placed[d].data != keys[d].data || placed[d].length != keys[d].length ||
                            placed[d].flags != keys[d].flags || placed[d].type != keys[d].type))
                return "the placing key and the key differ";
        }
    return "";
}

}  // namespace

CellTableRowsCheck checkCellTableRows(const std::uint8_t* data, std::size_t size) {
    CellTableRowsCheck out;
    if (size < 2) return out;
    static const std::vector<Fixture> kFixtures = fixtures();
    const Fixture& f = kFixtures[data[0] % kFixtures.size()];
    Table t(f);
    std::vector<uint8_t> record;
    if (data[1] & 1) {
        record.assign(data + 2, data + size);
    } else {
        record = validRow(t, data[1]);
        // Where no valid row can be built, the raw input serves as the record, and its bytes are
        // then also used as the changes.
        if (record.empty()) record.assign(data + 2, data + size);
        // Mutations: (offset, value) pairs; an offset past the end cuts the record there.
        for (size_t i = 2; i + 1 < size; i += 2) {
            if (record.empty()) break;
            // The offset is a single byte, so changes reach bytes 0 to 255. An offset at or past
            // the end takes off the last byte: (200, x) on a 20-byte record leaves 19, and later
            // pairs are measured against that.
            const size_t at = data[i];
            if (at >= record.size())
                record.resize(record.size() - 1);
            else
                record[at] = data[i + 1];
        }
    }
    out.failure = run(t, f, record);
    return out;
}
