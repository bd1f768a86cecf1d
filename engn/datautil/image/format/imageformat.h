// The records of a backup image, written and read field by field over the
// one layout description of kvtimage.h: the media header, the object
// header `sqluboh` of every piece, the tail record and the fixed contents
// of the special objects. Readers bound every length by the bytes they are
// given and refuse a record that does not fit: -2068 for a medium without
// a media header, -2570 for a media header of no known level or length,
// -2054 for a damaged object header or tail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvtimage.h"

// The media header in memory: the 512 bytes of the current layout.
struct SQLU_MEDIA_HEADER {
    uint8_t bytes[KVT_IMG_MEDIA_HEADER];
};

// The media header's fields (texts zero-terminated within their field;
// the two directory texts are 30 raw bytes).
struct sqluMediaHeaderFields {
    char alias[9] = {};
    char timestamp[15] = {};
    int16_t node = 0;
    char instance[9] = {};
    int16_t sequence = 0;
    uint32_t headerLength = KVT_IMG_MEDIA_HEADER;
    uint16_t level = KVT_IMG_ENGINE_LEVEL;
    char database[9] = {};
    uint32_t dbConfig = 0;
    uint16_t localCodepage = 0;
    uint8_t localText[30] = {};
    uint16_t systemCodepage = 0;
    uint8_t systemText[30] = {};
    uint8_t dirByte = 0;
    uint8_t imageFlags = 0;
    uint8_t compressed = 0;
    uint16_t dbFlags = 0;
    uint8_t incremental = 0;
    uint8_t imageKind = 0;
    char codeset[18] = {};
    char territory[36] = {};
    uint32_t transferSize = 0;
    uint32_t sessions = 0;
    int32_t platform = 5;
    uint16_t wholeDatabase = 0;
    char aliasName[9] = {};
    int16_t catalogNode = 0;
    uint16_t identityFlag = 0;
    uint32_t identity = 0;
    uint32_t backupTime = 0;
};

// The platform code of images this platform writes.
inline constexpr int32_t SQLU_PLATFORM_THIS = 5;

// Writes the header: eye-catcher, every field, zero elsewhere (the 512
// bytes; a medium takes the first 504).
void sqluPutMediaHeader(const sqluMediaHeaderFields& fields, SQLU_MEDIA_HEADER& header);
// Reads the fields of a header in the current layout.
void sqluGetMediaHeader(const SQLU_MEDIA_HEADER& header, sqluMediaHeaderFields& fields);

// Reads the media header at the start of a medium (`size` bytes of its
// header block) into `header` and brings it to the current layout
// (sqlumUpgradeMediaHeader): 0, -2068 when the block does not start with
// the eye-catcher, -2570 when its length, level or upgrade is not one a
// reader knows or the block is shorter than the header.
int sqluReadMediaHeader(const uint8_t* block, size_t size, SQLU_MEDIA_HEADER& header);

// Field access on a header in memory.
uint32_t sqluMediaU32(const SQLU_MEDIA_HEADER& header, kvtRecordField field);
uint16_t sqluMediaU16(const SQLU_MEDIA_HEADER& header, kvtRecordField field);
void sqluMediaSetU32(SQLU_MEDIA_HEADER& header, kvtRecordField field, uint32_t value);
void sqluMediaSetU16(SQLU_MEDIA_HEADER& header, kvtRecordField field, uint16_t value);

// The object header of a piece, all fields (older levels read as this).
struct sqluboh {
    uint32_t headerLength = KVT_IMG_OBJECT_HEADER;
    uint32_t pieceLength = 0;
    uint32_t objectSize = 0;
    uint16_t objectNumber = 0;
    uint8_t type = 0;
    uint16_t online = 0;
    char name[258] = {};
    uint16_t flags = 0;
    uint32_t position = 0;
    uint32_t pool = 0;
    uint32_t extraLength = 0;
    uint32_t checkValue = 0;
};

// Writes the 512-byte slot of a piece: eye-catcher, the header, zeros.
void sqluPutObjectHeader(const sqluboh& object, uint8_t* slot);
// Reads the header of the slot at `slot` with `room` bytes left in the
// buffer, in the layout of the image's level word: 0, or -2054 when fewer
// than 512 bytes are left, the eye-catcher is missing or the level is not
// one a reader knows.
int sqluGetObjectHeader(const uint8_t* slot, size_t room, uint16_t levelWord, sqluboh& object);

// Writes the 24-byte tail record at the start of a slot.
void sqluPutTail(uint32_t mediaCount, uint8_t* slot);
// Reads a tail record: 0 with its media count, or -2054 when fewer than 24
// bytes are left, the eye-catcher or length is wrong or the count is not
// from 1 to 999.
int sqluGetTail(const uint8_t* bytes, size_t room, uint32_t& mediaCount);

// A LIST.OF.DATA.POOLS entry of the current level (48 bytes).
struct sqluPoolEntryFields {
    char name[20] = {};
    uint16_t poolId = 0;
    uint32_t classBits = 0;
    uint32_t defFlags = 0;
    uint32_t lsnHigh = 0;
    uint16_t lsnLow = 0;
    uint32_t pages = 0;
    uint32_t value6 = 0;
};
void sqluPutPoolEntry(const sqluPoolEntryFields& entry, uint8_t* out);
// Reads an entry of the image's level (64, 72 or 48 bytes); 0, or -2054
// when `room` is shorter than the level's entry or the level is unknown.
int sqluGetPoolEntry(const uint8_t* bytes, size_t room, uint16_t levelWord, sqluPoolEntryFields& entry);
// How many entries a LIST.OF.DATA.POOLS object of that length holds at that
// level; -1 when the length is not a multiple of the entry size.
int32_t sqluPoolListCount(uint32_t objectLength, uint16_t levelWord);

// The head of COMPRESSION.USER.DATA (16 bytes: 12, options, flags, n).
struct sqluComprHead {
    uint32_t options = 0;
    uint32_t flags = 0;
    uint32_t length = 0;
};
void sqluPutComprHead(const sqluComprHead& head, uint8_t* out);
// 0, or -2054 when the head's length word is not 12 or n passes `room` - 16.
int sqluGetComprHead(const uint8_t* bytes, size_t room, sqluComprHead& head);

// The DL.CONTROL.INFO record: the service's 336 bytes with bytes 8-71
// replaced by the image time stamp and the host name from byte 72.
void sqluPutDlControl(const uint8_t* serviceRecord, const char* timestamp, const char* host, uint8_t* out);

// BACKUP.START.RECORD.MARKER: three 32-bit words.
void sqluPutStartMarker(const uint32_t words[3], uint8_t* out);
void sqluGetStartMarker(const uint8_t* bytes, uint32_t words[3]);
