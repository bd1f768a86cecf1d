#include "tablepages.h"

#include <algorithm>
#include <array>

#include "dmrecords.h"

namespace kvt::dm {

namespace {

// Slot 2 of page 0 counts from the data-page header, the others from the end of it.
constexpr uint32_t kTdrSlotBias = SQLD_DATA_HEADER_SIZE;

uint8_t* insertControl(DataPage& d, uint8_t* page, uint32_t length) {
    static const std::array<uint8_t, kFscrLength> zeros{};
    RecordParts parts;
    parts.kind = SQLD_RECORD_CONTROL;
    parts.row = zeros.data();
    parts.rowLength = length - SQLD_RECORD_HEADER_SIZE;
    const int slot = d.insert(parts, 0);
    return page + kArea + get16(page + kArea + 2 * uint32_t(slot));
}

void fillEntries(uint8_t* entries, uint32_t value) {
    for (uint32_t i = 0; i < SQLD_FSCR_INTERVAL; ++i) put16(entries + 2 * i, value);
}

}  // namespace

void formatPage0(uint8_t* page, uint32_t size, const TableInfo& info, const TableIdentity& identity) {
    DataPage d(page, size);
    d.format();
    insertControl(d, page, kTirLength);
    uint8_t* fscr = insertControl(d, page, kFscrLength);
    uint8_t* tdr = insertControl(d, page, kTdrLength);
    put16(page + kArea + 4, get16(page + kArea + 4) + kTdrSlotBias);
    writeTableInfo(page, info);
    uint8_t* D = tdr + SQLD_RECORD_HEADER_SIZE;
    kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_pool, identity.pool);
    kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_table, identity.table);
    kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_columns, identity.columns);
    kvtPut16(D, SQLD_TDR_SIZE, SQLDF_tdr_format, identity.format);
    kvtPut32(D, SQLD_TDR_SIZE, SQLDF_tdr_max_record, identity.maxRecord);
    // Page 0 takes no rows: its own entry says so.
    fillEntries(fscr + SQLD_RECORD_HEADER_SIZE, d.areaLength());
    put16(fscr + SQLD_RECORD_HEADER_SIZE, 0);
}

void formatFscrPage(uint8_t* page, uint32_t size) {
    DataPage d(page, size);
    d.format();
    uint8_t* fscr = insertControl(d, page, kFscrLength);
    fillEntries(fscr + SQLD_RECORD_HEADER_SIZE, d.areaLength());
    put16(fscr + SQLD_RECORD_HEADER_SIZE, d.usableFree());
}

bool checkPage0(const uint8_t* page, uint32_t size, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    DataPage d(const_cast<uint8_t*>(page), size);
    if (!d.headerSound()) return fail("page 0's data-page header does not fit the page");
    if (d.slots() != 3) return fail("page 0 does not hold its three records");
    Record tir, fscr;
    if (d.record(0, &tir) != DataPage::Slot::Record || tir.kind() != SQLD_RECORD_CONTROL || tir.length != kTirLength)
        return fail("page 0's table information record is missing or of another length");
    if (d.record(1, &fscr) != DataPage::Slot::Record || fscr.kind() != SQLD_RECORD_CONTROL ||
        fscr.length != kFscrLength)
        return fail("page 0's free-space control record is missing or of another length");
    const uint32_t raw = get16(page + kArea + 4);
    if (raw < kTdrSlotBias) return fail("page 0's descriptor slot lies inside the data-page header");
    const uint32_t at = raw - kTdrSlotBias;
    if (at <= d.freeEnd() || at > d.areaLength() || kTdrLength > d.areaLength() - at)
        return fail("page 0's descriptor record lies outside the area");
    const uint8_t* tdr = page + kArea + at;
    if (tdr[0] != SQLD_RECORD_CONTROL || tdr[1] != 0 || get16(tdr + 2) != kTdrLength)
        return fail("page 0's descriptor record is not one");
    std::array<std::pair<const uint8_t*, uint32_t>, 3> spans = {
        {{tir.bytes, tir.length}, {fscr.bytes, fscr.length}, {tdr, kTdrLength}}};
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].first + spans[i - 1].second) return fail("page 0's records overlap");
    if (d.freeBytes() + kTirLength + kFscrLength + kTdrLength + 6 > d.areaLength())
        return fail("page 0's free bytes pass what its records leave");
    return true;
}

uint8_t* tirOf(uint8_t* page) {
    const uint32_t header = get16(page);
    return page + header + SQLD_DATA_HEADER_SIZE + get16(page + header + SQLDF_dph_slot0.offset);
}

uint8_t* tdrOf(uint8_t* page) {
    const uint32_t header = get16(page);
    return page + header + get16(page + header + SQLDF_dph_slot0.offset + 2 * SQLD_TDR_SLOT) +
           SQLD_RECORD_HEADER_SIZE;
}

TableInfo readTableInfo(const uint8_t* page) {
    const uint8_t* r = tirOf(const_cast<uint8_t*>(page));
    TableInfo info;
    uint32_t pages = 0, first = 0, block = 0;
    uint16_t format = 0;
    kvtGet32(r, kTirLength, SQLDF_tir_pages, &pages);
    kvtGet32(r, kTirLength, SQLDF_tir_first_free, &first);
    kvtGet32(r, kTirLength, SQLDF_tir_block_map, &block);
    kvtGet16(r, kTirLength, SQLDF_tir_format, &format);
    info.pages = pages;
    info.firstFree = int32_t(first);
    info.blockMap = int32_t(block);
    info.format = format;
    return info;
}

void writeTableInfo(uint8_t* page, const TableInfo& info) {
    uint8_t* r = tirOf(page);
    kvtPut32(r, kTirLength, SQLDF_tir_pages, info.pages);
    kvtPut32(r, kTirLength, SQLDF_tir_first_free, uint32_t(info.firstFree));
    kvtPut32(r, kTirLength, SQLDF_tir_block_map, uint32_t(info.blockMap));
    kvtPut16(r, kTirLength, SQLDF_tir_format, info.format);
}

TableIdentity readIdentity(const uint8_t* page) {
    const uint8_t* D = tdrOf(const_cast<uint8_t*>(page));
    TableIdentity id;
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_pool, &id.pool);
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_table, &id.table);
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_columns, &id.columns);
    kvtGet16(D, SQLD_TDR_SIZE, SQLDF_tdr_format, &id.format);
    kvtGet32(D, SQLD_TDR_SIZE, SQLDF_tdr_max_record, &id.maxRecord);
    return id;
}

uint8_t* fscrEntries(uint8_t* page, uint32_t size, uint32_t pageNumber) {
    if (!isControlPage(pageNumber)) return nullptr;
    DataPage d(page, size);
    Record r;
    if (!d.headerSound() || d.record(pageNumber == 0 ? SQLD_FSCR_SLOT_PAGE0 : SQLD_FSCR_SLOT, &r) !=
                                DataPage::Slot::Record ||
        r.kind() != SQLD_RECORD_CONTROL || r.length != kFscrLength)
        return nullptr;
    return const_cast<uint8_t*>(r.payload());
}

}  // namespace kvt::dm
