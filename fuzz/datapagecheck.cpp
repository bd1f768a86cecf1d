/*
 * Feeds one fuzz input to the page and row readers and answers with the first rule found broken.
 * checkDataPageInput takes byte 0 apart and sends the rest down one of four paths: a bare row,
 * page 0, a control page or a data page. A data page is first judged in memory, then written to
 * disk as page 1 and read back through fetches and a scan. The stored paths share one process-wide
 * database, so each writes its page and reopens the table first, and the page 0 path puts the
 * saved page back before it returns.
 */
#include "datapagecheck.h"

#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datapage.h"
#include "dmrecords.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlt.h"
#include "tablepages.h"

namespace {

using kvt::dm::DataPage;
using kvt::dm::Record;

constexpr uint32_t kPage = 4096;

// The tables whose rows the pages hold: every kind of slot, nullable and
// not, a compressed default, a descriptor.
const std::array<SQLD_COLUMN, 6> kColumns = {{{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0},
                                              {SQLV_TYPE_VARCHAR, 10, SQLD_COLUMN_NULLABLE, 0},
                                              {SQLV_TYPE_DECIMAL, 31 | 2 << 8, SQLD_COLUMN_NULLABLE, 0},
                                              {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NOT_NULL, 0},
                                              {SQLV_TYPE_CHAR, 5, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT, 0},
                                              {SQLV_TYPE_CLOB, 24, SQLD_COLUMN_NULLABLE, 0}}};

// The TCB points into the columns array of the same object, so a copied or moved Table would still
// refer to the old one. Database therefore holds both tables as members built in place.
struct Table {
    std::array<SQLD_COLUMN, 6> columns = kColumns;
    SQLD_TCB tcb{};
    Table(int16_t id, bool compressed) {
        sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength);
        tcb.columns = columns.data();
        tcb.columnCount = uint16_t(columns.size());
        tcb.maxRecordLength = 3000;
        tcb.tableId = id;
        if (compressed) tcb.flags = SQLD_TCB_VALUE_COMPRESSION;
    }
};

// A database of the process's own, with the two tables and a row in each
// (so that page 1 lies within them), removed when the process ends.
struct Database {
    std::string path;
    SQLB_GLOBALS* globals = nullptr;
    SQLD_DATABASE* dm = nullptr;
    Table standard{4, false}, compressed{5, true};
    std::vector<uint8_t> page0[2];

