// Load statistics: the table-statistics handle that the EDU which places
// rows starts, the rows handed to it, its summary at the start of the index
// build and its catalog update at the end of formatting.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlrstats.h"
#include "sqlulpipe.h"
#include "sqlz.h"

namespace {

// Gathers table statistics while rows are placed and stores them in the catalog at the end. The
// start puts a handle and a block of one value slot per column into the load's control block. For
// each row the record is first converted into those slots, and the row is then counted from them,
// so the two row calls must come in that order. Once the rows are summarized, the last step
// updates the catalog and frees both. Without a handle, the row and summary calls return 0 and do
// nothing.
constexpr const char* kModule = "sqlu_stat.C";
constexpr int32_t kTstatNoMemory = int32_t(0x8B120006);
constexpr int32_t kSqlcodeStatsStart = -2312;
constexpr int32_t kSqlcodeStatsCatalog = -2310;
constexpr int32_t kSqlcodeStatsWarning = 2313;

struct sqlca* statsCa(sqlucacb* c) { return c->statsSqlca ? c->statsSqlca : c->pSqlca; }

// Keeps the first error: a negative sqlcode already present stays, while a warning or 0 is
// replaced.
void mapInto(sqlucacb* c, const char* probe, int32_t code) {
    struct sqlca* ca = statsCa(c);
    if (ca->sqlcode < 0) return;
    sqlzRcToSqlca(code, ca);
    sqluCopyProbe(ca->sqlerrp, probe);
    (void)sqlulErrToSqlca(c, ca, probe, code);
}

// Clears each pointer after its release, so it can run on a half-made set or a second time.
void freeHandle(sqlucacb* c) {
    if (c->statsHandle) sqlrFreeTstat(c->statsHandle);
    c->statsHandle = nullptr;
    if (c->statsValues) (void)sqlofmblkEx(c->statsValues);
    c->statsValues = nullptr;
    c->statsColumns = 0;
}

}  // namespace

extern "C" int sqlulStartStats(sqle_agent_privatecb* agent, sqlucacb* c, uint8_t options) {
    (void)agent;
    const SQLD_TCB* tcb = c->tableTCB;
    // Leaves the handle null, which turns the later row and summary calls into no-ops.
    if (options == 0 || tcb == nullptr) return 0;
    uint16_t ids[64];
    // ids holds 64 entries, so a table with 70 indexes passes its first 64.
    uint32_t indexes = 0;
    if (options & SQLR_TSTAT_INDEXES)
        for (uint32_t i = 0; i < tcb->indexCount && i < 64; ++i) ids[indexes++] = uint16_t(tcb->indexDefs[i].indexId);
    const int rc = sqlr_init_tstat(tcb->columnCount, options, 0, indexes, ids, tcb->columns, &c->statsHandle, -9, -9);
    if (rc == kTstatNoMemory) {
        char token[16];
        std::snprintf(token, sizeof token, "%d", rc);
        const char* t[1] = {token};
        (void)sqlulumw(c, kSqlcodeStatsStart, 1, nullptr, t, "SQLU_INS", statsCa(c), 1);
    } else if (rc != 0) {
        mapInto(c, "SQLU_INS", rc);
    }
    // The slots are cleared and reused for each row, so their count must match the table's
    // columns.
    if (c->statsHandle && tcb->columnCount > 0) {
        void* block = nullptr;
        if (sqlogmblk(c->pLoadACB->memPool, sizeof(sqlz_value) * tcb->columnCount, SQLO_MEM_CLEAR, &block) == 0) {
            c->statsValues = block;
            c->statsColumns = tcb->columnCount;
        }
    }
    // The handle and the slots are of use only together. If either is lacking, both go and
    // statsMask becomes 0, so sqlustat skips the catalog. When only the slots fail, rc is still 0
    // and the load goes on without statistics.
    if (c->statsHandle == nullptr || c->statsColumns == 0) {
        freeHandle(c);
        if (c->pOptions) c->pOptions->statsMask = 0;
    }
    return rc == 0 ? 0 : statsCa(c)->sqlcode;
}

