// The data manager's control pages. Page 0 of a data object holds three
// control records and no rows: the table information record (slot 0: the
// page count, the append hint, the block-map extent, the row format), the
// free-space control record of pages 0 to 499 (slot 1) and the table
// descriptor record D (slot 2), which the load's records read at
//   page count:  header length + u16 at (header length + 20) + 24
//   FSCR:        header length + u16 at (header length + 22) + 24
//   D:           header length + u16 at (header length + 24) + 4
// (the descriptor's slot counts from the data-page header itself). Every
// 500th later page holds the free-space control record of its group in
// slot 0 and rows in the others. An FSCR entry is a page's free bytes,
// 0 when it has no free slot; page p's entry is entry p mod 500 of page
// p - p mod 500. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>

#include "datapage.h"

namespace kvt::dm {

inline bool isControlPage(uint32_t page) { return page % SQLD_FSCR_INTERVAL == 0; }
inline uint32_t fscrPageOf(uint32_t page) { return page - page % SQLD_FSCR_INTERVAL; }
inline uint32_t fscrEntryOf(uint32_t page) { return page % SQLD_FSCR_INTERVAL; }

// The table information record.
struct TableInfo {
    uint32_t pages = 1;
    int32_t firstFree = SQLD_NO_FREE_PAGE;
    int32_t blockMap = SQLD_NO_BLOCK_MAP;
    uint16_t format = SQLD_FORMAT_STANDARD;
};

// What page 0's table descriptor record says of the table when it is made.
struct TableIdentity {
    uint16_t pool = 0;
    uint16_t table = 0;
    uint16_t columns = 0;
    uint16_t format = SQLD_FORMAT_STANDARD;
    uint32_t maxRecord = 0;
};

// Lays out page 0 (its page header made by sqlbpini): the three records,
// every FSCR entry that of an empty page, page 0's own 0.
void formatPage0(uint8_t* page, uint32_t size, const TableInfo& info, const TableIdentity& identity);
// Lays out a later control page: an empty data page with the FSCR record of
// its group in slot 0, its own entry its free bytes.
void formatFscrPage(uint8_t* page, uint32_t size);

// Page 0 as its readers find it: three slots, the records of their kinds
// and lengths where the formulas above lead, none overlapping.
bool checkPage0(const uint8_t* page, uint32_t size, std::string* why);
// Page 0's records; only after checkPage0 passed.
uint8_t* tirOf(uint8_t* page);
uint8_t* tdrOf(uint8_t* page);
TableInfo readTableInfo(const uint8_t* page);
void writeTableInfo(uint8_t* page, const TableInfo& info);
TableIdentity readIdentity(const uint8_t* page);

// The FSCR entries of a control page (page 0 or a multiple of 500): null
// when its record is missing or not the record it must be.
uint8_t* fscrEntries(uint8_t* page, uint32_t size, uint32_t pageNumber);

}  // namespace kvt::dm
