// The rules of deletephasecheck.h.
#include "deletephasecheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sqlulridder.h"
#include "sqluldel.h"

namespace {

// Puts the bytes together low byte first, whatever the host's order: 01 02 00 00 is 513.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Blocks through the reader: each whole block taken or refused with "4",
// a short tail is what the file reader refuses with "2"; the merge gives
// ascending, distinct row ids covering every entry taken.
void blocks(int dlr, const uint8_t* data, size_t size, DeletePhaseCheck& check) {
    // dlr also selects the layout used below: where a block holds its count, how many entries fit,
    // and which argument of the merge gets them.
    const sqlulRidDlrReader reader(dlr, 7, 9);
    std::vector<sqlulDelEntry> taken;
    check.accepted = true;
    for (size_t at = 0; at + SQLU_RIDFILE_BLOCK <= size; at += SQLU_RIDFILE_BLOCK) {
        // Each block is copied into an allocation of exactly its size, so the sanitizers can see a
        // read past its end.
        auto block = std::make_unique<uint8_t[]>(SQLU_RIDFILE_BLOCK);
        std::memcpy(block.get(), data + at, SQLU_RIDFILE_BLOCK);
        const size_t before = taken.size();
        const char* reason = nullptr;
        const int rc = reader.takeBlock(block.get(), taken, &reason);
        if (rc == 0) {
            // The count is read here independently of the reader, at byte 16 of a DLR block and
            // byte 12 of a RID block, then held against what the reader appended.
            const uint32_t count = le32(block.get() + (dlr ? 16 : 12));
            if (taken.size() - before != count) return void(check.failure = "entries other than the block's count");
            if (count > uint32_t(dlr ? SQLU_DLRFILE_ENTRIES : SQLU_RIDFILE_ENTRIES))
                return void(check.failure = "a count past the block's room");
            continue;
        }
        // accepted stays true only if no block is refused, so input without a whole block counts
        // as accepted. A refusal ends the reading, but the entries taken before it still go
        // through the merge.
        check.accepted = false;
        if (rc != SQLU_SQLCODE_TEMP_FILE || !reason || std::string(reason) != "4")
            return void(check.failure = "a refusal other than -3508 \"4\"");
        if (taken.size() != before) return void(check.failure = "entries of a refused block");
        break;
    }
    const std::vector<sqlulDelRow> rows =
        dlr ? sqlulMergeDeleteRows({}, taken) : sqlulMergeDeleteRows(taken, {});
    size_t covered = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i && rows[i].rid <= rows[i - 1].rid) return void(check.failure = "rows not ascending and distinct");
        // Entries for the same row merge into one, with a link for each. DLR entries for rows 5, 5
        // and 9 give two rows with 2 and 1 links, so covered is 3. RID duplicates leave no such
        // trace, so the total is compared for DLR only.
        covered += dlr ? rows[i].links.size() : 1;
        const std::string text = sqlulViolationText(rows[i]);
        if (text.compare(0, 5, dlr ? "00001" : "00001") != 0) return void(check.failure = "a violation text");
        // The row delete reads the text's link-column list back: it names
        // the columns of the row's entries, and no other.
        constexpr uint16_t kColumns = 16;
        std::vector<bool> expected(kColumns, false);
        // Both the number of links and each value are taken modulo 10000, so a link value of 10003
        // marks column 3. Columns from 16 up are ignored.
        for (size_t k = 0; k < rows[i].links.size() % 10000; ++k)
            if (rows[i].links[k].value % 10000 < kColumns) expected[rows[i].links[k].value % 10000] = true;
        if (sqluMarkedLinkColumns(text.c_str(), kColumns) != expected)
            return void(check.failure = "the link-column list read back from the violation text");
    }
    if (dlr && covered != taken.size()) return void(check.failure = "DLR entries lost by the merge");
}

// The fixture table: INTEGER NOT NULL, VARCHAR(20), DECIMAL(7,2), CHAR(5),
// and its exception table with the two extra columns.
struct Fixture {
    // The TCBs point into the vectors of the same object, so a Fixture must not be copied. extra
    // starts as a copy of columns and is laid out anew once the two added columns are in.
    explicit Fixture(bool compressed) {
        columns = {{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0},
                   {SQLV_TYPE_VARCHAR, 20, SQLD_COLUMN_NULLABLE, 0},
                   {SQLV_TYPE_DECIMAL, int16_t(7 << 8 | 2), SQLD_COLUMN_NULLABLE, 0},
                   {SQLV_TYPE_CHAR, 5, SQLD_COLUMN_NULLABLE, 0}};
        (void)sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &table.fixedLength);
        table.columnCount = uint16_t(columns.size());
        table.columns = columns.data();
        table.flags = compressed ? SQLD_TCB_VALUE_COMPRESSION : 0;
        table.maxRecordLength = 200;
        table.pageSize = 4096;
        extra = columns;
        extra.push_back({SQLV_TYPE_TIMESTAMP, 10, SQLD_COLUMN_NULLABLE, 0});
        extra.push_back({SQLV_TYPE_VARCHAR, 100, SQLD_COLUMN_NULLABLE, 0});
        (void)sqldLayoutColumns(extra.data(), uint32_t(extra.size()), &exception.fixedLength);
        exception.columnCount = uint16_t(extra.size());
        exception.columns = extra.data();
    }
    std::vector<SQLD_COLUMN> columns, extra;
    SQLD_TCB table{}, exception{};
};