    Database() {
        // mkdtemp overwrites the XXXXXX in place, so path holds the real directory name from then
        // on, and the destructor removes that one.
        path = (std::filesystem::temp_directory_path() / "kvtfuzzpages.XXXXXX").string();
        if (!mkdtemp(path.data())) std::abort();
        sqltSetDiagPath(path.c_str());
        sqltSetDiagLevel(1);  // the refusals' entries would fill the disk
        const std::string db = path + "/db";
        std::filesystem::create_directories(db);
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::strcpy(def.name, "FUZZ");
        def.kind = SQLB_POOL_SMS;
        def.pageSize = kPage;
        def.containerCount = 1;
        std::strcpy(def.containers[0].path, "fuzz");
        uint16_t pool = 0;
        if (kvtStorageCreate(db.c_str()) || kvtStorageOpen(db.c_str(), &globals) ||
            kvtStorageCreatePool(globals, &def, &pool) || sqldOpenDatabase(db.c_str(), globals, &dm))
            std::abort();
        // The inserted row gives values for columns 0 and 3 alone: the others are nullable or,
        // like the CHAR, carry the compressed default. The flush has to come before readPage,
        // which reads the disk directly.
        for (Table* t : {&standard, &compressed}) {
            t->tcb.poolId = int16_t(pool);
            int32_t id = 1;
            SQLD_VALUE v{};
            v.column = 0;
            v.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
            SQLD_VALUE d{};
            uint8_t date[4] = {0x20, 0x24, 0x01, 0x01};
            d.column = 3;
            d.value = {SQLV_TYPE_DATE, 4, 0, 0, date};
            SQLD_VALUE* values[2] = {&v, &d};
            uint32_t rid = 0;
            if (sqldTableInit(dm, &t->tcb) || sqldRowInsert(nullptr, &t->tcb, values, 2, &rid) ||
                sqldFlushTable(&t->tcb))
                std::abort();
        }
        // Kept so that a page 0 input can be undone: index 0 is the standard table, index 1 the
        // compressed one.
        page0[0] = readPage(standard, 0);
        page0[1] = readPage(compressed, 0);
    }
    // Closing runs from the inside out: tables, data manager, storage, then the files. The
    // error_code form of remove_all reports a failed removal without throwing out of the
    // destructor.
    ~Database() {
        sqldTableClose(&standard.tcb);
        sqldTableClose(&compressed.tcb);
        sqldCloseDatabase(dm);
        kvtStorageClose(globals);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::vector<uint8_t> readPage(Table& t, uint32_t n) {
        SQLB_PAGE* buffer = nullptr;
        kvtStorageAllocPages(1, kPage, &buffer);
        SQLB_DIRECT_IO_CB r{&t.tcb.dataObject, SQLB_ADDR_OBJECT, 1, 0, n, SQLB_UNIT_PAGES, buffer, globals, 0, 0};
        if (sqlbDirectRead(&r)) std::abort();
        std::vector<uint8_t> page(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + kPage);
        kvtStorageFreePages(buffer);
        return page;
    }
    // Puts the bytes on disk as page n, with nothing of the table's in the
    // cache, and opens the table afresh (no mark of an earlier input).
    int writePage(Table& t, uint32_t n, const std::vector<uint8_t>& page) {
        // The cached pages are discarded before the write; a page of the last input left in the
        // cache could otherwise answer in place of the new bytes.
        sqldTableClose(&t.tcb);
        if (sqlbPurgeObject(&t.tcb.dataObject, SQLB_PURGE_DISCARD, globals)) std::abort();
        SQLB_PAGE* buffer = nullptr;
        kvtStorageAllocPages(1, kPage, &buffer);
        std::memcpy(buffer, page.data(), kPage);
        SQLB_DIRECT_IO_CB w{&t.tcb.dataObject, SQLB_ADDR_OBJECT, 1, 0, n, SQLB_UNIT_PAGES, buffer, globals,
                            SQLB_IO_WRITE_THROUGH, 0};
        // The code is kept so that the buffer is freed before a failed write aborts. What the
        // caller gets back is the answer of the table's open, never that of the write.
        const int rc = sqlbDirectWrite(&w);
        kvtStorageFreePages(buffer);
        if (rc) std::abort();
        return sqldTableOpen(dm, &t.tcb);
    }
};

// Built on the first call and reused by every later input, so whatever one input leaves on disk is
// there for the next.
Database& database() {
    static Database db;
    return db;
}

// Lengths and page number go in low byte first: page 500 (0x1F4) becomes F4 01 00 00 at offsets 4
// and 16. The checksum is stamped last because it has to match the header just written.
void seal(std::vector<uint8_t>& page, uint32_t number) {
    page[0] = SQLB_PAGE_HEADER_SIZE;
    page[1] = 0;
    page[2] = uint8_t((kPage - SQLB_PAGE_HEADER_SIZE) & 0xFF);
    page[3] = uint8_t((kPage - SQLB_PAGE_HEADER_SIZE) >> 8);
    for (int i = 0; i < 4; ++i) page[4 + i] = page[16 + i] = uint8_t(number >> (8 * i));
    sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(page.data()), kPage);
}

bool inside(const void* p, size_t length, const uint8_t* start, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    // The length is compared with the room left after b, not added to b, so a huge length cannot
    // wrap past the end. An empty range exactly at the end counts as inside.
    return b >= start && b <= start + size && length <= size_t(start + size - b);
}

// The values of a row that read lie within the row or the defaults.
std::string rowProperties(const SQLD_TCB& t, const uint8_t* row, uint32_t length, bool* read) {
    std::array<sqlz_value, 6> values{};
    const int rc = sqldRowToValues(&t, row, length, values.data(), t.columnCount);
    *read = rc == 0;
    // A refusal with SQLD_BAD_DATA_PAGE is a valid answer: it leaves read false and reports no
    // failure. Any other nonzero code breaks the rule.
    if (rc != 0) return rc == SQLD_BAD_DATA_PAGE ? "" : "a row's read answered " + std::to_string(rc);
    for (const sqlz_value& v : values) {
        if (v.flags & SQLZ_VALUE_NULL) continue;
        // A DECIMAL's length is not a byte count: the low byte is the precision and the high byte
        // the scale. Precision 31 takes 16 bytes, 31 digits and a sign at two to the byte.
        const size_t bytes = v.type == SQLV_TYPE_DECIMAL ? size_t(sqlzPackedLength(v.length & 0xFF)) : size_t(v.length);
        if (v.length < 0 || !(inside(v.data, bytes, row, length) ||
                              inside(v.data, bytes, sqldSystemDefaults(), SQLD_SYSTEM_DEFAULT_SIZE)))
            return "a value of a row that read lies outside the row and the defaults";
    }
    return "";
}

