/*
 * Turns positions, log pages, record headers and control copies into bytes and back, and reads a
 * chain of pages as one stream of records. scanRecords drives the reading: checkPage judges a
 * page, an Assembler joins the records split over pages and hands them to the caller's function,
 * and laterFlush decides whether a failing page is the log's end or damage. Nothing is kept
 * between calls. A page must be sealed before stampFlush marks it, and a checksum is computed
 * after the bytes it covers.
 */
#include "logpages.h"

#include <algorithm>
#include <cstring>

#include "crc32c.h"
#include "datapage.h"
#include "kvtnumbers.h"

namespace kvt::log {

using kvt::dm::get16;
using kvt::dm::get32;
using kvt::dm::put16;
using kvt::dm::put32;

namespace {

uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
// The low word goes first, which leaves bits 48 to 63 in bytes 6 and 7: sealPage sets the flush
// mark through this word, stampFlush and flushMark reach it there alone.
void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}
// Highest byte first, so comparing the bytes orders them like the numbers; bits above 48 are
// dropped.
void put48be(uint8_t* p, uint64_t v) {
    for (int i = 5; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}
uint64_t get48be(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v = v << 8 | p[i];
    return v;
}
uint32_t crc(const uint8_t* p, size_t n) { return kvt::storage::crc32c(0, p, n); }

}  // namespace

// Each full page before p adds its 16 bytes of header and trailer: position 4079 gives 4091,
// position 4080 gives 4108, which is byte 12 of page 1.
uint64_t lsnOfPosition(uint64_t p) { return p + 16 * (p / kPageData) + kPageHeader; }

uint64_t positionOfLsn(uint64_t lsn) {
    const uint64_t page = lsn / kPage, offset = lsn % kPage;
    if (offset < kPageHeader) return page * kPageData;
    // An LSN in the trailer moves on to the next page: 4093 gives position 4080.
    if (offset >= kPageHeader + kPageData) return (page + 1) * kPageData;
    return page * kPageData + (offset - kPageHeader);
}

uint64_t lsnValue(const SQLP_LSN& lsn) { return get48be(lsn.bytes); }

SQLP_LSN toLsn(uint64_t value) {
    SQLP_LSN l;
    put48be(l.bytes, value);
    return l;
}

// The list expands to one case label per record kind and its plain numbers to nothing, so a kind
// added there is accepted here without a change.
bool knownKind(uint32_t kind) {
    switch (kind) {
#define KVT_LOG_RECORD(name, kind, body, writer, meaning) case kind:
#define KVT_NUMBER(name, value, meaning)
#include "logrecords.def"
#undef KVT_LOG_RECORD
#undef KVT_NUMBER
        return true;
    default:
        return false;
    }
}

void encodeHeader(const RecordHeader& h, uint8_t* out) {
    put32(out, h.length);
    put16(out + 4, h.kind);
    put16(out + 6, h.flags);
    put32(out + 8, h.unit);
    put48be(out + 12, h.previous);
    put16(out + 18, h.partType);
}

RecordHeader decodeHeader(const uint8_t* in) {
    RecordHeader h;
    h.length = get32(in);
    h.kind = uint16_t(get16(in + 4));
    h.flags = uint16_t(get16(in + 6));
    h.unit = get32(in + 8);
    h.previous = get48be(in + 12);
    h.partType = uint16_t(get16(in + 18));
    return h;
}

constexpr uint64_t kNumberMask = (uint64_t(1) << 48) - 1;

// The CRC covers everything before the trailer, padding included, so it comes last. `page` must
// hold kPage bytes.
void sealPage(uint8_t* page, uint64_t number, uint16_t used, uint16_t firstRecord) {
    put64(page, (number & kNumberMask) | uint64_t(kFlushMark) << 48);
    put16(page + 8, used);
    put16(page + 10, firstRecord);
    put32(page + kPage - 4, crc(page, kPage - 4));
}

void stampFlush(uint8_t* page, uint16_t place) {
    put16(page + 6, uint16_t(kFlushMark | place));
    put32(page + kPage - 4, crc(page, kPage - 4));
}

uint16_t flushMark(const uint8_t* page) { return uint16_t(get16(page + 6)); }

uint16_t pageUsed(const uint8_t* page) { return uint16_t(get16(page + 8)); }

PageState checkPage(const uint8_t* page, uint64_t number) {
    if (get32(page + kPage - 4) != crc(page, kPage - 4)) return PageState::Broken;
    const uint32_t used = get16(page + 8), first = get16(page + 10);
    // A record can only start on a used byte, so an empty page must carry kNoRecord, as must one
    // holding only the middle of a record.
    if (used > kPageData || (first != kNoRecord && first >= used)) return PageState::Broken;
    const uint16_t mark = flushMark(page);
    // With a mark present the top bit must be set and the place be below 256: 0x80FF passes,
    // 0x8100 does not.
    if (mark != 0 && (!(mark & kFlushMark) || (mark & ~kFlushMark) >= kFlushRun)) return PageState::Broken;
    // The number is compared last, so Other is said only of a page whose checksum and fields hold.
    return (get64(page) & kNumberMask) == number ? PageState::Sound : PageState::Other;
}

namespace {

// Collects a record's bytes as they come over the pages.
class Assembler {
public:
    // Keeps a reference to the function, which must outlive the assembler.
    explicit Assembler(const std::function<bool(const Record&)>& onRecord) : onRecord_(onRecord) {}
    // Takes bytes of the stream at `position`; false with `why` on a record that cannot be.
    bool take(const uint8_t* p, uint32_t n, uint64_t position, std::string* why, bool* stop) {
        while (n > 0 && !*stop) {
            if (bytes_.empty()) start_ = position;
            // First the header is wanted, then the whole record. A 100-byte record with 30 bytes
            // left on its page takes 20, then 10, and the remaining 70 from the next page.
            const uint32_t want = bytes_.size() < kRecordHeader ? kRecordHeader : record_.header.length;
            const uint32_t take = std::min<uint32_t>(n, want - uint32_t(bytes_.size()));
            bytes_.insert(bytes_.end(), p, p + take);
            p += take, n -= take, position += take;
            if (bytes_.size() == kRecordHeader && want == kRecordHeader) {
                record_.header = decodeHeader(bytes_.data());
                // Checked before the length is used: one below 20 would make the subtraction above
                // wrap around, and the upper limit bounds what is collected.
                if (record_.header.length < kRecordHeader || record_.header.length > kRecordMax) {
                    *why = "a record at position " + std::to_string(start_) + " has the length " +
                           std::to_string(record_.header.length);
                    return false;
                }
                if (!knownKind(record_.header.kind)) {
                    *why = "a record at position " + std::to_string(start_) + " has the unknown kind " +
                           std::to_string(record_.header.kind);
                    return false;
                }
            }
            // Not an else of the header step: a record without a body is complete as soon as its
            // header is.
            if (bytes_.size() >= kRecordHeader && bytes_.size() == record_.header.length) {
                record_.position = start_;
                record_.body.assign(bytes_.begin() + kRecordHeader, bytes_.end());
                bytes_.clear();
                if (!onRecord_(record_)) *stop = true;
            }
        }
        return true;
    }
    bool between() const { return bytes_.empty(); }
    void dropPartial() { bytes_.clear(); }

private:
    const std::function<bool(const Record&)>& onRecord_;
    std::vector<uint8_t> bytes_;
    uint64_t start_ = 0;
    Record record_;
};

// Whether a flush later than the one of page `broken` wrote a page after
// it: that flush came after the sync of the broken page's one. A flush
// writes at most kFlushRun pages, so the pages of the broken page's flush
// lie within kFlushRun of it. `staleTo` gets the page after the last sound
// one of that flush.
bool laterFlush(uint64_t broken, const std::function<bool(uint64_t, uint8_t*)>& readPage, std::vector<uint8_t>& page,
                uint64_t* staleTo) {
    uint64_t limit = broken + kFlushRun;
    for (uint64_t p = broken + 1; p < limit; ++p) {
        if (!readPage(p, page.data())) break;
        // Pages of a torn flush may reach the disk in any order, so gaps are passed over.
        if (checkPage(page.data(), p) != PageState::Sound) continue;
        const uint16_t mark = flushMark(page.data());
        // An older log's page tells no flush: a sound next page is damage, as it was there.
        if (mark == 0) {
            if (p == broken + 1) return true;
            continue;
        }
        // With page 10 broken, page 12 marked 0x8001 puts its flush's start at 11, a later flush;
        // marked 0x8003 it starts at 9, the same flush.
        const uint64_t flushStart = p - (mark & ~kFlushMark);
        if (flushStart > broken) return true;
        // Once the flush's start is known, its reach is too: a start at 9 ends the search before
        // page 265.
        limit = std::min(limit, flushStart + kFlushRun);
        *staleTo = p + 1;
    }
    return false;
}

}  // namespace

ScanResult scanRecords(uint64_t start, uint64_t knownEnd, const std::function<bool(uint64_t, uint8_t*)>& readPage,
                       const std::function<bool(const Record&)>& onRecord) {
    ScanResult result;
    std::vector<uint8_t> page(kPage), next(kPage);
    Assembler assembler(onRecord);
    uint64_t number = start / kPageData;
    // The offset counts for the first page only; the assembler starts empty, so it must point at a
    // record's first byte.
    uint32_t offset = uint32_t(start % kPageData);
    bool stop = false;
    for (;; ++number, offset = 0) {
        const bool present = readPage(number, page.data());
        if (!present || checkPage(page.data(), number) != PageState::Sound) {
            uint64_t staleTo = 0;
            // laterFlush is asked first, so `staleTo` is filled whatever `knownEnd` says. With
            // `knownEnd` at 12240, a failing page 2 is damage, while page 3 may be the end.
            if (laterFlush(number, readPage, next, &staleTo) || (number + 1) * kPageData <= knownEnd) {
                result.damaged = true;
                result.why = "log page " + std::to_string(number) + " fails its checks before the end of the log";
            }
            // The end is a page's start even if a record was left half collected; the writer's
            // next page begins a flush, which makes a later scan drop that half.
            result.end = number * kPageData;
            result.staleTo = staleTo;
            return result;
        }
        // No record runs from one flush into the next: the part of one before
        // the first page of a flush was cut by a crash (a torn flush the
        // restart ended the log in; its unit never committed).
        if (flushMark(page.data()) == kFlushMark) assembler.dropPartial();
        const uint32_t used = pageUsed(page.data());
        // An offset equal to `used` is allowed: nothing is taken here and the scan goes on with
        // the next page.
        if (offset > used) {
            result.damaged = true;
            result.why = "the scan's start lies past the records of log page " + std::to_string(number);
            return result;
        }
        if (!assembler.take(page.data() + kPageHeader + offset, used - offset, number * kPageData + offset,
                            &result.why, &stop)) {
            result.damaged = true;
            return result;
        }
        if (stop) {
            // A stop by the caller reports the end of the page's used bytes, not of the record it
            // stopped at.
            result.end = number * kPageData + used;
            return result;
        }
        // A record may cross only a full page; after a page closed early the rest is padding, so
        // an open record there can never be completed.
        if (used < kPageData && !assembler.between()) {
            result.damaged = true;
            result.why = "a record runs past the end of closed log page " + std::to_string(number);
            return result;
        }
    }
}

void encodeControl(const Control& c, uint8_t* copy) {
    std::memset(copy, 0, kControlSize);
    put32(copy, c.flags);
    for (int i = 0; i < 3; ++i) put32(copy + 4 + 4 * i, c.marker[i]);
    // The head is stored twice, as an LSN and as a position, and decodeControl compares the two.
    put48be(copy + 16, lsnOfPosition(c.headPosition));
    put64(copy + 24, c.headPosition);
    put32(copy + 32, c.firstActiveFile);
    put32(copy + 36, c.currentFile);
    put64(copy + 40, c.nextPosition);
    put32(copy + 48, c.fileSize);
    put32(copy + 52, c.backupPending);
    put64(copy + 56, c.nextUnit);
    put64(copy + 64, c.basePosition);
    put64(copy + 72, c.sequence);
    put32(copy + kControlSize - 4, crc(copy, kControlSize - 4));
}

bool decodeControl(const uint8_t* copy, Control* c) {
    if (get32(copy + kControlSize - 4) != crc(copy, kControlSize - 4) || get32(copy + 4) != kControlMark)
        return false;
    c->flags = get32(copy);
    for (int i = 0; i < 3; ++i) c->marker[i] = get32(copy + 4 + 4 * i);
    c->headPosition = get64(copy + 24);
    c->firstActiveFile = get32(copy + 32);
    c->currentFile = get32(copy + 36);
    c->nextPosition = get64(copy + 40);
    c->fileSize = get32(copy + 48);
    c->backupPending = get32(copy + 52);
    c->nextUnit = get64(copy + 56);
    c->basePosition = get64(copy + 64);
    c->sequence = get64(copy + 72);
    // The fields are already filled when these checks fail, so `c` counts only on true. A file
    // size of zero is refused because page numbers are divided by it.
    return c->fileSize > 0 && c->headPosition <= c->nextPosition && c->basePosition <= c->headPosition &&
           lsnValue(toLsn(lsnOfPosition(c->headPosition))) == get48be(copy + 16);
}

bool readControl(const uint8_t* bytes, size_t size, Control* c) {
    Control copies[2];
    bool sound[2] = {false, false};
    for (int i = 0; i < 2; ++i)
        if (size >= size_t(i + 1) * kControlSize) sound[i] = decodeControl(bytes + i * kControlSize, &copies[i]);
    if (!sound[0] && !sound[1]) return false;
    // On equal sequences the first copy wins; installControl writes both alike.
    const int pick = sound[0] && sound[1] ? (copies[1].sequence > copies[0].sequence ? 1 : 0) : (sound[0] ? 0 : 1);
    *c = copies[pick];
    return true;
}

}  // namespace kvt::log
