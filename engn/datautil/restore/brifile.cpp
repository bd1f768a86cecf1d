// The incremental-restore file ".BRI": its layout, and the agent's open,
// read, create, update, close and delete of it. A new file and every
// update are written under a temporary name, synced and renamed over the
// file with its folder synced, so that a crash leaves the old file or the
// new one whole; the handle the agent keeps is opened on the file in place.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqlb.h"
#include "sqlofile.h"
#include "sqlofolder.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"

namespace {

// Keeps the state of an incremental restore as one header followed by fixed-size entries, one per
// restored table space. The agent holds the decoded header, the entry array, its count and an open
// handle; reading fills them from the file, creating fills them from the pool list, and both
// create and update write them out through replaceFile. The entry values are changed in memory
// first and reach the disk with the next update. Functions that take the agent record their errors
// there, except that the open hands the layer's code back to its caller.
constexpr uint32_t kFnOpen = 2311, kFnRead = 2312, kFnCreate = 2313, kFnUpdate = 2314, kFnClose = 2315,
                   kFnDelete = 2316;
constexpr int32_t kNoMemory = -2009;

void putU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
// Low byte first, one byte at a time: 0x01020304 becomes 04 03 02 01. This works at odd offsets
// and on any host.
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t getU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putEntry(const SQLUD_BRI_ENTRY& e, uint8_t* out) {
    // Clears the bytes that no field covers, such as 0x1D and 0x24 to 0x27, so that equal entries
    // give equal bytes.
    std::memset(out, 0, SQLUD_BRI_ENTRY_SIZE);
    putU16(out + 0x00, e.poolId);
    putU32(out + 0x02, e.lsnLow);
    putU16(out + 0x06, e.lsnHigh);
    putU32(out + 0x08, e.fullBackupId);
    putU32(out + 0x0C, e.lastBackupId);
    // 0x10: the link, 0 on disk.
    putU32(out + 0x14, e.backupTime);
    putU32(out + 0x18, e.option);
    out[0x1C] = e.firstImage;
    putU32(out + 0x1E, e.imageLsnLow);
    putU16(out + 0x22, e.imageLsnHigh);
    for (int i = 0; i < 3; ++i) putU32(out + 0x28 + 4 * i, e.agentValues[i]);
}

void getEntry(const uint8_t* in, SQLUD_BRI_ENTRY& e) {
    // The link is not read from the file and keeps the value of this reset.
    e = SQLUD_BRI_ENTRY{};
    e.poolId = getU16(in + 0x00);
    e.lsnLow = getU32(in + 0x02);
    e.lsnHigh = getU16(in + 0x06);
    e.fullBackupId = getU32(in + 0x08);
    e.lastBackupId = getU32(in + 0x0C);
    e.backupTime = getU32(in + 0x14);
    e.option = getU32(in + 0x18);
    e.firstImage = in[0x1C];
    e.imageLsnLow = getU32(in + 0x1E);
    e.imageLsnHigh = getU16(in + 0x22);
    for (int i = 0; i < 3; ++i) e.agentValues[i] = getU32(in + 0x28 + 4 * i);
}

// Writes the agent's ".BRI" whole under a temporary name, syncs it and
// renames it over the file; the folder is synced, and the kept handle is
// opened again on the new file. 0 or the layer's code.
int replaceFile(SQLUD_RESTORE_AGENT& r) {
    std::vector<uint8_t> bytes(sqludBriSize(r.briCount));
    SQLUD_BRI_HEADER header = r.briHeader;
    // The count comes from the array the agent holds now, whatever the stored header says.
    header.count = r.briCount;
    sqludPutBri(header, r.briEntries, r.briCount, bytes.data());
    char temporary[SQLUD_PATH_SIZE + 8];
    std::snprintf(temporary, sizeof temporary, "%s.new", r.briPath);
    SQLO_FHANDLE handle = -1;
    int rc = sqloopenp(temporary, SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_REPLACE, 0600, &handle);
    // A temporary file left by an earlier crash is replaced, not treated as an error.
    if (rc == SQLO_FILE_EXISTED) rc = 0;
    if (rc != 0) return rc;
    size_t written = 0;
    rc = sqlowrite(handle, bytes.data(), bytes.size(), &written);
    // The bytes must be on disk before the rename; otherwise a crash could leave the final name on
    // a file with missing contents.
    if (rc == 0) rc = sqlofsync(handle);
    const int closed = sqloclose(handle);
    if (rc == 0) rc = closed;
    KVT_KILLPOINT("restore.bri");
    // The kept handle refers to the old file and would not follow the rename. It is closed only
    // when the new file is complete, so an earlier failure leaves the agent with its old handle.
    if (rc == 0 && r.briHandle != -1) {
        (void)sqloclose(r.briHandle);
        r.briHandle = -1;
    }
    if (rc == 0) rc = sqlomove(temporary, r.briPath, 0);
    // The file in place is untouched here. If the handle was already closed it is -1, and
    // sqludOpenBRIFile can open it again.
    if (rc != 0) {
        (void)sqlodelete(temporary, 0);
        return rc;
    }
    char drive[SQLO_DRIVE_SIZE + 1] = {}, folder[SQLO_FOLDER_SIZE + 1] = {}, name[SQLO_NAME_SIZE + 1];
    rc = sqloppth(r.briPath, drive, folder, name);
    // Makes the rename itself durable. An error from here on is returned although the new file
    // already has its final name.
    if (rc == 0) rc = sqlofsyncFolder(folder);
    if (rc == 0) {
        rc = sqloopenp(r.briPath, SQLUD_OPEN_BRI_CREATE, 0600, &r.briHandle);
        if (rc == SQLO_FILE_EXISTED) rc = 0;
    }
    return rc;
}

SQLUD_BRI_ENTRY* allocEntries(uint32_t count) {
    // At least one element is allocated, so a count of 0 still gives an array, and null means that
    // memory ran out.
    return new (std::nothrow) SQLUD_BRI_ENTRY[count ? count : 1];
}

}  // namespace

