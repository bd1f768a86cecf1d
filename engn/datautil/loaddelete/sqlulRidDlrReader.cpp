// The delete phase's reader of the RID and DLR files: every block is
// checked (checksum, the table's ids, the kind, a count within the block's
// room) before any of its entries is taken, so a damaged or foreign file
// stops the phase instead of deleting rows it does not name.
#include <cstring>

#include "sqlofile.h"
#include "sqlulridder.h"
#include "sqluldel.h"

namespace {

constexpr const char* kModule = "sqluldel.C";

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t computedChecksum(const uint8_t* block) {
    uint32_t x = 0;
    for (uint32_t at = 4; at < SQLU_RIDFILE_BLOCK; at += 4) x ^= get32(block + at);
    return x;
}

}  // namespace

sqlulRidDlrReader::~sqlulRidDlrReader() {
    if (open_) (void)sqloclose(handle_);
}

void sqlulRidDlrReader::open(const char* name) {
    name_ = name ? name : "";
    if (open_ || name_.empty()) return;
    open_ = sqloopenp(name_.c_str(), SQLO_OPEN_READ, 0, &handle_) == 0;
}

int sqlulRidDlrReader::takeBlock(const uint8_t* block, std::vector<sqlulDelEntry>& out, const char** reason) const {
    const uint32_t kind = get32(block + 8);
    const uint32_t count = get32(block + (dlr_ ? 16 : 12));
    const uint32_t room = dlr_ ? SQLU_DLRFILE_ENTRIES : SQLU_RIDFILE_ENTRIES;
    const uint32_t stored = get32(block), computed = computedChecksum(block);
    if (stored != computed || get16(block + 4) != poolId_ || get16(block + 6) != tableId_ ||
        kind != uint32_t(dlr_ ? 2 : 1) || count > room) {
        sqluReportErrToDiag("Stored checksum and block header", int32_t(stored), int32_t(get32(block + 4)), __LINE__,
                            kModule);
        sqluReportErrToDiag("Computed checksum and block kind", int32_t(computed), int32_t(kind), __LINE__, kModule);
        *reason = SQLULDEL_REASON_DAMAGED;
        return SQLU_SQLCODE_TEMP_FILE;
    }
    const uint8_t* e = block + (dlr_ ? 20 : 16);
    for (uint32_t i = 0; i < count; ++i, e += dlr_ ? SQLU_DLRFILE_ENTRY : 8)
        out.push_back(sqlulDelEntry{get32(e), get32(e + 4), dlr_ ? get32(e + 8) : 0});
    return 0;
}

int sqlulRidDlrReader::next(std::vector<sqlulDelEntry>& out, const char** reason) {
    if (!open_) return 0;
    uint8_t block[SQLU_RIDFILE_BLOCK];
    size_t got = 0;
    const int rc = sqloread(handle_, block, sizeof block, &got);
    if (rc == SQLO_END_OF_FILE || (rc == 0 && got == 0)) return 0;
    ++blocksRead_;
    if (rc != 0 || got != sizeof block) {
        sqluReportErrToDiag("RID/DLR block short or unreadable", rc, int32_t(got), __LINE__, kModule);
        *reason = SQLULDEL_REASON_READ;
        return SQLU_SQLCODE_TEMP_FILE;
    }
    const int taken = takeBlock(block, out, reason);
    return taken ? taken : 1;
}
