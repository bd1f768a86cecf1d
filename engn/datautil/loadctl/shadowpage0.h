// Page 0 of an object as the shadow calls read and change it: the page
// header's LSN, and the object header after it (its LSN words and flags at
// the offsets of its layout, or at the fallback offsets).
#pragma once

#include <cstdint>

#include "sqlb.h"

namespace sqlushadow {

inline constexpr const char* kModule = "sqluShadowing.C";

// A page 0 buffer of `pageSize` bytes and where its header keeps its fields.
struct Page0 {
    uint8_t* page = nullptr;
    uint32_t pageSize = 0;
    uint32_t lsnOffset = 0;    // from the page's start
    uint32_t flagsOffset = 0;
    bool fits = false;         // both lie inside the page
};

Page0 page0Of(SQLB_PAGE* page, uint32_t pageSize);
uint32_t flagsOf(const Page0& p);
void setFlags(const Page0& p, uint32_t flags);
void setObjectLsn(const Page0& p, const SQLP_LSN& lsn);
SQLP_LSN pageLsnOf(const SQLB_PAGE* page);
void setPageLsn(SQLB_PAGE* page, const SQLP_LSN& lsn);
bool sameLsn(const SQLP_LSN& a, const SQLP_LSN& b);
// An LSN as the object headers keep it: its low 32 bits, then its high 16.
void putLsnWords(uint8_t* at, const SQLP_LSN& lsn);
SQLP_LSN getLsnWords(const uint8_t* at);

// A failure of a shadow step: its text, code and probe into the diagnostic log.
int report(const char* text, int rc, int probe);

}  // namespace sqlushadow