// Also the offset of an entry: entry i starts where a file of i entries would end.
size_t sqludBriSize(uint32_t count) { return SQLUD_BRI_HEADER_SIZE + size_t(SQLUD_BRI_ENTRY_SIZE) * count; }

// The output must have room for sqludBriSize(count) bytes. The count written is the argument, not
// the one in the header. Just the header is cleared here, as putEntry clears each entry itself.
void sqludPutBri(const SQLUD_BRI_HEADER& h, const SQLUD_BRI_ENTRY* entries, uint32_t count, uint8_t* out) {
    std::memset(out, 0, SQLUD_BRI_HEADER_SIZE);
    putU32(out + 0x00, h.restoreTime);
    std::memcpy(out + 0x04, h.timestamp, SQLUD_BRI_TIMESTAMP);
    putU32(out + 0x14, h.options);
    putU32(out + 0x18, h.restoreType);
    putU32(out + 0x1C, h.incremental);
    putU32(out + 0x20, h.furtherWord);
    std::memcpy(out + SQLUD_BRI_CA_OFFSET, &h.lastCa, sizeof h.lastCa);
    putU32(out + SQLUD_BRI_COUNT_OFFSET, count);
    for (uint32_t i = 0; i < count; ++i) putEntry(entries[i], out + sqludBriSize(i));
}

