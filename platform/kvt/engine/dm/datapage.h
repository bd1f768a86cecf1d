// A data page in memory (tables/datarecords.def): the page header of the
// page store (48 bytes), then the 20-byte data-page header (slot count, free
// bytes, longest record, free-block pointer) and the area behind it, where
// the slot directory grows up from the start and the records grow down from
// the end. A slot holds its record's offset in the area, 0 when empty. A
// record is {kind, 0, length (its header included)} and its bytes.
//
// The page may come from a disk that holds anything: every reader checks
// what it follows (headerSound on every fix, the record's bounds on every
// access, check() in full before the page is rewritten), and answers Bad
// rather than read outside the page. Pure: no I/O, no locks.
#pragma once

#include <cstdint>
#include <string>

#include "kvtnumbers.h"

namespace kvt::dm {

inline constexpr uint32_t kBody = SQLB_PAGE_HEADER_SIZE;                   // the data-page header
inline constexpr uint32_t kArea = SQLB_PAGE_HEADER_SIZE + SQLD_DATA_HEADER_SIZE;  // the area

inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

inline constexpr uint32_t kNoRid = uint32_t(SQLD_NO_RID);
inline uint32_t ridOf(uint32_t page, uint32_t slot) { return page << SQLD_RID_SLOT_BITS | slot; }
inline uint32_t pageOf(uint32_t rid) { return rid >> SQLD_RID_SLOT_BITS; }
inline uint32_t slotOf(uint32_t rid) { return rid & ((1u << SQLD_RID_SLOT_BITS) - 1); }

// A record on a page: its bytes from its header on.
struct Record {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint8_t kind() const { return bytes[0]; }
    const uint8_t* payload() const { return bytes + SQLD_RECORD_HEADER_SIZE; }
    uint32_t payloadLength() const { return length - SQLD_RECORD_HEADER_SIZE; }
};

// What a record is made of: its kind, a prefix (an overflow's home row id,
// a pointer's target) and the row.
struct RecordParts {
    uint8_t kind = SQLD_RECORD_ROW;
    const uint8_t* prefix = nullptr;
    uint32_t prefixLength = 0;
    const uint8_t* row = nullptr;
    uint32_t rowLength = 0;
    uint32_t length() const { return SQLD_RECORD_HEADER_SIZE + prefixLength + rowLength; }
};

class DataPage {
public:
    DataPage(uint8_t* page, uint32_t pageSize) : p_(page), size_(pageSize) {}

    enum class Slot { Empty, Record, Bad };

    uint32_t areaLength() const { return size_ - kArea; }
    uint32_t slots() const { return get16(p_ + kBody); }
    uint32_t freeBytes() const { return get16(p_ + kBody + 2); }
    uint32_t longest() const { return get16(p_ + kBody + 8); }
    uint32_t freeEnd() const { return get16(p_ + kBody + 10); }

    // A page of zero bytes only: never written, so without rows.
    bool blank() const;
    // A page the data manager has laid out (an empty page the store made
    // has a data-page header of zeros).
    bool laidOut() const { return freeEnd() != 0 || slots() != 0; }
    // Lays out an empty page: the body cleared, the data-page header of no
    // records (the page header is the page store's, sqlbpini).
    void format();
    // The header words, checked on every fix: the page header's lengths,
    // a slot count of at most 255 whose directory ends before the free-block
    // pointer, which lies in the area, and free bytes that fit the area.
    bool headerSound() const;
    // The record of `slot`, its bounds checked: Empty for an empty slot or
    // one past the count, Bad for a record outside the area, over the slot
    // directory, or with a length below its header.
    Slot record(uint32_t slot, Record* record) const;
    // Everything: the header, every record, no two overlapping, the free
    // bytes not above what the records leave. `why` says what failed.
    bool check(std::string* why) const;

    // Whether a record of `length` bytes (taking at least `minimum` of the
    // free bytes) finds room: a free slot or a new one, and the free bytes.
    bool fits(uint32_t length, uint32_t minimum) const;
    // Places the record at the lowest empty slot or a new one, compacting
    // the records first when the free bytes lie in holes; answers the slot,
    // -1 when it does not fit.
    int insert(const RecordParts& parts, uint32_t minimum);
    // Writes the record at `slot` into a place of its own: in place when it
    // is not longer than the one there, else elsewhere on the page when the
    // page has room; false when it does not fit.
    bool replace(uint32_t slot, const RecordParts& parts, uint32_t minimum);
    // Frees the slot; the count shrinks over empty slots at its end.
    void remove(uint32_t slot, uint32_t minimum);
    // The free bytes a free-space control record notes: 0 when no slot is free.
    uint32_t usableFree() const;

private:
    uint8_t* area() const { return p_ + kArea; }
    uint32_t slotOffset(uint32_t slot) const { return get16(area() + 2 * slot); }
    void setSlot(uint32_t slot, uint32_t offset) { put16(area() + 2 * slot, offset); }
    void setFree(uint32_t v) { put16(p_ + kBody + 2, v); }
    void setFreeEnd(uint32_t v) { put16(p_ + kBody + 10, v); }
    void setSlots(uint32_t v) { put16(p_ + kBody, v); }
    // The hint of empty slots below the count, which spares an insert the
    // walk of a directory without one.
    uint32_t emptyHint() const { return get16(p_ + kBody + 4); }
    void setEmptyHint(uint32_t v) { put16(p_ + kBody + 4, v); }
    int freeSlot() const;
    // The contiguous bytes between the directory (grown to `slots`) and the
    // free-block pointer.
    uint32_t gap(uint32_t slots) const;
    void write(uint32_t offset, const RecordParts& parts);
    void compact();

    uint8_t* p_;
    uint32_t size_;
};

// The room a record takes of a page's free bytes.
inline uint32_t spaceOf(uint32_t length, uint32_t minimum) { return length > minimum ? length : minimum; }

}  // namespace kvt::dm
