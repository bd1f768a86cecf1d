// The RID and DLR files: 4096-byte blocks with a checksum word, written
// when full and cleared after each write whether it succeeded or not.
#include <cstring>

#include "sqlulpipe.h"
#include "sqlulridder.h"

namespace {

// Entries gather in the caller's block until it is full, then go out through one shared write
// routine that stamps the checksum, clears the entry area and resets the count. sqluInitRIDBlock
// must run before the first add, because it sets the layout flag that the adders and the writer
// test. The check routine applies the same checksum and layout to a block that was read back.
constexpr const char* kModule = "sqlulrid.C";

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t checksumOf(const uint8_t* block) {
    uint32_t x = 0;
    // Starts at byte 4 because the checksum itself occupies bytes 0 to 3; ids, type, count and
    // entries must be in place before it is computed.
    for (uint32_t at = 4; at < SQLU_RIDFILE_BLOCK; at += 4) x ^= get32(block + at);
    return x;
}

uint32_t countAt(int32_t dlr) { return dlr ? 16 : 12; }
uint32_t entriesAt(int32_t dlr) { return dlr ? 20 : 16; }
uint32_t room(int32_t dlr) { return dlr ? SQLU_DLRFILE_ENTRIES : SQLU_RIDFILE_ENTRIES; }

int writeBlock(SQLU_RID_FILE* f, const char* probe, const char* text) {
    ++f->writes;
    put32(f->block, checksumOf(f->block));
    size_t done = 0;
    const int rc = sqlowrite(f->handle, f->block, SQLU_RIDFILE_BLOCK, &done);
    // The entries go in either case: a block is never written twice.
    std::memset(f->block + entriesAt(f->dlr), 0, SQLU_RIDFILE_BLOCK - entriesAt(f->dlr));
    put32(f->block + countAt(f->dlr), 0);
    if (rc == 0 && done == SQLU_RIDFILE_BLOCK) return 0;
    sqluReportErrToDiag(text, rc, int32_t(done), __LINE__, kModule);
    // An error already in the sqlca is kept; this one is recorded only over a non-negative
    // sqlcode.
    if (f->ca && f->ca->sqlcode >= 0) {
        f->ca->sqlcode = SQLU_SQLCODE_RIDFILE;
        sqluCopyProbe(f->ca->sqlerrp, probe);
    }
    return SQLU_RC_RIDFILE_WRITE;
}

}  // namespace

extern "C" void sqluInitRIDBlock(SQLU_RID_FILE* f, uint16_t poolId, uint16_t tableId, int32_t dlr) {
    std::memset(f->block, 0, sizeof f->block);
    f->dlr = dlr;
    f->block[4] = uint8_t(poolId);
    f->block[5] = uint8_t(poolId >> 8);
    f->block[6] = uint8_t(tableId);
    f->block[7] = uint8_t(tableId >> 8);
    put32(f->block + 8, dlr ? 2 : 1);
}

extern "C" int sqluWriteRIDFile(SQLU_RID_FILE* f) { return writeBlock(f, "SQLUWRID", "Write to RID file failed,"); }
extern "C" int sqluWriteDLRFile(SQLU_RID_FILE* f) { return writeBlock(f, "SQLUWDLR", "Write to DLR file failed,"); }

extern "C" int sqluAddRIDEntry(SQLU_RID_FILE* f, uint32_t rid, uint32_t value) {
    const uint32_t n = get32(f->block + 12);
    if (f->dlr || n >= SQLU_RIDFILE_ENTRIES) return SQLU_SQLCODE_INTERNAL;
    // Entry n = 2 puts its rid at byte 32 (16 + 8 * 2) and its value at byte 36.
    put32(f->block + 16 + 8 * n, rid);
    put32(f->block + 20 + 8 * n, value);
    put32(f->block + 12, n + 1);
    return n + 1 == SQLU_RIDFILE_ENTRIES ? sqluWriteRIDFile(f) : 0;
}

extern "C" int sqluAddDLREntry(SQLU_RID_FILE* f, const uint8_t* entry) {
    const uint32_t n = get32(f->block + 16);
    if (!f->dlr || n >= SQLU_DLRFILE_ENTRIES) return SQLU_SQLCODE_INTERNAL;
    std::memcpy(f->block + 20 + SQLU_DLRFILE_ENTRY * n, entry, SQLU_DLRFILE_ENTRY);
    put32(f->block + 16, n + 1);
    return n + 1 == SQLU_DLRFILE_ENTRIES ? sqluWriteDLRFile(f) : 0;
}

extern "C" int sqluCheckRIDBlock(const uint8_t* block, int32_t dlr, uint32_t* count) {
    *count = 0;
    const uint32_t n = get32(block + countAt(dlr));
    // A count beyond the layout's room is rejected too, so a caller can index entries by the
    // returned count; on failure that count stays 0.
    if (get32(block) != checksumOf(block) || n > room(dlr)) return SQLU_SQLCODE_INTERNAL;
    *count = n;
    return 0;
}
