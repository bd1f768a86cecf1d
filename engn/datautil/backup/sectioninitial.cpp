// The initial sections of a backup image (sqlubsfp), written by the first
// buffer manipulator before any table-space data: the start marker, the
// compression library and its data, the table-space list, the history
// file, the pool table, the configuration, the buffer pool file, the
// mirror log header, the linked-file configuration, the two files of the
// database folder and the end marker.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imageformat.h"
#include "kvtimage.h"
#include "kvtnumbers.h"
#include "sectionpieces.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlofile.h"
#include "sqlomem.h"
#include "sqlomod.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "sqluhist.h"

using namespace sqlubsfp;

namespace {

constexpr uint32_t kFn = SQLUB_FN_SECTIONS;
constexpr uint32_t kPoolEntry = KVT_IMG_POOL_ENTRY;
constexpr uint32_t kPoolBlock = 65536;
constexpr uint32_t kConfigBytes = 4096;
constexpr uint32_t kMirrorBytes = 4096;
constexpr uint32_t kMarkerAt = 4;  // the start marker's three words in the log control copy
constexpr uint32_t kComprHead = 16;

// The buffer manipulator's own agent comes first, the engine agent of the backup second. With no
// agent, or an agent with no database, the result is null, and sqlubWritePoolTable hands that null
// to sqlbOpenPTF as it is.
SQLB_GLOBALS* globals(SQLU_BUFMAN_CB* bm) {
    sqle_agent_privatecb* agent = bm->dbAgent ? bm->dbAgent : bm->agent->engineAgent;
    return agent && agent->database ? agent->database->globals : nullptr;
}

// A file read whole as an object: opened for reading, sized, read in
// pieces, closed on every path. `missing` answers for a file not there.
int32_t fileObject(SQLU_BUFMAN_CB* bm, const char* path, uint8_t type, const char* name,
                   const std::function<int32_t(bool missing, uint64_t size)>& empty) {
    // setObject runs before the open because failed() puts bm->object.name in its message. The
    // size is given as 0 here and filled in once the file has been measured.
    SQLO_FHANDLE file = -1;
    setObject(bm, type, name, 0);
    if (int rc = sqloopenp(path, SQLO_OPEN_READ, 0, &file)) {
        // Only "not found" is left to the caller's `empty`, which may write an empty object, write
        // nothing or fail. Every other open error ends the section with reason 4.
        if (rc == int(SQLO_NOT_FOUND)) return empty(true, 0);
        return failed(bm, 100, "4");
    }
    uint32_t high = 0, low = 0;
    int32_t result = 0;
    if (sqloFileStats(file, &high, &low, nullptr, nullptr) != 0) {
        result = failed(bm, 101, "4");
    } else {
        const uint64_t size = uint64_t(high) << 32 | low;
        // objectSize has 32 bits, so a larger file is refused rather than cut. With high = 1 and
        // low = 0 the size is 4294967296, one more than UINT32_MAX, and the section fails with
        // reason 5.
        if (size > UINT32_MAX) {
            result = failed(bm, 102, "5");
        } else if (size == 0) {
            // A size of 0 has to be handled here, since pieceLoop does not run its body for length
            // 0 and would write no object.
            result = empty(false, 0);
        } else {
            bm->object.objectSize = uint32_t(size);
            result = pieceLoop(bm, size, 1, 1, [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
                size_t count = 0;
                // A read that fails after delivering some bytes counts as a short piece: those
                // bytes are written and the loop asks again from the offset after them. Only an
                // error with no bytes at all ends the section.
                if (kvtReadAt(file, into, room, offset, &count) != 0 && count == 0) return failed(bm, 103, "4");
                *got = uint32_t(count);
                return int32_t(0);
            });
        }
    }
    // A close error is reported only when nothing failed before it, so the first error stays the
    // one the caller sees.
    if (sqloclose(file) != 0 && result == 0) result = failed(bm, 104, "4");
    return result;
}

// Gives the part after the last slash, so "/opt/lib/x.so" becomes "x.so". A path with no slash is
// returned whole; the result points into the argument and lives only as long as it does.
const char* fileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

// Unit in which the pool table is read and written. 65536 is a multiple of both results, so
// sqlubWritePoolTable gets 4 units or 1 unit to a table space's block with no remainder.
uint32_t sqlubPoolTableUnit(uint32_t transferSize) { return transferSize < SQLUB_TRANSFER_SMALL ? 16384 : 65536; }

int32_t sqlubWriteStartMarker(SQLU_BUFMAN_CB* bm) {
    uint32_t words[3] = {};
    // The copy of the log control, when the agent holds one, supplies the marker from its bytes 4
    // to 15. The log service is asked only when there is no copy.
    if (bm->agent->logHeader) std::memcpy(words, static_cast<uint8_t*>(bm->agent->logHeader) + kMarkerAt, sizeof words);
    else if (int rc = sqlpGetStartMarker(bm->dbAgent, words)) return failedZrc(bm, 10, rc);
    uint8_t marker[12] = {};
    sqluPutStartMarker(words, marker);
    setObject(bm, SQLUB_OBJ_START_MARKER, "BACKUP.START.RECORD.MARKER", sizeof marker);
    return wholeObject(bm, marker, sizeof marker);
}

int32_t sqlubWriteComprLib(SQLU_BUFMAN_CB* bm) {
    const SQLU_BAGT_CB* cb = bm->agent;
    // Success with no object written: the image then simply has no library section.
    if (!cb->request.compress || cb->request.excludeLibrary) return 0;
    // The object is named as the request named the library; its bytes are
    // the file this thread loaded.
    char file[SQLO_MODULE_NAME_SIZE] = {};
    if (sqloModuleFile(&bm->compr.module, file, sizeof file) != 0)
        std::snprintf(file, sizeof file, "%s", cb->compression.libraryPath);
    // The path opened and the name stored may differ: the name comes from libraryPath even if the
    // module was loaded from elsewhere. The callback ignores its arguments, so a missing library
    // and an empty one both fail the backup.
    return fileObject(bm, file, SQLUB_OBJ_COMPR_LIBRARY, fileNameOf(cb->compression.libraryPath),
                      [&](bool, uint64_t) { return failed(bm, 20, "4"); });
}

int32_t sqlubWriteComprUserData(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* cb = bm->agent;
    if (!cb->request.compress) return 0;
    const uint32_t n = cb->compression.savedBlockLength;
    void* block = nullptr;
    // Head and saved block share one allocation, so the piece loop can copy by plain offset across
    // the border between them. With n = 0 the object is just the 16-byte head.
    if (sqlogmblk(nullptr, kComprHead + n, 0, &block) != 0) {
        const int32_t code = sqluSetErr(kFn, 30, 30, &bm->errorRecord, SQLUB_NO_MEMORY);
        sqlubBufManReportError(bm, code);
        return code;
    }
    std::memset(block, 0, kComprHead + n);
    sqluComprHead head;
    head.options = cb->compression.info.options;
    head.flags = cb->compression.checksum;
    head.length = n;
    sqluPutComprHead(head, static_cast<uint8_t*>(block));
    int32_t result = 0;
    if (n && bm->compr.handle) {
        // The library fills the space right behind the head. On failure the object is not started,
        // but control still reaches the release of the block below.
        if (int rc = sqlubGetSavedBlock(bm->compr.entry[SQLUB_COMPR_SAVED_BLOCK], bm->compr.handle, n,
                                        static_cast<uint8_t*>(block) + kComprHead)) {
            const int32_t code = sqluSetErrTextULong(kFn, 31, 31, &bm->errorRecord, SQLUB_COMPRESS_FAILED,
                                                     cb->compression.libraryPath, uint32_t(rc));
            sqlubBufManReportError(bm, code);
            result = code;
        }
    }
    if (result == 0) {
        setObject(bm, SQLUB_OBJ_COMPR_DATA, "COMPRESSION.USER.DATA", kComprHead + n);
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        result = pieceLoop(bm, kComprHead + n, 1, 1, [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
            // pieceLoop limits room to length - offset, so this copy cannot run past the end of
            // the block.
            std::memcpy(into, bytes + offset, room);
            *got = room;
            return int32_t(0);
        });
    }
    (void)sqlofmblkEx(block);
    return result;
}

int32_t sqlubWritePoolList(SQLU_BUFMAN_CB* bm) {
    const SQLU_BAGT_CB* cb = bm->agent;
    setObject(bm, SQLUB_OBJ_POOL_LIST, "LIST.OF.DATA.POOLS", kPoolEntry * cb->tbspCount);
    // The entry size is both minimum and granule, so that no entry is split between two pieces.
    // With no table spaces the length is 0 and no object is written.
    return pieceLoop(bm, uint64_t(kPoolEntry) * cb->tbspCount, kPoolEntry, kPoolEntry,
                     [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
                         // The offset is a multiple of the entry size because each pass reports
                         // whole entries in `got`; the division therefore gives the index of the
                         // next entry to write.
                         const uint32_t first = uint32_t(offset / kPoolEntry), count = room / kPoolEntry;
                         for (uint32_t i = 0; i < count; ++i) {
                             const SQLU_TBSP_ENTRY& e = cb->tbsp[first + i];
                             sqluPoolEntryFields f;
                             std::memcpy(f.name, e.name, sizeof f.name);
                             f.poolId = e.poolId;
                             f.classBits = e.poolClass;
                             f.defFlags = e.contentFlags;
                             f.lsnHigh = e.lsnHigh;
                             f.lsnLow = e.lsnLow;
                             f.pages = e.pages;
                             f.value6 = e.value6;
                             sqluPutPoolEntry(f, into + uint64_t(i) * kPoolEntry);
                         }
                         *got = count * kPoolEntry;
                         return int32_t(0);
                     });
}

int32_t sqlubWriteHistoryFile(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_HISTORY, "kvtrhist.asc", 0);
    SQLUH_HANDLE* h = nullptr;
    if (sqluhOpenFile(&h, bm->agent->dbPath, 4) < 0 || !h) return failed(bm, 40, "2");
    int32_t result = 0;
    uint32_t size = 0;
    // The entries are validated before the end is asked for, and a failure of either skips the
    // copy but not the close.
    if (sqluhValidateEntries(h) < 0) result = failed(bm, 41, "4");
    else if (sqluhGetFileEnd(h, &size) != 0) result = failed(bm, 42, "4");
    if (result == 0) {
        bm->object.objectSize = size;
        result = pieceLoop(bm, size, 1, 1, [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
            if (sqluhReadAt(h, offset, room, into, got) != 0) return failed(bm, 43, "4");
            return int32_t(0);
        });
    }
    if (sqluhCloseFile(&h) != 0 && result == 0) result = failed(bm, 44, "3");
    return result;
}

