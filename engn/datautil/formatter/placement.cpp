// The formatter's placement check on a partitioned table: each row it
// builds is hashed by the table's partitioning key and looked up in the
// table's map; a row of another node gets warning 27990 and is rejected, so
// that no row is loaded where a search by its key would not look.
#include <cstring>
#include <new>
#include <string>

#include "sqlt.h"
#include "sqlr.h"
#include "sqluHashRow.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqluldat.C";
constexpr const char* kProbe = "SQLULDAT";

int setUp(sqlucacb* c, sqlulFRMCB* frm) {
    void* block = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, sizeof(sqluRowHasher), SQLO_MEM_CLEAR, &block) != 0) {
        sqluReportErrToDiag("Error allocating row hasher.", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto* h = new (block) sqluRowHasher{};
    if (int rc = sqluHashRowInit(frm->agent, c->pLoadACB->memPool, c->partKeyColumns, c->numPartKeyColumns,
                                 frm->valueDescs, nullptr, h, &frm->ca)) {
        sqluReportErrToDiag("Error initializing row hasher.", rc, 0, __LINE__, kModule);
        (void)sqluHashRowTerm(h);
        (void)sqlofmblkEx(block);
        return rc;
    }
    // The formatter's own thread may serve no node: the load's node decides.
    h->ownNode = c->partitionNode;
    frm->hasher = h;
    return 0;
}

bool keyColumnsFit(const sqlucacb* c) {
    for (uint16_t i = 0; i < c->numPartKeyColumns; ++i)
        if (uint32_t(c->partKeyColumns[i].columnIndex) >= c->tableTCB->columnCount) return false;
    return true;
}

}  // namespace

extern "C" int sqlulPlacementCheck(sqlucacb* c, sqlulFRMCB* frm, const sqlz_value* values, int32_t* elsewhere) {
    *elsewhere = 0;
    if (!c->partKeyColumns || c->numPartKeyColumns == 0 || !c->partitionMap || !frm->valueDescs) return 0;
    if (!frm->hasher) {
        if (!keyColumnsFit(c)) {
            sqluReportErrToDiag("Problem verifying row.", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
            return -901;
        }
        if (int rc = setUp(c, frm)) return rc;
    }
    // The row's values where the hasher looks for them.
    for (int32_t i = 0; i < frm->inputColumns; ++i) frm->valueDescs[i].value = values[i];
    int32_t belongs = 0;
    if (int rc = sqluHashRowVerify(frm->agent, frm->hasher, c->partitionMap, c->partitionMapBytes, &belongs)) {
        sqluReportErrToDiag("Problem verifying row.", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (belongs) return 0;
    *elsewhere = 1;
    char row[48];
    sqlulRowId(c, frm, frm->rowNumber, row, sizeof row);
    const char* t = row;
    const uint16_t length = uint16_t(std::strlen(row));
    const int w = sqlulumw(c, SQLU_WARN_WRONG_PARTITION, 1, &length, &t, kProbe, nullptr, 1);
    return w < 0 ? w : 0;
}

extern "C" void sqlulPlacementTerm(sqlulFRMCB* frm) {
    if (!frm->hasher) return;
    (void)sqluHashRowTerm(frm->hasher);
    (void)sqlofmblkEx(frm->hasher);
    frm->hasher = nullptr;
}
