// The layout of a backup image on its media, one description for every
// writer and reader of images: the utility library's readers and writers and
// the image walker kvtimg, which reads images with code of its own. Header
// only, C linkage, no code of either side.
//
// A medium is a 4096-byte media header block (the media header, 504 bytes
// as written, then zero bytes) followed by transfer buffers of the image's
// transfer size (media header field media_transfer_size). A buffer holds
// pieces one after another from its start: a 512-byte slot whose first 312
// bytes are the object header, then the piece's data. After the last piece
// of the image comes the 24-byte tail record at the start of a slot of its
// own; the buffer that holds it is written only up to the 4096-byte page
// after its last used byte. Records are little-endian and read field by
// field (tables/imagerecords.def, kvtrecord.h); the object types are
// tables/imageobjects.def.
//
// The order of an image's sections, as every backup writes it and every
// checker of an image reads it, is sqluImageOrderCheck below.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kvtrecord.h"

#ifdef __cplusplus
extern "C" {
#endif

// The records' fields: KVT_IMG_<field> (C++: a kvtRecordField; C: the
// enumeration constants KVT_IMG_<field>_OFFSET and _WIDTH).
#ifdef __cplusplus
#define KVT_FIELD(field, record, offset, width, meaning) inline constexpr kvtRecordField KVT_IMG_##field = {offset, width};
#else
#define KVT_FIELD(field, record, offset, width, meaning) \
    enum { KVT_IMG_##field##_OFFSET = (offset), KVT_IMG_##field##_WIDTH = (width) };
#endif
#include "imagerecords.def"
#undef KVT_FIELD

// The object types: SQLUB_OBJ_<kind> (tables/imageobjects.def).
#ifdef __cplusplus
#define KVT_IMAGE_OBJECT(constant, type, name, phase, unit, whole, writer) inline constexpr int32_t constant = (type);
#else
#define KVT_IMAGE_OBJECT(constant, type, name, phase, unit, whole, writer) enum { constant = (type) };
#endif
#include "imageobjects.def"
#undef KVT_IMAGE_OBJECT

// Sizes of the layout.
#define KVT_IMG_MEDIA_BLOCK 4096u           // the media header block at the start of a medium
#define KVT_IMG_MEDIA_HEADER 512u           // the media header in memory
#define KVT_IMG_MEDIA_HEADER_WRITTEN 504u   // the media header as written
#define KVT_IMG_SLOT 512u                   // the header slot of a piece
#define KVT_IMG_OBJECT_HEADER 312u          // the object header within its slot
#define KVT_IMG_TAIL 24u                    // the tail record
#define KVT_IMG_PAGE 4096u                  // transfer sizes are multiples of it
#define KVT_IMG_MAX_TRANSFER (64u << 20)    // the largest transfer size a reader accepts (16384 pages)
#define KVT_IMG_MAX_MEDIA 999u              // media sequence numbers and media counts run from 1 to 999
#define KVT_IMG_EYECATCHER_COMPARE 13u      // readers compare this many characters of an eye-catcher
#define KVT_IMG_MEDIA_EYECATCHER "SQLUBRMEDHEAD "
#define KVT_IMG_OBJECT_EYECATCHER "SQLUBROBJHEAD "
#define KVT_IMG_TAIL_EYECATCHER "SQLUBRCKTAIL  "
#define KVT_IMG_POOL_ENTRY 48u              // a LIST.OF.DATA.POOLS entry of level 0xA00
#define KVT_IMG_POOL_BLOCK 65536u           // a DATA.POOL.TABLE block of level 0x900 and up
#define KVT_IMG_COMPRESSION_HEAD 16u        // the head of COMPRESSION.USER.DATA
#define KVT_IMG_DLCONTROL 336u              // the control record of DL.CONTROL.INFO
#define KVT_IMG_DLCONTROL_BLOCK 4096u       // each block of DL.CONTROL.INFO after it
#define KVT_IMG_START_MARKER 12u            // BACKUP.START.RECORD.MARKER
#define KVT_IMG_CONFIG 4096u                // CONFIGURATION
#define KVT_IMG_LOG_HEADER 12288u           // LOG.FILE.HEADER
#define KVT_IMG_MIRROR_HEADER 4096u         // MIRRORLOG.FILE.HEADER
#define KVT_IMG_PIECE_COMPRESSED 0x10u      // object header flag: the piece is stored compressed
#define KVT_IMG_BUFFER_TAIL_FLAG 0x100u     // transfer buffer flag: it holds the tail

// The codes of a damaged or unreadable image.
#define KVT_IMG_DAMAGED (-2054)             // a damaged buffer or object
#define KVT_IMG_NO_MEDIA_HEADER (-2068)     // a medium without a media header
#define KVT_IMG_BAD_MEDIA_HEADER (-2570)    // a media header that cannot be read or upgraded
#define KVT_IMG_INCOMPLETE (-2538)          // an image that ends before its tail, or lacks a medium

// Image format levels: the media header's level word AND 0xF00.
#define KVT_IMG_LEVEL_MASK 0xF00u
#define KVT_IMG_LEVEL_600 0x600u
#define KVT_IMG_LEVEL_800 0x800u
#define KVT_IMG_LEVEL_900 0x900u
#define KVT_IMG_LEVEL_A00 0xA00u
#define KVT_IMG_ENGINE_LEVEL 0xA00u         // the level this engine writes

// Phases (sections) and units of the object types.
enum { KVT_IMG_PHASE_INITIAL = 1, KVT_IMG_PHASE_DATA = 2, KVT_IMG_PHASE_END = 3 };
enum {
    KVT_IMG_UNIT_NONE = 0,
    KVT_IMG_UNIT_BYTES = 1,       // bytes of the uncompressed object
    KVT_IMG_UNIT_POOL_PAGES = 2,  // pages of the table space
    KVT_IMG_UNIT_KB = 3,          // 1024-byte units
    KVT_IMG_UNIT_HALF_KB = 4,     // 512-byte units
    KVT_IMG_UNIT_BLOCKS = 5       // block numbers from 1
};

typedef struct kvtImageObjectType {
    uint8_t type;
    const char* name;    // the fixed object name, "" where the object names itself
    int phase;           // KVT_IMG_PHASE_*
    int unit;            // KVT_IMG_UNIT_*
    int whole;           // 1: one piece in one buffer
    const char* writer;  // who writes it
} kvtImageObjectType;

// The row of an object type, or null for a type the format does not know.
static inline const kvtImageObjectType* kvtImageObjectOf(unsigned type) {
    static const kvtImageObjectType types[] = {
#define KVT_IMG_WHOLE_WHOLE 1
#define KVT_IMG_WHOLE_PIECES 0
#define KVT_IMAGE_OBJECT(constant, type, name, phase, unit, whole, writer) \
    {(type), (name), KVT_IMG_PHASE_##phase, KVT_IMG_UNIT_##unit, KVT_IMG_WHOLE_##whole, (writer)},
#include "imageobjects.def"
#undef KVT_IMAGE_OBJECT
#undef KVT_IMG_WHOLE_WHOLE
#undef KVT_IMG_WHOLE_PIECES
    };
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
        if (types[i].type == type) return &types[i];
    return NULL;
}

// What differs between the format levels a reader accepts.
typedef struct kvtImageLevel {
    uint16_t level;              // KVT_IMG_LEVEL_*
    uint8_t shortObjectHeader;   // 1: the OBJECT600 layout (30-byte name, position @64, pool @68)
    uint8_t objectHeaderFlags;   // 1: flags, extra length and check value are in the header
    uint16_t poolEntrySize;      // bytes of a LIST.OF.DATA.POOLS entry
    uint32_t poolBlockSize;      // bytes of a DATA.POOL.TABLE block
    uint16_t poolNumberOffset;   // where a block holds its table-space number
    uint8_t startMarker;         // BACKUP.START.RECORD.MARKER and BUFFER.POOL.FILE are written
    uint8_t endOfInitial;        // MIRRORLOG.FILE.HEADER and END.OF.INITIAL.DATA are written
    uint8_t filesInitial;        // "datalink.cfg" and "kvtpath.cfg" are initial sections (else data)
    uint8_t fixedLogHeader;      // LOG.FILE.HEADER is 12288 bytes (else what the piece holds)
} kvtImageLevel;

// The row of a level word (its level AND 0xF00; 0xA00 stands for 0xA00 and
// higher), or null for a level no reader accepts. Level 0x800 reads
// LIST.OF.DATA.POOLS as 72-byte entries, as the conversion of older pool
// lists does, so that the count and the conversion agree.
static inline const kvtImageLevel* kvtImageLevelOf(uint16_t levelWord) {
    static const kvtImageLevel levels[] = {
        {KVT_IMG_LEVEL_600, 1, 0, 64, 32768, 4, 0, 0, 0, 0},
        {KVT_IMG_LEVEL_800, 1, 0, 72, 32768, 4, 1, 0, 0, 1},
        {KVT_IMG_LEVEL_900, 0, 0, 72, 65536, 8, 1, 0, 0, 1},
        {KVT_IMG_LEVEL_A00, 0, 1, 48, 65536, 8, 1, 1, 1, 1},
    };
    unsigned level = levelWord & KVT_IMG_LEVEL_MASK;
    if (level >= KVT_IMG_LEVEL_A00) return &levels[3];
    for (size_t i = 0; i < 3; ++i)
        if (levels[i].level == level) return &levels[i];
    return NULL;
}

// 1 when the bytes start with the eye-catcher (its first 13 characters).
static inline int kvtImageEyecatcher(const uint8_t* bytes, size_t size, const char* eyecatcher) {
    return size >= KVT_IMG_EYECATCHER_COMPARE && memcmp(bytes, eyecatcher, KVT_IMG_EYECATCHER_COMPARE) == 0;
}

// 1 when a transfer size is one a reader accepts: a multiple of 4096 from
// 4096 to KVT_IMG_MAX_TRANSFER.
static inline int kvtImageTransferSizeValid(uint32_t size) {
    return size != 0 && size % KVT_IMG_PAGE == 0 && size <= KVT_IMG_MAX_TRANSFER;
}

// --- The order of an image's sections ---
//
// The initial sections come first, in the fixed order below, written by one
// buffer manipulator before any table-space data; then the table-space data
// of every buffer manipulator; then the end data and the tail. Buffers go to
// whichever medium takes them, in the order they were filled, so each
// medium holds a part of that one order: the checker is fed the pieces of
// one stream (a buffer manipulator's, or one medium's) in order, and the
// streams' states are merged for the completeness test. Pieces of one
// object follow one another with the same rank.
enum {
    SQLU_ORDER_NONE = 0,
    SQLU_ORDER_DATA = 20,  // every table-space data type
    SQLU_ORDER_TAIL = 40
};

typedef struct sqluImageOrder {
    uint16_t level;     // the image's format level
    int32_t rank;       // the highest rank seen
    uint64_t seen;      // bit r: a piece of rank r was seen
} sqluImageOrder;

static inline void sqluImageOrderInit(sqluImageOrder* order, uint16_t levelWord) {
    order->level = (uint16_t)(levelWord & KVT_IMG_LEVEL_MASK);
    if (order->level > KVT_IMG_LEVEL_A00) order->level = KVT_IMG_LEVEL_A00;
    order->rank = SQLU_ORDER_NONE;
    order->seen = 0;
}

// The rank of a piece of `type` named `name` in an image of the order's
// level; -1 for a type that has no place there.
static inline int sqluImageOrderRank(const sqluImageOrder* order, unsigned type, const char* name) {
    const kvtImageObjectType* row = kvtImageObjectOf(type);
    const kvtImageLevel* level = kvtImageLevelOf(order->level);
    if (!row || !level) return -1;
    if (row->phase == KVT_IMG_PHASE_DATA) return SQLU_ORDER_DATA;
    switch (type) {
    case SQLUB_OBJ_START_MARKER: return level->startMarker ? 1 : -1;
    case SQLUB_OBJ_COMPR_LIBRARY: return 2;
    case SQLUB_OBJ_COMPR_DATA: return 3;
    case SQLUB_OBJ_POOL_LIST: return 4;
    case SQLUB_OBJ_HISTORY: return 5;
    case SQLUB_OBJ_POOL_TABLE: return 6;
    case SQLUB_OBJ_CONFIG: return 7;
    case SQLUB_OBJ_BUFFERPOOL: return level->startMarker ? 8 : -1;
    case SQLUB_OBJ_MIRROR_HEADER: return level->endOfInitial ? 9 : -1;
    case SQLUB_OBJ_DATALINK_CFG: return level->filesInitial ? 10 : SQLU_ORDER_DATA;
    case SQLUB_OBJ_DB_FILE:
        if (strcmp(name, "kvtpath.cfg") == 0) return level->filesInitial ? 11 : SQLU_ORDER_DATA;
        if (strcmp(name, "KVTTSCHG.HIS") == 0) return 12;
        return -1;
    case SQLUB_OBJ_END_INITIAL: return level->endOfInitial ? 13 : -1;
    case SQLUB_OBJ_LOG_HEADER: return 30;
    case SQLUB_OBJ_DL_CONTROL: return 31;
    case SQLUB_OBJ_DLM_FILE: return 32;
    case SQLUB_OBJ_TAIL: return SQLU_ORDER_TAIL;
    default: return -1;
    }
}

// Takes the next piece of a stream: 0, or KVT_IMG_DAMAGED when the type has
// no place in the image or comes after a later section (nothing follows the
// tail).
static inline int sqluImageOrderCheck(sqluImageOrder* order, unsigned type, const char* name) {
    int rank = sqluImageOrderRank(order, type, name);
    if (rank < 0 || rank < order->rank || order->rank == SQLU_ORDER_TAIL) return KVT_IMG_DAMAGED;
    order->rank = rank;
    order->seen |= (uint64_t)1 << rank;
    return 0;
}

// Adds the pieces another stream of the same image saw.
static inline void sqluImageOrderMerge(sqluImageOrder* into, const sqluImageOrder* from) { into->seen |= from->seen; }

// The first section the whole image lacks (its object type), or -1 when it
// has all its level requires: the start marker, LIST.OF.DATA.POOLS,
// DATA.POOL.TABLE, CONFIGURATION, the mirror log header, the end of the
// initial data, the log file header, COMPRESSION.USER.DATA when compressed,
// and the tail.
static inline int sqluImageOrderMissing(const sqluImageOrder* order, int compressed) {
    static const uint8_t required[] = {SQLUB_OBJ_START_MARKER, SQLUB_OBJ_COMPR_DATA,  SQLUB_OBJ_POOL_LIST,
                                       SQLUB_OBJ_POOL_TABLE,   SQLUB_OBJ_CONFIG,      SQLUB_OBJ_MIRROR_HEADER,
                                       SQLUB_OBJ_END_INITIAL,  SQLUB_OBJ_LOG_HEADER,  SQLUB_OBJ_TAIL};
    for (size_t i = 0; i < sizeof required; ++i) {
        if (required[i] == SQLUB_OBJ_COMPR_DATA && !compressed) continue;
        int rank = sqluImageOrderRank(order, required[i], "");
        if (rank < 0) continue;  // not written at this level
        if (!(order->seen & ((uint64_t)1 << rank))) return required[i];
    }
    return -1;
}

#ifdef __cplusplus
}  // extern "C"
#endif