int32_t sqludGetBriHeader(const uint8_t* in, size_t size, SQLUD_BRI_HEADER& h) {
    h = SQLUD_BRI_HEADER{};
    // Has to come before the count check, where a smaller size would wrap in the subtraction.
    if (size < SQLUD_BRI_HEADER_SIZE) return SQLUD_SQLCODE_STATE_FILE;
    // The check divides the space behind the header by the entry size, so a huge count cannot
    // overflow a product. With room for two entries and five spare bytes the limit is 2, and a
    // count of 3 is refused.
    const uint32_t count = getU32(in + SQLUD_BRI_COUNT_OFFSET);
    // A count beyond what the file holds is a damaged (or torn) file.
    if (count > (size - SQLUD_BRI_HEADER_SIZE) / SQLUD_BRI_ENTRY_SIZE) return SQLUD_SQLCODE_STATE_FILE;
    h.restoreTime = getU32(in + 0x00);
    std::memcpy(h.timestamp, in + 0x04, SQLUD_BRI_TIMESTAMP);
    h.options = getU32(in + 0x14);
    h.restoreType = getU32(in + 0x18);
    h.incremental = getU32(in + 0x1C);
    h.furtherWord = getU32(in + 0x20);
    std::memcpy(&h.lastCa, in + SQLUD_BRI_CA_OFFSET, sizeof h.lastCa);
    h.count = count;
    return 0;
}

// The count must have passed sqludGetBriHeader for the same bytes, since nothing is checked here.
void sqludGetBriEntries(const uint8_t* in, uint32_t count, SQLUD_BRI_ENTRY* entries) {
    for (uint32_t i = 0; i < count; ++i) getEntry(in + sqludBriSize(i), entries[i]);
}