int32_t sqlubWritePoolTable(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_POOL_TABLE, "DATA.POOL.TABLE", 0);
    SQLB_PTF_HANDLE* h = nullptr;
    if (int rc = sqlbOpenPTF(1, 0, globals(bm), &h)) return failedZrc(bm, 50, rc);
    int32_t result = 0;
    uint32_t highest = 0;
    if (int rc = sqlb_counts(h, &highest)) result = failedZrc(bm, 51, rc);
    // Ids count from 0, hence the + 1: a highest id of 2 gives 3 blocks, 196608 bytes. The sum is
    // done in 64 bits so that the next check can see a length over 32 bits; 65534 is the highest
    // id that passes it.
    const uint64_t length = (uint64_t(highest) + 1) * kPoolBlock;
    if (result == 0 && length > UINT32_MAX) result = failed(bm, 52, "5");
    if (result == 0) {
        bm->object.objectSize = uint32_t(length);
        const uint32_t unit = sqlubPoolTableUnit(bm->agent->request.bufferPages * 4096u);
        const uint32_t perBlock = kPoolBlock / unit;
        result = pieceLoop(bm, length, unit, unit, [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
            // Whole units, never across from one table space's block into the next.
            const uint64_t done = offset / unit;
            // With a unit of 16384 a block has 4 units. At offset 49152 three are done, so 4 - 3 =
            // 1 unit is read even if the room holds more, and the next pass starts at the next
            // block.
            const uint32_t units = std::min<uint32_t>(room / unit, perBlock - uint32_t(done % perBlock));
            // Room for less than one unit must fail here: a `got` of 0 would make pieceLoop end
            // the object early and report success.
            if (units == 0) return failed(bm, 53, "5");
            if (int rc = sqlbReadPoolAsBlk(h, offset, units * unit, into)) return failedZrc(bm, 54, rc);
            *got = units * unit;
            return int32_t(0);
        });
    }
    if (int rc = sqlbClosePTF(h); rc != 0 && result == 0) result = failedZrc(bm, 55, rc);
    return result;
}

