// sqluWritePage0Update: the page 0 record (kind 32) of load end: the data
// object, the page counts the control file's phase record gives, the
// action and the restart kind, the meta-root word.
#include <cstring>
#include <vector>

#include "kvtexport.h"
#include "loadsteps.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kDatPagesAt = 124, kInitialDatPagesAt = 128;

// The object page as its table space numbers it (DMS), else itself.
int mapped(SQLB_GLOBALS* g, const SQLB_OBJECT_DESC& object, uint32_t page, uint32_t* out) {
    if (object.poolType != SQLB_POOL_DMS) {
        *out = page;
        return 0;
    }
    return sqlbDMSMapObj2Pool(g, &object, page, out);
}

void diag(const char* text, int rc) { (void)sqluReportErrToDiag(text, rc, 0, __LINE__, "sqluvtl3"); }

}  // namespace

extern "C" int sqluWritePage0Update(sqle_agent_privatecb* agent, char action, const SQLB_OBJECT_DESC* data,
                                    int32_t readControlFile, uint32_t metaRoot, sqlu_loadapi_load_cb* lifeboat) {
    std::vector<uint8_t> r(SQLU_ENTRY_SIZE, 0);
    std::memcpy(r.data() + SQLU_P0_OBJECT_AT, data, 12);
    if (readControlFile) {
        const uint16_t pool = uint16_t(lifeboat->poolId), table = uint16_t(lifeboat->objectId);
        char path[SQLU_NAME_SIZE] = {}, minName[SQLU_NAME_SIZE] = {};
        if (int rc = sqluReadLocFile(path, pool, table, agent)) {
            diag("Page 0 update: no location file", rc);
            return rc;
        }
        sqluGetMinFileName(minName, pool, table, agent);
        sqlulCtrlFileMgr mgr;
        (void)mgr.init(nullptr, nullptr, path, action == 'T', minName);
        if (int rc = mgr.create(3, pool, table, action, 0, 0, nullptr, nullptr, nullptr)) {
            diag("Page 0 update: the control file does not open", rc);
            (void)mgr.term();
            return rc;
        }
        const uint8_t* image = mgr.image();
        uint32_t endPages = get32(image + kDatPagesAt);
        const uint32_t startPages = get32(image + kInitialDatPagesAt);
        char restartKind = 0;
        int rc = 0;
        if (action == 'T' || action == ' ') {
            // A restart before any consistency point, or a terminate, adds no page.
            if (action == 'T' || !sqlulCtlTestBit(image, SQLUL_CTL_BIT_CPT_DONE)) endPages = startPages;
            restartKind = sqlulCtlTestBit(image, SQLUL_CTL_BIT_REPLACE)  ? 'R'
                          : sqlulCtlTestBit(image, SQLUL_CTL_BIT_INSERT) ? 'I'
                                                                          : 0;
            if (!restartKind) rc = SQLU_SQLCODE_INTERNAL;
        }
        const int closed = mgr.close();
        (void)mgr.term();
        if (rc || closed) {
            diag(rc ? "Page 0 update: neither INSERT nor REPLACE in the control file" : "Page 0 update: close failed",
                 rc ? rc : closed);
            return rc ? rc : closed;
        }
        put32(r.data() + SQLU_P0_START_PAGES_AT, startPages);
        put32(r.data() + SQLU_P0_END_PAGES_AT, endPages);
        r[SQLU_P0_ACTION_AT] = uint8_t(action);
        r[SQLU_P0_RESTART_KIND_AT] = uint8_t(restartKind);
        SQLB_GLOBALS* g = agent->database ? agent->database->globals : nullptr;
        uint32_t page = 0;
        if (startPages < endPages) {
            if ((rc = mapped(g, *data, startPages, &page))) return diag("Page 0 update: mapping failed", rc), rc;
            put32(r.data() + SQLU_P0_FIRST_NEW_AT, page);
        }
        if (endPages) {
            if ((rc = mapped(g, *data, endPages - 1, &page))) return diag("Page 0 update: mapping failed", rc), rc;
            put32(r.data() + SQLU_P0_LAST_AT, page);
        }
    }
    put32(r.data() + SQLU_P0_META_ROOT_AT, metaRoot);
    return sqlpwpen(agent, r.data(), SQLU_PENDING_PAGE0, SQLU_ENTRY_SIZE);
}