int32_t sqludBuildBRIPath(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (r.briPath[0]) return 0;
    if (const int rc = sqludBuildRestoreFilePath(r.briPath, ".BRI", agent->dbPath))
        return sqludStateFileError(agent, kFnOpen, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    return 0;
}

int32_t sqludOpenBRIFile(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    // An open handle is kept, so repeated calls are harmless.
    if (r.briHandle != -1) return 0;
    if (const int32_t code = sqludBuildBRIPath(agent)) return code;  // recorded: the open is not tried
    const uint32_t options = agent->restore.incrementalBits ? SQLUD_OPEN_BRI_CREATE : SQLUD_OPEN_BRI_READ;
    const int rc = sqloopenp(r.briPath, options, 0600, &r.briHandle);
    // An existing file is the normal case for the open used with incremental bits, so its code
    // counts as success.
    if (rc == 0 || rc == SQLO_FILE_EXISTED) return 0;
    // Keeps a failed open from looking like an open handle to later calls.
    r.briHandle = -1;
    return rc;  // the caller tells a missing file from a failure
}

void sqludFreeBRI(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    delete[] r.briEntries;
    // Null and zero together mean "no entries"; a second call then deletes null, which does
    // nothing.
    r.briEntries = nullptr;
    r.briCount = 0;
}

int32_t sqludReadBRIFile(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    r.found = 0;
    // Done before the open although the open does it too: a path error is already recorded and
    // must not be taken below for a code of the file layer.
    if (const int32_t code = sqludBuildBRIPath(agent)) return code;
    const int opened = sqludOpenBRIFile(agent);
    // No file is not an error; found stays 0, and sqludChainComplete builds on that.
    if (opened == SQLO_NOT_FOUND || opened == SQLO_PATH_NOT_FOUND) return 0;
    if (opened == SQLUD_OS_BRI_DAMAGED) {
        (void)sqlt_logadmin(SQLU_COMPONENT, kFnRead, SQLUD_ADMIN_BRI_DAMAGED, nullptr, SQLT_LEVEL_ERROR);
        agent->state = 2;
        return sqluSetErr(kFnRead, 10, 20, &agent->errorRecord, SQLUD_SQLCODE_BRI_DAMAGED);
    }
    if (opened != 0) return sqludStateFileError(agent, kFnOpen, SQLUD_SQLCODE_STATE_FILE, opened, ".BRI");
    r.found = 1;
    uint32_t high = 0, low = 0, modified = 0, permissions = 0;
    if (const int rc = sqloFileStats(r.briHandle, &high, &low, &modified, &permissions))
        return sqludStateFileError(agent, kFnRead, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    // An empty file counts as no file, so the 1 set above is taken back. The handle stays open.
    if (high == 0 && low == 0) {
        r.found = 0;
        return 0;
    }
    // The size comes in two 32-bit halves; a file of 4 GB or more is refused, and the low half
    // alone is the size from here on.
    if (high != 0) return sqludStateFileError(agent, kFnRead, SQLUD_SQLCODE_STATE_FILE, SQLO_NOT_OPENABLE, ".BRI");
    std::vector<uint8_t> bytes;
    // The size comes from the file, so a failed allocation is turned into a recorded error and no
    // exception leaves the function.
    try {
        bytes.resize(low);
    } catch (const std::bad_alloc&) {
        agent->state = 2;
        return sqluSetErr(kFnRead, 20, 30, &agent->errorRecord, kNoMemory);
    }
    size_t count = 0;
    int rc = kvtReadAt(r.briHandle, bytes.data(), bytes.size(), 0, &count);
    // Fewer bytes than the size just reported are an error, not a shorter file.
    if (rc == 0 && count != bytes.size()) rc = SQLO_END_OF_FILE;
    if (rc != 0) return sqludStateFileError(agent, kFnRead, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    SQLUD_BRI_HEADER header;
    if (sqludGetBriHeader(bytes.data(), bytes.size(), header) != 0)
        return sqludStateFileError(agent, kFnRead, SQLUD_SQLCODE_STATE_FILE, SQLO_NOT_OPENABLE, ".BRI");
    SQLUD_BRI_ENTRY* entries = allocEntries(header.count);
    if (!entries) {
        agent->state = 2;
        return sqluSetErr(kFnRead, 30, 40, &agent->errorRecord, kNoMemory);
    }
    sqludGetBriEntries(bytes.data(), header.count, entries);
    // The old entries go only now, when the new ones are complete; a failure further up leaves the
    // agent's header and entries as they were.
    sqludFreeBRI(agent);
    r.briHeader = header;
    r.briEntries = entries;
    r.briCount = header.count;
    return 0;
}

int32_t sqludCreateBRIFile(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (const int32_t code = sqludBuildBRIPath(agent)) return code;
    uint32_t count = 0;
    // Must skip the same pools as the loop below, because the array is sized by this count.
    for (uint32_t i = 0; i < r.poolCount; ++i) count += r.pools[i].notRestored ? 0 : 1;
    SQLUD_BRI_ENTRY* entries = allocEntries(count);
    if (!entries) {
        agent->state = 2;
        return sqluSetErr(kFnCreate, 10, 20, &agent->errorRecord, kNoMemory);
    }
    SQLUD_BRI_HEADER& h = r.briHeader;
    h = SQLUD_BRI_HEADER{};
    h.restoreTime = r.restoreTime;
    std::memcpy(h.timestamp, agent->identity.timestamp, SQLUD_BRI_TIMESTAMP);
    h.options = r.optionsWord;
    h.restoreType = uint32_t(agent->restore.restoreType);
    h.incremental = agent->restore.incrementalBits;
    h.furtherWord = r.furtherWord;
    uint32_t n = 0;
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        SQLU_POOL_LIST_ENTRY& p = r.pools[i];
        if (p.notRestored) continue;
        SQLUD_BRI_ENTRY& e = entries[n++];
        e = SQLUD_BRI_ENTRY{};
        e.poolId = uint16_t(p.poolId);
        e.lsnLow = p.value3;
        e.lsnHigh = uint16_t(p.value4);
        // Without storage access both backup ids keep the value of the reset.
        if (r.storage) {
            SQLP_LSN position{};
            (void)sqlbGetFullBackupID(r.storage, e.poolId, &position, &e.fullBackupId);
            (void)sqlbGetLastBackupID(r.storage, e.poolId, &position, &e.lastBackupId);
        }
        // The image holds its data (a temporary table space holds none and
        // keeps its ids through the chain).
        if (!p.state1 && (p.value2 & 0xF0) != 0x50) {
            // Replaces the last backup id read above with this image's. The test compares the
            // whole high half of the low byte: 0x52 gives 0x50 and is passed over, while 0x10
            // gives 0x10 and comes here.
            e.lastBackupId = agent->backupId;
            e.firstImage = 1;
        }
        // Entry and pool point at each other. The pool's pointer leads into this array, so it is
        // good only as long as the agent keeps the array; sqludUpdateBriEntries relies on it.
        e.link = &p;
        p.chainEntry = &e;
    }
    sqludFreeBRI(agent);
    r.briEntries = entries;
    r.briCount = count;
    h.count = count;
    // The agent already owns the new entries at this point and keeps them when the write fails.
    if (const int rc = replaceFile(r)) return sqludStateFileError(agent, kFnCreate, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    return 0;
}

int32_t sqludUpdateBRIFile(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (const int32_t code = sqludBuildBRIPath(agent)) return code;
    // The agent's latest error area goes into the header first, so the file carries it to whoever
    // reads it next.
    r.briHeader.lastCa = agent->errorRecord.ca;
    if (const int rc = replaceFile(r)) return sqludStateFileError(agent, kFnUpdate, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    return 0;
}

int32_t sqludCloseBRIFile(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (r.briHandle == -1) return 0;
    const int rc = sqloclose(r.briHandle);
    // Cleared even when the close failed, so the handle is never closed twice.
    r.briHandle = -1;
    if (rc != 0) return sqludStateFileError(agent, kFnClose, SQLUD_SQLCODE_STATE_FILE, rc, ".BRI");
    return 0;
}

int32_t sqludDeleteBRIFile(SQLU_BAGT_CB* agent) {
    // The file is closed before it is deleted, and a failed close ends the call with the file
    // still there.
    if (const int32_t code = sqludCloseBRIFile(agent)) return code;
    if (const int32_t code = sqludBuildBRIPath(agent)) return code;
    const int rc = sqlodelete(agent->rst.briPath, 0);
    if (rc != 0) return sqludStateFileError(agent, kFnDelete, SQLUD_SQLCODE_DELETE_WARNING, rc, ".BRI");
    return 0;
}

// Sets the agent's complete word and returns the same value. While the file is being created the
// answer is 0, and without a file it is 1 at once. Otherwise the image's timestamp must equal the
// header's, and the backup ids of the entries must match those that the callback reports.
int32_t sqludChainComplete(SQLU_BAGT_CB* agent, const char* imageTimestamp, sqludBackupIdsFn ids, void* context) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    r.complete = 0;
    if (r.creating) return 0;
    if (!r.found) return r.complete = 1;
    if (std::memcmp(imageTimestamp, r.briHeader.timestamp, SQLUD_BRI_TIMESTAMP) != 0) return 0;
    for (uint32_t i = 0; i < r.briCount; ++i) {
        const SQLUD_BRI_ENTRY& e = r.briEntries[i];
        uint32_t fullId = 0, lastId = 0, state = 0;
        // A table space whose ids cannot be read makes the chain incomplete; it is not an error.
        if (ids(context, e.poolId, &fullId, &lastId, &state) != 0) return 0;
        if (state & 0x50) continue;
        if (fullId != e.fullBackupId || lastId != e.lastBackupId) return 0;
    }
    return r.complete = 1;
}

// Stamps the values of the image just handled into the entries in memory. Nothing is written here;
// sqludUpdateBRIFile has to follow for the file to show them.
void sqludUpdateBriEntries(SQLU_BAGT_CB* agent, uint32_t backupTime, uint32_t option, uint32_t lsnLow,
                           uint16_t lsnHigh, const uint32_t agentValues[3]) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& p = r.pools[i];
        auto* e = static_cast<SQLUD_BRI_ENTRY*>(p.chainEntry);
        // Pools that are not restored have no entry of their own and are passed over.
        if (!e || p.notRestored) continue;
        e->backupTime = backupTime;
        e->option = option;
        e->imageLsnLow = lsnLow;
        e->imageLsnHigh = lsnHigh;
        for (int k = 0; k < 3; ++k) e->agentValues[k] = agentValues[k];
    }
}