int32_t sqlubWriteDbConfig(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_CONFIG, "CONFIGURATION", kConfigBytes);
    int64_t room = -1;
    uint8_t* data = nullptr;
    // The minimum is the whole configuration, since it is written as a single piece and sqlfgdbc
    // fills the reserved space directly.
    if (int32_t rc = sqlubReserveSlot(bm, &room, &data, kConfigBytes)) return rc;
    char alias[9] = {};
    sqluMediaHeaderFields fields;
    sqluGetMediaHeader(bm->agent->mediaHeader, fields);
    // Eight bytes are copied and the ninth stays 0, which ends the string even when the alias
    // fills its field.
    std::memcpy(alias, fields.alias, sizeof alias - 1);
    // Only a negative result is an error; positive ones are accepted and the data is written.
    if (int rc = sqlfgdbc(alias, data, kConfigBytes); rc < 0) {
        if (!bm->compr.work) sqlubDropSlot(bm);
        const int32_t code = sqluSetErrInt(kFn, 60, 60, &bm->errorRecord, SQLUB_SYSTEM_ERROR, rc);
        sqlubBufManReportError(bm, code);
        return code;
    }
    return sqlubFinishPiece(bm, data, kConfigBytes, 0, 1, 4096);
}

int32_t sqlubWriteBufferPoolFile(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_BUFFERPOOL, "BUFFER.POOL.FILE", 0);
    SQLB_BPF_HANDLE* h = nullptr;
    if (int rc = sqlbOpenBPF(1, 0, bm->agent->dbPath, &h)) return failedZrc(bm, 70, rc);
    int32_t result = 0;
    uint32_t size = 0;
    if (int rc = sqlbGetBPFSize(h, &size)) result = failedZrc(bm, 71, rc);
    if (result == 0) {
        bm->object.objectSize = size;
        result = pieceLoop(bm, size, 1, 1, [&](uint64_t offset, uint32_t room, uint8_t* into, uint32_t* got) {
            // Narrowing the offset loses nothing, as it stays below a size that itself has 32
            // bits.
            if (int rc = sqlbReadBPFAsBlk(h, uint32_t(offset), room, into)) return failedZrc(bm, 72, rc);
            *got = room;
            return int32_t(0);
        });
    }
    if (int rc = sqlbCloseBPF(h); rc != 0 && result == 0) result = failedZrc(bm, 73, rc);
    return result;
}

