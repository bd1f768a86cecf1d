// The first buffer manipulator's two runs of special sections (sqlubbuf):
// the initial data before any table-space data, in the image's order, and
// the end data after all of it. The first failure stops a run; a warning
// of the end point lets the end data go on and is recorded afterwards.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubrounds.h"
#include "sqlubsfp.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_BUFMAN;
constexpr uint32_t kInitCompBytes = 156;

int32_t tellAgent(SQLU_BUFMAN_CB* bm, uint32_t kind, uint32_t length, uint32_t probe) {
    alignas(8) uint8_t area[176] = {};
    SQLU_MSG_HEAD head{length, kind, SQLU_ACTION_BACKUP, bm->eduId};
    std::memcpy(area, &head, sizeof head);
    if (sqluWriteMsg(&bm->agentQ, reinterpret_cast<SQLU_MSG_HEAD*>(area), &bm->queueStats) == 0) return 0;
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, "Buffer manipulator cannot write to the agent", nullptr, 0,
                          SQLT_LEVEL_SEVERE);
    const int32_t code = sqluSetErrName(kFn, probe, probe, &bm->errorRecord, SQLU_SQLCODE_QUEUE, "3");
    sqlubBufManReportError(bm, code);
    return code;
}

}  // namespace

int32_t sqlubWriteInitialData(SQLU_BUFMAN_CB* bm) {
    using Step = int32_t (*)(SQLU_BUFMAN_CB*);
    static constexpr Step kSteps[] = {
        sqlubWriteStartMarker, sqlubWriteComprLib,        sqlubWriteComprUserData, sqlubWritePoolList,
        sqlubWriteHistoryFile, sqlubWritePoolTable,       sqlubWriteDbConfig,      sqlubWriteBufferPoolFile,
        sqlubWriteMirrorLogHeader, sqlubWriteDatalinkCfg,
        [](SQLU_BUFMAN_CB* b) { return sqlubWriteDbFile(b, "kvtpath.cfg", SQLUB_SECTION_NO_EMPTY); },
        [](SQLU_BUFMAN_CB* b) { return sqlubWriteDbFile(b, "KVTTSCHG.HIS", 6); },
        sqlubWriteEndOfInitialData,
    };
    for (Step step : kSteps)
        if (int32_t rc = step(bm)) return rc;
    if (int32_t rc = sqlubPassBuffer(bm)) return rc;
    return tellAgent(bm, sqluKind::SQLU_INIT_COMP_MSG, kInitCompBytes, 500);
}

int32_t sqlubWriteEndData(SQLU_BUFMAN_CB* bm) {
    const int32_t point = sqlubSetEndOfBackupPoint(bm);
    if (point != 0 && point != SQLUB_END_POINT_WARNING_CODE) return point;
    using Step = int32_t (*)(SQLU_BUFMAN_CB*);
    for (Step step : {sqlubWriteLogFileHeader, sqlubWriteDatalinkFiles, sqlubWriteTail})
        if (int32_t rc = step(bm)) return rc;
    if (int32_t rc = sqlubPassBuffer(bm)) return rc;
    if (point) {
        // The end record's warning, for the caller once the image is whole:
        // the agent's record keeps the first error, a warning only over success.
        char code[16];
        std::snprintf(code, sizeof code, "%d", point);
        (void)sqloxltcEx(&bm->agent->latch);
        (void)sqluSetErrName(kFn, 510, 510, &bm->agent->errorRecord, SQLUB_END_DATA_WARNING, code);
        (void)sqloxultEx(&bm->agent->latch);
    }
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 511, "Finished end data.\n", nullptr, 0, SQLT_LEVEL_INFO);
    return tellAgent(bm, sqluKind::SQLU_END_OF_ENDDATA_MSG, sizeof(SQLU_END_MSG), 512);
}