// A page the full check passes keeps the rules through an insert, a
// replacement and a removal, each record reading back as written.
std::string mutationProperties(std::vector<uint8_t> page, const uint8_t* data, size_t size) {
    // The page came in by value, so the changes below stay in this copy and the caller can still
    // write the untouched page to disk.
    DataPage d(page.data(), kPage);
    // data[1] and data[2] are also the first two bytes of the page. A length byte of 255 gives 255
    // % 200 = 55; the row may also be empty.
    const uint32_t length = size > 1 ? data[1] % 200 : 20;
    std::vector<uint8_t> row(length, size > 2 ? data[2] : 0x5A);
    kvt::dm::RecordParts parts;
    parts.row = row.data();
    parts.rowLength = length;
    auto same = [&](uint32_t slot) {
        Record r;
        return d.record(slot, &r) == DataPage::Slot::Record && r.length == parts.length() &&
               std::memcmp(r.payload(), parts.row, parts.rowLength) == 0;
    };
    // A negative slot means the insert was refused. The page must pass the full check even then;
    // only the reading back is left out.
    const int slot = d.insert(parts, 0);
    if (!d.check(nullptr)) return "an insert broke a sound page";
    if (slot >= 0 && !same(uint32_t(slot))) return "an inserted record does not read back";
    // The new row is 40 bytes longer than the inserted one, so the record has to grow. assign may
    // move the vector's storage, hence parts.row is set again; same() sees the new parts because
    // it captures them by reference.
    row.assign(length + 40, 0xC3);
    parts.row = row.data();
    parts.rowLength = length + 40;
    if (d.replace(0, parts, 0) && (!d.check(nullptr) || !same(0))) return "a replacement broke the page or its record";
    d.remove(0, 0);
    if (!d.check(nullptr)) return "a removal broke a sound page";
    return "";
}

std::string pageProperties(const std::vector<uint8_t>& page, const SQLD_TCB& t, const uint8_t* data, size_t size,
                           bool* accepted) {
    DataPage d(const_cast<uint8_t*>(page.data()), kPage);
    // The readers' own checks first: every slot, whatever the page says.
    for (uint32_t s = 0; s < SQLD_MAX_SLOTS; ++s) {
        Record r;
        if (d.headerSound() && d.record(s, &r) == DataPage::Slot::Record &&
            !inside(r.bytes, r.length, page.data() + kvt::dm::kArea, d.areaLength()))
            return "a record that reads lies outside the area";
    }
    *accepted = d.check(nullptr);
    if (!*accepted) return "";
    // Reached only by pages that pass the full check. Records of another kind than SQLD_RECORD_ROW
    // are skipped, since their payload is not laid out as a row.
    for (uint32_t s = 0; s < d.slots(); ++s) {
        Record r;
        if (d.record(s, &r) != DataPage::Slot::Record || r.kind() != SQLD_RECORD_ROW) continue;
        bool read = false;
        if (std::string why = rowProperties(t, r.payload(), r.payloadLength(), &read); !why.empty()) return why;
    }
    return mutationProperties(page, data, size);
}

std::string page0Properties(const std::vector<uint8_t>& page, bool* accepted) {
    *accepted = kvt::dm::checkPage0(page.data(), kPage, nullptr);
    if (!*accepted) return "";
    auto* p = const_cast<uint8_t*>(page.data());
    if (!inside(kvt::dm::tirOf(p), kvt::dm::kTirLength, p, kPage) || !inside(kvt::dm::tdrOf(p), SQLD_TDR_SIZE, p, kPage))
        return "page 0's formulas lead outside the page";
    // A null answer is a failure here, because checkPage0 has already passed the page. For the
    // control page, checkDataPageInput takes null as a plain refusal.
    const uint8_t* entries = kvt::dm::fscrEntries(p, kPage, 0);
    if (!entries || !inside(entries, 2 * SQLD_FSCR_INTERVAL, p, kPage)) return "page 0's FSCR lies outside the page";
    return "";
}