int32_t sqlubWriteMirrorLogHeader(SQLU_BUFMAN_CB* bm) {
    // The log keeps no mirror: its header is 4096 zero bytes, as the restore takes it.
    static const uint8_t kNoMirror[kMirrorBytes] = {};
    setObject(bm, SQLUB_OBJ_MIRROR_HEADER, "MIRRORLOG.FILE.HEADER", kMirrorBytes);
    return wholeObject(bm, kNoMirror, kMirrorBytes);
}

int32_t sqlubWriteDatalinkCfg(SQLU_BUFMAN_CB*) {
    // Linked-file support is off in this engine (its services answer that
    // it is not enabled): a database has no linked-file configuration, and
    // no object is written.
    return 0;
}

int32_t sqlubWriteDbFile(SQLU_BUFMAN_CB* bm, const char* name, uint32_t flags) {
    // setObject copies these bits into the object header, so they must be set before fileObject is
    // called, and cleared afterwards so that later objects do not carry them.
    bm->sectionFlags = flags & 0xFF;
    char path[512];
    folderFile(bm, name, path, sizeof path);
    const int32_t rc = fileObject(bm, path, SQLUB_OBJ_DB_FILE, name, [&](bool missing, uint64_t) {
        // A missing file leaves an empty object only if SQLUB_SECTION_TO_DELETE is set; a file of
        // 0 bytes leaves one unless SQLUB_SECTION_NO_EMPTY is set. Otherwise the section succeeds
        // without writing anything.
        const bool write = missing ? (flags & SQLUB_SECTION_TO_DELETE) != 0 : (flags & SQLUB_SECTION_NO_EMPTY) == 0;
        return write ? emptyObject(bm) : int32_t(0);
    });
    bm->sectionFlags = 0;
    return rc;
}

int32_t sqlubWriteEndOfInitialData(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_END_INITIAL, "END.OF.INITIAL.DATA", 0);
    return emptyObject(bm);
}
