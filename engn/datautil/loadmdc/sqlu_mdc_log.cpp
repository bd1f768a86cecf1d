// The MDC log records of the load: a block-map entry's update (85), a
// block's re-initialisation (82) and the map's shrink (78), each written in
// savepoint 2 of the agent. Bodies: {10, record type, pool, object, 0, 0,
// the values}, little-endian.
#include <cstring>

#include "sqlp.h"
#include "sqluint.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_mdc_log.C";

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The record in its own savepoint: the first failure of the write or the
// end is reported and returned. The body length is always the bytes the
// body holds, so that a replay finds the block it names.
int writeRecord(sqle_agent_privatecb* agent, uint32_t undo, uint32_t kind, uint8_t type, uint16_t pool, uint16_t object,
                const uint32_t* words, uint32_t count, SQLP_LSN* lsn) {
    uint8_t body[24] = {};
    body[0] = SQLU_MDC_LOG_COMPONENT;
    body[1] = type;
    put16(body + 2, pool);
    put16(body + 4, object);
    for (uint32_t i = 0; i < count; ++i) put32(body + 8 + 4 * i, words[i]);
    const uint32_t length = 8 + 4 * count;
    if (int rc = sqlpSpReq(agent, SQLP_SAVEPOINT_UTILITY)) {
        sqluReportErrToDiag("sqlpSpReq", rc, kind, __LINE__, kModule);
        return rc;
    }
    const SQLP_LR_PART part{0, 0, length, body};
    int rc = sqlpWriteLR(agent, undo, 0, kind, 0, length, &part, length, lsn);
    if (rc) sqluReportErrToDiag("sqlpWriteLR", rc, kind, __LINE__, kModule);
    const int end = sqlpSpEnd(agent, SQLP_SAVEPOINT_UTILITY, 0);
    if (end && rc == 0) {
        sqluReportErrToDiag("sqlpSpEnd", end, kind, __LINE__, kModule);
        rc = end;
    }
    return rc;
}

}  // namespace

extern "C" int sqluMDCLogBlockMapUpdate(sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, uint32_t value,
                                        SQLP_LSN* lsn) {
    return writeRecord(agent, 1, SQLP_LR_MDC_BLOCK_MAP, SQLU_MDC_LOG_BLOCK_MAP, pool, object, &value, 1, lsn);
}

extern "C" int sqluMDCLogExtentAlloc(sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, uint32_t block,
                                     SQLP_LSN* lsn) {
    return writeRecord(agent, 1, SQLP_LR_MDC_EXTENT_ALLOC, SQLU_MDC_LOG_EXTENT_ALLOC, pool, object, &block, 1, lsn);
}

extern "C" int sqluMDCLogExtentFree(sqle_agent_privatecb* agent, uint16_t pool, uint16_t object, const uint32_t four[4],
                                    SQLP_LSN* lsn) {
    return writeRecord(agent, 0, SQLP_LR_MDC_EXTENT_RELEASE, SQLU_MDC_LOG_EXTENT_FREE, pool, object, four, 4, lsn);
}
