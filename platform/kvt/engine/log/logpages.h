// The log's bytes, pure and without exports (the engine, its tests and the
// fuzzer share them): the LSN rule, log pages (a 12-byte header, 4080 bytes
// of the record stream, a CRC-32C trailer), record headers, the reader of
// the record stream over a chain of pages, and the log control file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sqlb.h"

namespace kvt::log {

inline constexpr uint32_t kPage = 4096;
inline constexpr uint32_t kPageHeader = 12;
inline constexpr uint32_t kPageData = 4080;
inline constexpr uint32_t kRecordHeader = 20;
inline constexpr uint32_t kRecordMax = 1u << 20;
inline constexpr uint32_t kControlSize = 12288;
inline constexpr uint16_t kNoRecord = 0xFFFF;

// The LSN of record position p, and back (an LSN inside a page's header
// or trailer is taken as the next record byte).
uint64_t lsnOfPosition(uint64_t position);
uint64_t positionOfLsn(uint64_t lsn);
uint64_t lsnValue(const SQLP_LSN& lsn);
SQLP_LSN toLsn(uint64_t value);
// A kind of logrecords.def.
bool knownKind(uint32_t kind);

struct RecordHeader {
    uint32_t length = 0;  // header included
    uint16_t kind = 0;
    uint16_t flags = 0;
    uint32_t unit = 0;
    uint64_t previous = 0;  // the unit's previous record's LSN
    uint16_t partType = 0;
};
void encodeHeader(const RecordHeader& h, uint8_t* out);
RecordHeader decodeHeader(const uint8_t* in);

// The header's first eight bytes: the page number in the low 48 bits, and
// above it the flush mark, 0x8000 | the page's place among the pages one
// flush wrote (pages of older logs have none). A flush writes at most
// kFlushRun pages before its sync, so that a reader can tell the pages of a
// flush torn at the end of the log from those of an earlier, synced one.
inline constexpr uint32_t kFlushRun = 256;
inline constexpr uint16_t kFlushMark = 0x8000;
// Writes page number, used bytes and first record offset into the header
// (the page the first of its flush) and the CRC into the trailer.
void sealPage(uint8_t* page, uint64_t number, uint16_t used, uint16_t firstRecord);
// Sets a sealed page's place in its flush (below kFlushRun) and its CRC again.
void stampFlush(uint8_t* page, uint16_t place);
// The flush mark of a page: 0 on a page of an older log.
uint16_t flushMark(const uint8_t* page);
enum class PageState { Sound, Broken, Other };
// Sound: checksum and fields hold and it is page `number`; Other: sound but
// another page (a file reused); Broken: anything else (torn, damaged, never written).
PageState checkPage(const uint8_t* page, uint64_t number);
uint16_t pageUsed(const uint8_t* page);

struct Record {
    uint64_t position = 0;
    RecordHeader header;
    std::vector<uint8_t> body;
};

// Reads the record stream from `start` (a record's position) page by page:
// `readPage` fills a page by its number and answers false where the log has
// none. The log ends at the first page that is missing, broken or another's
// (its units are losers) when that page belongs to the last flush: the
// pages after it that pass their checks were written by the same flush (a
// flush torn by a crash). A page after it that a later flush wrote (or, in
// an older log, a sound next page), or a page before `knownEnd`, makes it
// damage, and the scan fails with a text in `why`. A record's length must
// fit the page chain and its kind be known. `end` gets the position the
// writer goes on from; `staleTo` the page after the last one past the end
// that passes its checks (0: none), which the writer wipes before it goes
// on, so that no later scan takes them for its own.
struct ScanResult {
    bool damaged = false;
    std::string why;
    uint64_t end = 0;
    uint64_t staleTo = 0;
};
ScanResult scanRecords(uint64_t start, uint64_t knownEnd, const std::function<bool(uint64_t, uint8_t*)>& readPage,
                       const std::function<bool(const Record&)>& onRecord);

// The log control file SQLOGCTL.LFH: two copies of 12288 bytes, each with
// its CRC-32C in its last four bytes; the sound copy of the higher sequence
// counts.
struct Control {
    uint32_t flags = 0;              // SQLP_LFH_*
    uint32_t marker[3] = {0, 0, 0};  // the start marker: the mark, the creation time, the chain
    uint64_t headPosition = 0;       // restart scans from here
    uint32_t firstActiveFile = 0;
    uint32_t currentFile = 0;
    uint64_t nextPosition = 0;       // the position when the copy was written
    uint32_t fileSize = 0;           // pages of a log file
    uint32_t backupPending = 0;
    uint64_t nextUnit = 1;
    uint64_t basePosition = 0;       // the log's first position
    uint64_t sequence = 0;
};
inline constexpr uint32_t kControlMark = 0x4B4C4648;  // "HFLK"
void encodeControl(const Control& c, uint8_t* copy);
bool decodeControl(const uint8_t* copy, Control* c);
// The control of a file's bytes: false when neither copy is sound.
bool readControl(const uint8_t* bytes, size_t size, Control* c);

}  // namespace kvt::log
