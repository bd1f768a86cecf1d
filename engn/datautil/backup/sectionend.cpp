// The end data of a backup image (sqlubsfp), written by the first buffer
// manipulator after all table-space data: the end point of the backup, the
// log file header, the linked-file files (support is off: none) and the
// tail record, alone in its slot, in the buffer flagged as the last.
//
// The log control copy of the header is written as the log service gave
// it: its check word covers every byte, and a restore refuses a control
// whose check does not hold, so the end point is kept in the agent's block
// (endPoint, endLogFile) instead of inside the copy.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "imageformat.h"
#include "kvtimage.h"
#include "kvtnumbers.h"
#include "sectionpieces.h"
#include "sqleagent.h"
#include "sqloenv.h"
#include "sqlotime.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"

using namespace sqlubsfp;

namespace {

constexpr uint32_t kFn = SQLUB_FN_SECTIONS;
constexpr uint32_t kEndRecordPart = 28;
constexpr uint32_t kEndRecordValueAt = 20;
constexpr uint32_t kSettingKeepTruncate = 281;
constexpr uint32_t kLogComponent = 2;
constexpr uint32_t kFlagsPlain = 0x11, kFlagsTruncate = 0x111;

sqle_agent_privatecb* agentOf(SQLU_BUFMAN_CB* bm) { return bm->dbAgent ? bm->dbAgent : bm->agent->engineAgent; }

int32_t systemError(SQLU_BUFMAN_CB* bm, uint32_t probe, int32_t value) {
    const int32_t code = sqluSetErrInt(kFn, probe, probe, &bm->errorRecord, SQLUB_SYSTEM_ERROR, value);
    sqlubBufManReportError(bm, code);
    return code;
}

}  // namespace

uint64_t sqlubRaiseTime(uint64_t* stored, uint64_t value) {
    std::atomic_ref<uint64_t> shared(*stored);
    uint64_t seen = shared.load();
    while (seen < value && !shared.compare_exchange_weak(seen, value)) {
    }
    return seen < value ? value : seen;
}

int32_t sqlubWriteEndLogRecord(SQLU_BUFMAN_CB* bm, uint64_t* value) {
    sqle_agent_privatecb* agent = agentOf(bm);
    char setting[4096] = {};
    const bool keepTruncate = sqloGetEnvUnCached(int(kSettingKeepTruncate), setting, sizeof setting) == 0 &&
                              sqloStr2Flag(setting) == 1;
    // The record's part: the end point's time value at its bytes 20-27.
    uint8_t part[kEndRecordPart] = {};
    uint32_t now = 0;
    (void)sqlogmt(&now);
    const uint64_t time = now;
    std::memcpy(part + kEndRecordValueAt, &time, sizeof time);
    SQLP_LR_PART p{0, 0, kEndRecordPart, part};
    SQLP_LSN lsn{};
    const int rc = sqlpWriteLRSingularTran(agent, keepTruncate ? kFlagsPlain : kFlagsTruncate, kLogComponent,
                                           SQLP_LR_BACKUP, 1, kEndRecordPart, &p, &lsn);
    if (rc != 0 && rc != SQLUB_END_POINT_WARNING_CODE) return failedZrc(bm, 210, rc);
    uint32_t file = 0;
    if (sqlpLsnToLogFile(agent, &lsn, &file) != 0) return systemError(bm, 220, -1);
    bm->agent->endLogFile = file;
    std::memcpy(value, part + kEndRecordValueAt, sizeof *value);
    return rc;
}

int32_t sqlubSetEndOfBackupPoint(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* cb = bm->agent;
    uint64_t value = 0;
    int32_t warning = 0;
    if (cb->request.online) {
        const int32_t rc = sqlubWriteEndLogRecord(bm, &value);
        if (rc == SQLUB_END_POINT_WARNING_CODE) warning = rc;
        else if (rc) return rc;
    } else {
        uint32_t now = 0;
        if (int rc = sqlogmt(&now); rc < 0) return systemError(bm, 230, rc);
        sqle_agent_privatecb* agent = agentOf(bm);
        value = agent && agent->database ? sqlubRaiseTime(&agent->database->logTime, now) : now;
    }
    cb->endPoint = value;
    return warning;
}

int32_t sqlubWriteLogFileHeader(SQLU_BUFMAN_CB* bm) {
    setObject(bm, SQLUB_OBJ_LOG_HEADER, "LOG.FILE.HEADER", SQLP_LOG_CONTROL_SIZE);
    static const uint8_t kNone[SQLP_LOG_CONTROL_SIZE] = {};
    const void* header = bm->agent->logHeader ? bm->agent->logHeader : kNone;
    return wholeObject(bm, header, SQLP_LOG_CONTROL_SIZE);
}

int32_t sqlubWriteDatalinkFiles(SQLU_BUFMAN_CB*) {
    // Linked-file support is off: no control information and no manager files.
    return 0;
}

int32_t sqlubWriteTail(SQLU_BUFMAN_CB* bm) {
    if (int32_t rc = sqlubReserveBytes(bm, 0)) return rc;
    const SQLU_SEQ_SHARED* seq = bm->agent->mediaSeq;
    const uint32_t count = seq ? uint32_t(seq->nextSeqNum - 1) : 0;
    std::memset(bm->slotHeader, 0, KVT_IMG_SLOT);
    sqluPutTail(count, bm->slotHeader);
    bm->buffer->flags |= KVT_IMG_BUFFER_TAIL_FLAG;
    return 0;
}
