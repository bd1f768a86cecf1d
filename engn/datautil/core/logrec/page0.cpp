// sqluMarkPage0Undone: marks the table's page 0 after a load was undone:
// the table descriptor record's "load undone" flag, and the page LSN
// raised to the undo's when it was lower.
#include <cstring>

#include "kvtnumbers.h"
#include "kvtrecord.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvppo";
constexpr uint32_t kFixOptions = SQLB_FIX_READ | SQLB_FIX_VERIFY;
constexpr uint32_t kReleaseDirty = 2;
constexpr uint32_t kPageLsnOffset = 10;
constexpr uint32_t kTdrSlotOffset = 24;  // the descriptor record's slot, behind the page header
constexpr uint32_t kTdrFlagsOffset = 88;

uint16_t get16(const uint8_t* page, uint32_t size, uint32_t offset) {
    uint16_t v = 0;
    (void)kvtGet16(page, size, {offset, 2}, &v);
    return v;
}

// The flag word's offset in the page; 0 when it would lie outside it.
uint32_t tdrFlagsAt(const uint8_t* page, uint32_t size) {
    const uint32_t header = get16(page, size, 0);
    if (header == 0 || header + kTdrSlotOffset + 2 > size) return 0;
    const uint32_t at = header + get16(page, size, header + kTdrSlotOffset) + SQLD_RECORD_HEADER_SIZE + kTdrFlagsOffset;
    return at + 4 <= size ? at : 0;
}

}  // namespace

extern "C" int sqluMarkPage0Undone(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* object, const SQLP_LSN* lsn) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    SQLB_FIX_REQUEST fix{};
    fix.mode = SQLB_FIX_EXCLUSIVE;
    fix.option = kFixOptions;
    fix.objectPage = 0;
    fix.poolPage = SQLB_NO_PAGE;
    fix.poolId = object->poolId;
    fix.objectId = object->objectId;
    fix.kind = uint8_t(object->kind & 0xF);
    fix.object = *object;
    fix.globals = view.globals;
    if (const int rc = sqlbfix(&fix)) {
        (void)sqluReportErrToDiag("fixing page0 failed", rc, 0, __LINE__, kModule);
        return rc;
    }
    auto* page = reinterpret_cast<uint8_t*>(fix.page);
    const uint32_t size = object->pageSize ? object->pageSize : 4096;
    int rc = 0;
    if (const uint32_t at = tdrFlagsAt(page, size)) {
        uint32_t flags = 0;
        (void)kvtGet32(page, size, {at, 4}, &flags);
        (void)kvtPut32(page, size, {at, 4}, flags | SQLU_TDR_LOAD_UNDONE);
    } else {
        (void)sqluReportErrToDiag("page0 holds no table descriptor", SQLU_RC_SEVERE, 0, __LINE__, kModule);
        rc = SQLU_RC_SEVERE;
    }
    if (std::memcmp(page + kPageLsnOffset, lsn->bytes, sizeof lsn->bytes) < 0)
        std::memcpy(page + kPageLsnOffset, lsn->bytes, sizeof lsn->bytes);
    fix.modified = 1;
    const int released = sqlbufix(&fix, kReleaseDirty, 1);
    return rc ? rc : released;
}