// Written as page 1 of the table: every row id and a scan answer a row,
// "no such row" or a refusal of the page, never another code.
std::string storedProperties(Database& db, Table& t, const std::vector<uint8_t>& page, bool sealed, bool accepted) {
    const int opened = db.writePage(t, 1, page);
    if (opened) return "the table did not open over a page 1 it does not read: " + std::to_string(opened);
    auto allowed = [](int rc) {
        return rc == 0 || rc == SQLD_RECORD_NOT_FOUND || rc == SQLD_BAD_DATA_PAGE || rc == SQLD_OBJECT_IN_ERROR ||
               rc == SQLB_BAD_CHECKSUM || rc == SQLB_BAD_PAGE;
    };
    std::vector<uint8_t> record(kPage);
    DataPage d(const_cast<uint8_t*>(page.data()), kPage);
    // A row id is the page number shifted left by eight, with the slot in the low byte: slot 5 of
    // page 1 is 261. The loop tries all 256 values of that byte, whatever the page's slot count.
    for (uint32_t s = 0; s < 256; ++s) {
        uint32_t length = 0;
        const int rc = sqldFetchDirect(nullptr, &t.tcb, 1u << 8 | s, record.data(), kPage, &length);
        if (!allowed(rc)) return "a fetch answered " + std::to_string(rc);
        if (rc != 0) continue;
        bool read = false;
        if (std::string why = rowProperties(t.tcb, record.data(), length, &read); !why.empty()) return why;
        Record r;
        // Bytes are compared only for a sealed page that passed the full check, as otherwise the
        // in-memory slot is no reliable measure. Slots holding another kind of record are left
        // out.
        if (sealed && accepted && d.record(s, &r) == DataPage::Slot::Record && r.kind() == SQLD_RECORD_ROW &&
            (length != r.payloadLength() || std::memcmp(record.data(), r.payload(), length) != 0))
            return "a fetch gave other bytes than its slot holds";
    }
    // A refused fetch can leave the table marked in error. Writing the page again reopens the
    // table, so the scan meets the page itself and not that mark.
    db.writePage(t, 1, page);
    SQLD_SCAN* scan = nullptr;
    if (sqldScanOpen(nullptr, &t.tcb, SQLD_SCAN_NO_LOCK, uint32_t(SQLD_NO_RID), &scan)) return "the scan did not open";
    SQLD_ROW row;
    int rc = 0, rows = 0;
    // The count also bounds a scan that would run in circles: the 257th row stops the loop while
    // rc is still 0.
    while ((rc = sqldRowFetch(scan, &row)) == 0 && ++rows <= 256) {
        bool read = false;
        if (std::string why = rowProperties(t.tcb, row.record, row.length, &read); !why.empty()) {
            sqldmclo(scan);
            return why;
        }
    }
    sqldmclo(scan);
    if (rows > 256) return "a scan of one page gave more than 255 rows";
    return rc == SQLD_NO_MORE_ROWS || allowed(rc) ? "" : "a scan answered " + std::to_string(rc);
}

}  // namespace

DataPageCheck checkDataPageInput(const std::uint8_t* data, std::size_t size) {
    DataPageCheck result;
    if (size == 0) return result;
    Database& db = database();
    // Byte 0x0D, for example, is 1 + 4 + 8: page 0, sealed, on the compressed table.
    const uint8_t what = data[0] & 3;
    const bool sealed = data[0] & 4;
    Table& t = data[0] & 8 ? db.compressed : db.standard;
    if (what == 3) {
        bool read = false;
        result.failure = rowProperties(t.tcb, data + 1, uint32_t(size - 1), &read);
        result.accepted = read;
        return result;
    }
    std::vector<uint8_t> page(kPage, 0);
    std::memcpy(page.data(), data + 1, std::min<size_t>(size - 1, kPage));
    // The number sealed into the header has to agree with where the page is used: 1 and 0 are the
    // places it is written to, and 500 is the number given to fscrEntries below.
    const uint32_t number = what == 0 ? 1 : what == 1 ? 0 : 500;
    if (sealed) seal(page, number);
    if (what == 1) {
        result.failure = page0Properties(page, &result.accepted);
        const int opened = db.writePage(t, 0, page);
        // The page is written and opened even when the check refused it, but the open's answer is
        // judged only for a sealed page that passed.
        if (result.failure.empty() && result.accepted && sealed && opened != 0 && opened != SQLD_BAD_DATA_PAGE)
            result.failure = "a sound page 0 did not open: " + std::to_string(opened);
        // The table is shared with later inputs, and storedProperties demands that it opens, so
        // the saved page 0 goes back whatever the outcome.
        db.writePage(t, 0, db.page0[&t == &db.compressed]);
        return result;
    }
    if (what == 2) {
        std::vector<uint8_t> copy = page;
        const uint8_t* entries = kvt::dm::fscrEntries(copy.data(), kPage, 500);
        result.accepted = entries != nullptr;
        if (entries && !inside(entries, 2 * SQLD_FSCR_INTERVAL, copy.data(), kPage))
            result.failure = "a control page's entries lie outside it";
        return result;
    }
    result.failure = pageProperties(page, t.tcb, data, size, &result.accepted);
    if (result.failure.empty()) result.failure = storedProperties(db, t, page, sealed, result.accepted);
    return result;
}