// Tests only where the value starts. The end itself is allowed, so that an empty value may stand
// right behind the last byte.
bool within(const void* p, const void* from, size_t size) {
    const auto* b = static_cast<const uint8_t*>(from);
    const auto* q = static_cast<const uint8_t*>(p);
    return q >= b && q <= b + size;
}

void record(const uint8_t* data, size_t size, DeletePhaseCheck& check) {
    if (size < 1) return;
    Fixture f(data[0] & 1);
    // The record gets a block of its own size, with one byte allocated when it is empty, so that a
    // read past it shows.
    auto bytes = std::make_unique<uint8_t[]>(size - 1 ? size - 1 : 1);
    std::memcpy(bytes.get(), data + 1, size - 1);
    const uint8_t stamp[10] = {};
    sqlulExceptionRow row;
    const int rc = sqlulBuildExceptionRow(nullptr, &f.table, &f.exception, bytes.get(), uint32_t(size - 1), stamp,
                                          "00001I0000500001", &row);
    check.accepted = rc == 0;
    if (rc != 0) {
        // Two codes are valid refusals of a malformed record; either one leaves accepted false
        // without a failure.
        if (rc != int(SQLD_BAD_DATA_PAGE) && rc != int(SQLD_INTERNAL_ERROR)) check.failure = "another refusal";
        return;
    }
    // Four table columns and the two extra ones. This has to hold before the loop below indexes
    // the values.
    if (row.values.size() != 6 || row.pointers.size() != 6) return void(check.failure = "the value count");
    const uint8_t* defaults = sqldSystemDefaults();
    // Only the first four values come from the record; the timestamp and the violation text are
    // passed in by the caller and lie elsewhere. Null pointers are passed over.
    for (size_t i = 0; i < 4; ++i) {
        const void* p = row.values[i].value.data;
        if (p && !within(p, row.record.data(), row.record.size()) && !within(p, defaults, SQLD_SYSTEM_DEFAULT_SIZE) &&
            !within(p, f.table.defaultArea, sizeof f.table.defaultArea))
            return void(check.failure = "a value outside the record and the defaults");
    }
}

}  // namespace

DeletePhaseCheck checkDeletePhaseInput(const std::uint8_t* data, std::size_t size) {
    DeletePhaseCheck check;
    if (size < 1) return check;
    // The first byte modulo 3 picks the path: 0 RID blocks, 1 DLR blocks, 2 a record. A byte of 5
    // therefore means a record.
    check.reader = data[0] % 3;
    if (check.reader == 2) record(data + 1, size - 1, check);
    else blocks(check.reader, data + 1, size - 1, check);
    return check;
}

// Builds a well-formed input for the record path: a byte 2 to select it, a byte for compression,
// then the row as the matching formatter writes it. If the formatter refuses, the answer is an
// empty string.
std::string deletePhaseRecordInput(bool compressed, int32_t key, bool withNull) {
    Fixture f(compressed);
    const char text[] = "row";
    const uint8_t decimal[4] = {0x00, 0x12, 0x34, 0x5C};
    SQLD_VALUE v[4]{};
    v[0].column = 0;
    v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &key};
    v[1].column = 1;
    v[1].value = {SQLV_TYPE_VARCHAR, 3, 0, 0, const_cast<char*>(text)};
    v[2].column = 2;
    // withNull marks only the DECIMAL as null; its data pointer stays set.
    v[2].value = {SQLV_TYPE_DECIMAL, int16_t(7 << 8 | 2), uint16_t(withNull ? SQLZ_VALUE_NULL : 0), 0,
                  const_cast<uint8_t*>(decimal)};
    v[3].column = 3;
    v[3].value = {SQLV_TYPE_CHAR, 5, 0, 0, const_cast<char*>("abcde")};
    SQLD_VALUE* p[4] = {&v[0], &v[1], &v[2], &v[3]};
    uint8_t out[256];
    uint32_t length = 0;
    const int rc = compressed ? sqldFastFormatValCompress(&f.table, p, 4, out, sizeof out, &length)
                              : sqldFastFormatFixedVar(&f.table, p, 4, out, sizeof out, &length);
    if (rc) return std::string();
    return std::string("\x02", 1) + char(compressed ? 1 : 0) + std::string(reinterpret_cast<char*>(out), length);
}
