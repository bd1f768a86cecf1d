// The header every page carries (tables/storagerecords.def, PAGE): its
// layout, its checksum, and the checks of a page read from disk.
#pragma once

#include <cstdint>

#include "sqlb.h"

namespace kvt::storage {

// The page's checksum as its checksum word must hold it.
uint32_t pageChecksum(const uint8_t* page, uint32_t size);
// A page of zero bytes only: never written.
bool blankPage(const uint8_t* page, uint32_t size);
// Lays out an empty page: the body zero.
void formatPage(uint8_t* page, uint32_t size, uint32_t objectPage, uint32_t poolPage, const SQLP_LSN& lsn);
void stampChecksum(uint8_t* page, uint32_t size);

uint32_t pageObjectNumber(const uint8_t* page);
uint32_t pagePoolNumber(const uint8_t* page);
SQLP_LSN pageLsn(const uint8_t* page);

// Checks a page read from disk: its checksum, then that it carries the
// numbers asked for (objectPage; poolPage unless SQLB_NO_PAGE). 0,
// SQLB_BAD_CHECKSUM or SQLB_BAD_PAGE, with one diagnostic entry naming
// the page; a blank page passes.
int checkReadPage(const uint8_t* page, uint32_t size, uint16_t pool, uint16_t object, uint32_t objectPage,
                  uint32_t poolPage);
// The same checks, quiet, for a page that was written: true when it passes.
bool soundReadPage(const uint8_t* page, uint32_t size, uint32_t objectPage, uint32_t poolPage);

inline const uint8_t* bytesOf(const SQLB_PAGE* page) { return reinterpret_cast<const uint8_t*>(page); }
inline uint8_t* bytesOf(SQLB_PAGE* page) { return reinterpret_cast<uint8_t*>(page); }

}  // namespace kvt::storage