extern "C" int sqlulRowStatsValues(sqlucacb* c, const uint8_t* record, uint32_t length) {
    if (c->statsHandle == nullptr) return 0;
    // Columns the record does not hold take the table's defaults.
    const int rc = sqldRowToValues(c->tableTCB, record, length, static_cast<sqlz_value*>(c->statsValues),
                                   c->statsColumns);
    // This failure goes to the diagnostic log and the return code only; no sqlca is touched.
    if (rc != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Unsupported data type (%d)", rc);
        sqluReportErrToDiag(text, rc, 0, __LINE__, kModule);
    }
    return rc;
}

// Counts whatever the slots hold now, so sqlulRowStatsValues must have filled them for this row.
extern "C" int sqlulRowStats(sqlucacb* c) {
    if (c->statsHandle == nullptr) return 0;
    const int rc = sqldtcst(c->statsHandle, static_cast<const sqlz_value*>(c->statsValues));
    if (rc != 0) mapInto(c, "SQLU_RES", rc);
    return rc;
}

extern "C" int sqlulSummarizeStats(sqlucacb* c) {
    if (c->statsHandle == nullptr) return 0;
    const int rc = sqld_summarize_tstat(c->statsHandle);
    if (rc != 0) mapInto(c, "SQLU_RES", rc);
    return rc;
}

extern "C" int sqluUpdateCatalogStats(sqle_agent_privatecb* agent, SQLR_TSTAT* handle, const SQLD_TCB* tcb,
                                      uint8_t options, struct sqlca* ca) {
    (void)options;
    if (tcb == nullptr || tcb->name == nullptr || tcb->schema == nullptr) return SQLU_SQLCODE_INTERNAL;
    const int rc = sqlr_update_catalogs(agent, tcb->name, tcb->nameLength, tcb->schema, tcb->schemaLength, handle, 0,
                                        nullptr, nullptr, tcb, ca, 1, 'C', nullptr);
    if (rc != 0) {
        sqluReportErrToDiag("Error updating catalog with stats.", rc, 0, __LINE__, kModule);
        sqluMapReasonCode(agent, ca, "SQLUSTAT", rc);
    }
    // The result comes from ca: a warning such as 2313 returns 0 and the caller finds it in ca.
    return ca->sqlcode < 0 ? ca->sqlcode : 0;
}

extern "C" int sqlustat(sqlucacb* c, char mode, struct sqlca* ca) {
    (void)mode;
    const uint8_t options = c->pOptions ? c->pOptions->statsMask : 0;
    int result = 0;
    if (options != 0 && c->statsHandle) {
        // A local sqlca keeps a mere warning from overwriting the caller's.
        struct sqlca local;
        sqloinca(&local);
        const auto update = c->updateCatalogStats ? c->updateCatalogStats : sqluUpdateCatalogStats;
        const int rc = update(c->pAgentCB, c->statsHandle, c->tableTCB, options, &local);
        sqlulacb* acb = c->pLoadACB;
        // A warning goes to the message file alone; ca and the result stay as they were.
        if (local.sqlcode == kSqlcodeStatsWarning) {
            if (acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &local);
        } else if (local.sqlcode == 100) {
            const char* t[1] = {"100"};
            sqlegsca(kSqlcodeStatsCatalog, 1, nullptr, t, ca);
            sqluCopyProbe(ca->sqlerrp, "sqlustat");
            // An error already in ca wins: the new one is then neither copied nor returned.
            result = kSqlcodeStatsCatalog;
        } else if ((rc < 0 || local.sqlcode < 0) && ca->sqlcode >= 0) {
            *ca = local;
            if (acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &local);
            result = local.sqlcode < 0 ? local.sqlcode : rc;
        }
    }
    // Runs on each path, also when no update was made, so a second call finds no handle.
    freeHandle(c);
    return result;
}
