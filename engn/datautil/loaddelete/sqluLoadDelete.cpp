// The delete phase's removal of one row: the row locked, then inside
// savepoint 2 its long-field and LOB values freed and the row deleted
// through the data manager, whose row delete also removes the row's entry
// from every index of the table (the keys built from the row as stored,
// either row format); a failure rolls the savepoint back, so a row goes
// whole or not at all.
#include <vector>

#include "sqldlob.h"
#include "sqluldel.h"

namespace {

constexpr const char* kModule = "sqluLoadDelete.C";
constexpr uint32_t kSavepoint = 2;

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }
bool isLob(uint16_t t) { return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB; }

}  // namespace

extern "C" int sqluDeleteRowLongs(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb, const uint8_t* record,
                                  uint32_t length) {
    if (tcb->lobColumnCount == 0 && tcb->longColumnCount == 0) return 0;
    std::vector<sqlz_value> values(tcb->columnCount);
    if (int rc = sqldRowToValues(tcb, record, length, values.data(), tcb->columnCount)) return rc;
    SQLDX_LOB_WORKAREA lob{};
    SQLD_LF_WORKAREA lf{};
    bool lobOpen = false, lfOpen = false;
    int rc = 0;
    for (uint16_t c = 0; c < tcb->columnCount && rc == 0; ++c) {
        const uint16_t type = tcb->columns[c].type;
        const sqlz_value& v = values[c];
        if ((!isLob(type) && !isLongField(type)) || (v.flags & SQLZ_VALUE_NULL)) continue;
        uint32_t n = 0;
        int empty = 0;
        if (isLongField(type)) {
            if (sqldlDescriptorLength(v.data, &n) || n == 0) continue;
            if (!lfOpen && (rc = sqldlInitWorkArea(agent, tcb, 0, &lf)) == 0) lfOpen = true;
            if (rc == 0) rc = sqldldl(&lf, v.data);
        } else {
            if (sqldxDescriptorLength(v.data, &n, &empty) || empty || n == 0) continue;
            if (!lobOpen && (rc = sqldxInitWorkArea(agent, tcb, 0, &lob)) == 0) lobOpen = true;
            if (rc == 0) rc = sqldxLobDelete(&lob, v.data);
        }
    }
    if (lobOpen) (void)sqldxTermWorkArea(&lob);
    if (lfOpen) (void)sqldlTermWorkArea(&lf);
    return rc;
}

extern "C" int sqluLoadDelete(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb, uint32_t rid, const uint8_t* record,
                              uint32_t length) {
    if (int rc = sqldLockForWrite(agent, tcb, rid, nullptr)) return rc;
    if (int rc = sqlpSpReq(agent, kSavepoint)) return rc;
    int rc = sqluDeleteRowLongs(agent, tcb, record, length);
    if (rc == 0) rc = sqldDeleteRow(agent, tcb, rid);
    if (rc == 0) return sqlpSpEnd(agent, kSavepoint, 0);
    sqluReportErrToDiag("row delete failed, savepoint rolled back", rc, int32_t(rid), __LINE__, kModule);
    if (int back = sqlpSpRb(agent, kSavepoint)) sqluReportErrToDiag("savepoint rollback failed", back, 0, __LINE__, kModule);
    return rc;
}
