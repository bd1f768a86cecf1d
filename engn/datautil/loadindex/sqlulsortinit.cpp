// The load's sort set-up and end: the key areas, the selection, the key
// description an outside library gets, the sort's init; and its terminate
// with the ".rid" file's close. Both are skipped for DEFERRED indexing.
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulridder.h"
#include "sqluloadindex.h"

namespace {

constexpr const char* kModule = "sqlulSortInit";
constexpr int32_t kModeDeferred = 3;
constexpr int32_t kStepInit = 1, kStepTerminate = 6;
constexpr int32_t kMsgWorkDirs = 3535;

// Read afresh by both sqlulSortInit and sqlulSortTerm, so the option must hold the same answer at
// both calls, or the areas one allocates are not freed by the other. Without options the load
// counts as not deferred.
bool deferred(const sqlucacb* c) { return c->pOptions && c->pOptions->indexMode == kModeDeferred; }

// Counts the leading key columns up to the first INCLUDE one: keys A, B and an included C give 2.
// Nothing behind the first INCLUDE column is counted.
int32_t orderingParts(const SQLD_IDEF& def) {
    int32_t n = 0;
    while (n < def.keyCount && n < SQLD_IDEF_MAX_KEYS && !(def.keys[n].flags & SQLD_IDEF_KEY_INCLUDE)) ++n;
    return n;
}

// A missing table or a column number past the table's end answers false rather than reading
// outside the array.
bool nullable(const SQLD_TCB* t, uint16_t column) {
    return t && column < t->columnCount && (t->columns[column].flags & SQLD_COLUMN_NULLABLE);
}

// The key description of an outside library, kept while its init runs.
struct KeyDescription {
    // Holds pointers into the two vectors below, so the whole structure has to stay alive and
    // unchanged until the library's init has returned.
    SQLU_SORT_KEYDESC desc{};
    std::vector<SQLU_SORT_INDEX> indexes;
    std::vector<std::vector<SQLU_SORT_COLUMN>> columns;
};

// A negative encode type ends the work before anything is filled in, and sqlulSortInit passes it
// on as its own failure.
int buildKeyDescription(const sqlulacb* acb, uint32_t codepage, KeyDescription& kd) {
    const int32_t encode = sqluSortEncodeType(codepage);
    if (encode < 0) return encode;
    const SQLU_SORT_INDEX_SET& set = acb->sortIndexSet;
    const auto* defs = static_cast<const SQLD_IDEF*>(set.indexDefs);
    const auto* table = static_cast<const SQLD_TCB*>(set.table);
    kd.indexes.resize(size_t(set.indexCount));
    kd.columns.resize(size_t(set.indexCount));
    for (int32_t i = 0; i < set.indexCount; ++i) {
        const SQLD_IDEF& def = defs[i];
        const int32_t parts = orderingParts(def);
        for (int32_t p = 0; p < parts; ++p) {
            const SQLD_IDEF_KEY& k = def.keys[p];
            // The table's column gives the type and length (a fixed type's may be 0 in the definition).
            const bool known = table && k.column < table->columnCount;
            const uint16_t type = known ? table->columns[k.column].type : k.type;
            const int16_t length = known ? table->columns[k.column].length : k.length;
            // Only character types and type numbers from 512 up carry the table's code page; other
            // types, and a description without a table, get 0.
            const int32_t cp = table && (type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type >= 512)
                                   ? int32_t(table->codepage) : 0;
            kd.columns[size_t(i)].push_back(SQLU_SORT_COLUMN{type, (k.flags & SQLD_IDEF_KEY_DESCENDING) ? 1 : 0,
                                                              nullable(table, k.column) ? 1 : 0, cp, length});
        }
        // The first member is 0 for a unique index and 1 for any other, the reverse of the flag
        // tested. The column pointer is taken only after the last push_back for this index, since
        // a push can move the array.
        kd.indexes[size_t(i)] = SQLU_SORT_INDEX{(def.flags & SQLD_IDEF_UNIQUE) ? 0 : 1, parts, i,
                                                kd.columns[size_t(i)].data()};
    }
    kd.desc = SQLU_SORT_KEYDESC{set.indexCount, int32_t(codepage), encode, kd.indexes.data()};
    return 0;
}

// Prefers the load's agent and falls back to the referenced one. With no database at hand the
// answer is 1208, UTF-8.
uint32_t databaseCodePage(const sqlucacb* c) {
    const sqle_agent_privatecb* agent = c->pAgentCB ? c->pAgentCB : c->pAgentRef;
    if (agent && agent->database) return agent->database->codepage;
    return 1208;
}

int allocateAreas(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    if (acb->keyValues && acb->keyDataBuf) return 0;  // a second init of one load keeps its areas
    void* block = nullptr;
    if (sqlogmblk(acb->memPool, SQLU_KEY_VALUES_SIZE, SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", c->pSqlca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // Stored before the second allocation, so that sqlulSortTerm can still free it when that one
    // fails.
    acb->keyValues = static_cast<sqlz_value*>(block);
    // Include columns travel in the key data: the table's indexes say whether any has them.
    bool include = acb->indexHasIncludeCols != 0;
    for (uint32_t i = 0; c->tableTCB && i < c->tableTCB->indexCount; ++i)
        if (orderingParts(c->tableTCB->indexDefs[i]) < c->tableTCB->indexDefs[i].keyCount) include = true;
    acb->indexHasIncludeCols = include ? 1 : 0;
    acb->keyDataBufSize = (acb->tsRelativeAddressing ? SQLU_SORT_KEYDATA_LONG : SQLU_SORT_KEYDATA_SHORT) +
                          (include ? SQLU_SORT_KEYDATA_INCLUDE : 0);
    // The buffer handed out starts 8 bytes into its block and keyDataBufSize leaves those bytes
    // out, so a release must first step back by 8.
    if (const int rc = sqlogmblk(acb->memPool, acb->keyDataBufSize + 8, SQLO_MEM_CLEAR, &block)) return rc;
    acb->keyDataBuf = static_cast<uint8_t*>(block) + 8;
    return 0;
}

}  // namespace

// The caller fills acb->sortIndexSet and sortIndexPageSize beforehand. The order matters: the
// selection supplies sortFuncs and sortChoice, which decide whether a key description is built and
// whose init runs. A failure returns at once and leaves the areas to sqlulSortTerm.
extern "C" int sqlulSortInit(struct sqlucacb* c, struct squeduessentials* essentials, void* context) {
    if (deferred(c)) return 0;
    sqlulacb* acb = c->pLoadACB;
    struct sqlca* ca = essentials && essentials->ca ? essentials->ca : c->pSqlca;
    if (int rc = allocateAreas(c)) return rc;
    if (int rc = sqluSortSelect(0, c, ca)) return rc;
    KeyDescription kd;
    int32_t pages = acb->sortPages;
    if (acb->sortChoice == 1) {
        if (int rc = buildKeyDescription(acb, databaseCodePage(c), kd)) {
            (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 0, nullptr, nullptr, "SQLULINI", ca, 1);
            return rc;
        }
    } else {
        // Work directories only draw a message here; the set-up goes on and they are still passed
        // to init.
        if (acb->sortWorkDirCount > 0) {
            const char* token = "USING";
            const uint16_t length = 5;
            (void)sqlulumw(c, kMsgWorkDirs, 1, &length, &token, "SQLULINI", ca, 1);
        }
        // The sort heap caps the page count and replaces a count of 0: with a heap of 400, 1000
        // pages become 400, 0 becomes 400 and 300 stays.
        if (acb->sortHeapPages > 0 && (pages == 0 || acb->sortHeapPages < pages)) pages = acb->sortHeapPages;
    }
    uint32_t options = SQLU_SORT_OPT_ALWAYS;
    if (acb->tsRelativeAddressing) options |= SQLU_SORT_OPT_TS_RELATIVE;
    if (acb->shadowSwitch) options |= SQLU_SORT_OPT_SHADOW;
    if (acb->mdcLoad) options |= SQLU_SORT_OPT_MDC;
    // The count passed to init is at least 1, even when no directory was given.
    const int32_t dirs = acb->sortWorkDirCount > 0 ? acb->sortWorkDirCount : 1;
    const SQLD_TCB* table = c->tableTCB;
    struct sqle_agent_privatecb* agent = essentials && essentials->agent ? essentials->agent : c->pAgentCB;
    // Cleared so that a code found here later, such as the -100 that sqlulSortTerm tests, comes
    // from this sort.
    std::memset(&c->sortSqlca, 0, sizeof c->sortSqlca);
    const int rc = acb->sortFuncs.init(&acb->sortHandle, acb->sortChoice == 1 ? &kd.desc : nullptr, dirs,
                                       acb->sortWorkDirs, pages, acb->dbName, 0, options, context, acb->memPool,
                                       &acb->sortIndexSet, &c->sortSqlca, acb->sortIndexPageSize,
                                       table ? table->pageSize : 0, agent);
    // Positive codes fail the set-up as well as negative ones.
    if (rc) {
        (void)sqluReportErrToDiag("sqluSortInit failed", rc, 0, __LINE__, kModule);
        (void)sqlulSortSqlca(c, kStepInit, rc, ca);
        return rc;
    }
    return 0;
}

extern "C" int sqlulSortTerm(struct sqlucacb* c, struct sqlca* ca) {
    if (deferred(c)) return 0;
    sqlulacb* acb = c->pLoadACB;
    int rc = 0;
    // The pointer is tested because the end can come before a sort was selected; the areas and the
    // file are then still released.
    if (acb->sortFuncs.terminate) {
        rc = acb->sortFuncs.terminate(&acb->sortHandle);
        if (rc < 0) (void)sqluReportErrToDiag("sqluSortTerminate failed", rc, 0, __LINE__, kModule);
        // For an outside library's -100 the message tokens are copied into the caller's sqlca
        // before sqlulSortSqlca gets it.
        if (acb->sortChoice == 1 && c->sortSqlca.sqlcode == -100 && ca) {
            ca->sqlerrml = c->sortSqlca.sqlerrml;
            std::memcpy(ca->sqlerrmc, c->sortSqlca.sqlerrmc, sizeof ca->sqlerrmc);
        }
        if (rc) (void)sqlulSortSqlca(c, kStepTerminate, rc, ca);
    }
    // Released whatever terminate answered. Clearing both pointers makes a repeated end harmless
    // and lets a later init allocate new areas.
    if (acb->keyValues) (void)sqlofmblkEx(acb->keyValues);
    if (acb->keyDataBuf) (void)sqlofmblkEx(acb->keyDataBuf - 8);
    acb->keyValues = nullptr;
    acb->keyDataBuf = nullptr;
    if (acb->ridFile) {
        const int closed = sqloclose(acb->ridFile->handle);
        (void)sqlofmblkEx(acb->ridFile);
        acb->ridFile = nullptr;
        if (closed) {
            (void)sqluReportErrToDiag("Close of the RID file failed", closed, 0, __LINE__, kModule);
            // A negative terminate result outranks the failed close, while 0 or a positive one is
            // replaced by it. The message is likewise written only when the sqlca holds no earlier
            // error.
            if (rc >= 0) {
                rc = SQLU_SQLCODE_TEMP_FILE;
                if (ca && ca->sqlcode >= 0) {
                    const char* t[3] = {"TEMP_FILE", "5", acb->ridFileName};
                    (void)sqlulumw(c, SQLU_SQLCODE_TEMP_FILE, 3, nullptr, t, "SQLULDAT", ca, 1);
                }
            }
        }
    }
    return rc;
}
