// The generated column manager in a loading agent's pipeline: made by the
// agent before its formatters start (from the table's catalog information),
// used by each formatter for its rows and record lists, and ended after the
// formatters are gone.
#include <bit>
#include <cstring>
#include <vector>

#include "sqlca.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluGenColMgr.h"
#include "sqluGenDataFormatter.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluident.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqluGenColLoad";

sqluGenColMgr* managerOf(const sqlucacb* c) {
    return c && c->pLoadACB ? static_cast<sqluGenColMgr*>(c->pLoadACB->pGenColMgr) : nullptr;
}

sqluTableInfo* infoOf(const sqlucacb* c) { return static_cast<sqluTableInfo*>(c->pLoadACB->genColCB); }

}  // namespace

extern "C" int sqlulStartGenCols(sqlucacb* c, void* tableInfo, struct sqlca* ca) {
    auto* info = static_cast<sqluTableInfo*>(tableInfo);
    sqlulacb* acb = c->pLoadACB;
    const SQLD_TCB* t = c->tableTCB;
    if (!info || !t || info->numColumns != int32_t(t->columnCount)) return 0;
    const int32_t generated = info->genColDefs ? info->genColDefs->defs.columnCount : 0;
    if (info->identityRef <= 0 && generated == 0) return 0;
    sqluGenColMgr* m = nullptr;
    const int32_t formatters = c->queueTable ? c->queueTable->numFormatters : 1;
    if (int rc = sqluGenColInit(c->pAgentCB, c, acb->memPool, info, nullptr, info->genColDefs, acb->modifierBlock,
                                SQLU_GENCOL_MODE_LOAD, formatters, &m, ca))
        return rc;
    acb->pGenColMgr = m;
    acb->genColCB = info;
    acb->identityMgr = m->identityManager;
    // The generated columns may be left out of the input: the formatters
    // give them their values. Under IDENTITYMISSING or GENERATEDMISSING the
    // input has no field for them at all: the readers give their fields to
    // the next columns.
    const sqluFileTModOptions* mods = acb->modifierBlock;
    for (int32_t i = 0; c->columnFlags && i < m->generatedCount; ++i) {
        const int32_t col = m->GenColPos[i];
        c->columnFlags[col].flags |= SQLU_COLUMN_OMITTABLE;
        const bool identity = m->GenColFlags[col] & SQLU_GENCOL_IDENTITY;
        if (mods && (identity ? mods->identityMissing : mods->generatedMissing))
            c->columnFlags[col].flags |= SQLU_COLUMN_NOT_IN_INPUT;
    }
    return 0;
}

extern "C" void sqlulEndGenCols(sqlucacb* c) {
    sqluGenColMgr* m = managerOf(c);
    if (!m) return;
    sqlulacb* acb = c->pLoadACB;
    acb->identityMgr = nullptr;
    if (sqluGenColTerm(m) == 0) (void)sqlofmblkEx(m);
    acb->pGenColMgr = nullptr;
    acb->genColCB = nullptr;
}

extern "C" int sqluGenColFrmStart(sqlucacb* c, sqlulFRMCB* frm) {
    sqluGenColMgr* m = managerOf(c);
    if (!m) return 0;
    return sqluGenColFormatterInit(m, frm->agent, c->pLoadACB->memPool, frm->number, frm->values, infoOf(c),
                                   m->modifiers, nullptr, 2, &frm->ca);
}

extern "C" void sqluGenColFrmEnd(sqlucacb* c, sqlulFRMCB* frm) {
    if (sqluGenColMgr* m = managerOf(c)) (void)sqluGenColFormatterTerm(m, frm->agent, frm->number);
}

// The row's generated and identity values before it is formatted: the
// values of every table column (the reader's, else the descriptor's),
// those the input left out null, then back where the formatting reads them.
// The reader's value words of those columns are kept (frm->saved, which
// holds the same words when defaults are kept there): the computed values
// point at the manager's areas, or nowhere for a null, and the reader must
// get its own slots back before it reads the next row into them.
namespace {

// A fresh sqlca per row, copied from one made once.
const sqlca& blankSqlca() {
    static const sqlca blank = [] {
        sqlca b;
        sqloinca(&b);
        return b;
    }();
    return blank;
}

// A reader's value word copied with its flags read apart: a reader that
// has just set the null flag of a column without a field has stored those
// 2 bytes alone, and a wider load over them would wait for that store.
inline void keepWord(sqlz_value& to, const sqlz_value& from) {
    uint32_t head;
    std::memcpy(&head, &from, sizeof head);
    const uint16_t flags = __atomic_load_n(&from.flags, __ATOMIC_RELAXED);
    const uint16_t codepage = from.codepage;
    void* const data = from.data;
    std::memcpy(&to, &head, sizeof head);
    to.flags = flags;
    to.codepage = codepage;
    to.data = data;
}

// The commonest row of the commonest load computed at once: a loading
// agent's manager without gendata or identity values got one at a time,
// whose section computes and reads no LOB. The same decisions, identity
// placeholder and section run as sqluGenColCompute; true when the row is
// done. False for another manager, and for a row that the general path
// must take (a row to reject, a run that fails): the caller gives the row's
// values back from frm->saved, so that it starts from the reader's row.
// (Not inlined: inside sqluGenColFrmRow its loop's words would live on the stack.)
[[gnu::noinline]] bool computeAtOnce(sqlulFRMCB* frm, sqluGenColMgr* m, const sqluTableInfo* info,
                                     int32_t* identityNeeded) {
    if (m->mode != SQLU_GENCOL_MODE_LOAD || m->carriedCount > 0 || m->identityImmediate || m->noComputation ||
        m->sectionCount <= 0 || !m->infoList || frm->number < 0 || frm->number >= m->formatterCount)
        return false;
    sqluGenColFmtInfo& e = m->infoList[frm->number];
    sqluGenDataFormatter* f = e.formatter;
    if (!f || !f->initialised || !f->section || f->lobRefs) return false;
    sqlz_value* const values = frm->values;
    const int32_t count = m->generatedCount;
    const int32_t* const positions = m->GenColPos;
    const int32_t* const columnFlags = m->GenColFlags;
    int32_t needed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t col = positions[i];
        const int32_t flags = columnFlags[col];
        sqlz_value& v = values[col];
        int32_t no = 0, generate = 0, warning = 0;
        sqluGenColDecide(flags, (v.flags & SQLZ_VALUE_NULL) || (flags & SQLU_GENCOL_GENERATE), &no, &generate, &warning);
        if (no) return false;
        if ((flags & SQLU_GENCOL_IDENTITY) && generate) {
            // The placeholder's descriptor: its first 8 bytes in one store,
            // which holds each word the section's type check reads (a load
            // over several smaller stores still in flight waits for them).
            const int32_t type = info->columnTypes[col];
            const uint64_t word = uint64_t(uint16_t(type)) |
                                  uint64_t(uint16_t(sqluGenColLength(type, info->columnLengths[col]))) << 16 |
                                  uint64_t(uint16_t(v.flags & ~SQLZ_VALUE_NULL)) << 32 | uint64_t(v.codepage) << 48;
            static_assert(std::endian::native == std::endian::little, "the type is the word's low bytes");
            std::memcpy(&v, &word, sizeof word);
            v.data = e.identityPlaceholder;
            needed = 1;
        }
    }
    f->values = values;
    if (sqlriSectInvoke(f->section, values, f->outputs, nullptr) != 0) return false;
    if (f->bindOut() != 0) return false;
    *identityNeeded = needed;
    return true;
}

// The commonest row: the reader has a value word for every column and the
// input may leave none without one. The generated columns are computed in
// the reader's words themselves, theirs kept first (frm->saved) and given
// back at once when the computation fails, else after the row.
int computeInPlace(sqlucacb* c, sqlulFRMCB* frm, sqluGenColMgr* m, int32_t* rejected) {
    for (int32_t g = 0; g < m->generatedCount; ++g) keepWord(frm->saved[m->GenColPos[g]], frm->values[m->GenColPos[g]]);
    int32_t identityNeeded = 0;
    if (computeAtOnce(frm, m, infoOf(c), &identityNeeded)) {
        if (m->infoList) m->infoList[frm->number].rowInProgress = identityNeeded;
        frm->generatedRow = 1;
        return 0;
    }
    for (int32_t g = 0; g < m->generatedCount; ++g) frm->values[m->GenColPos[g]] = frm->saved[m->GenColPos[g]];
    sqlca ca = blankSqlca();
    const int rc = sqluGenColCompute(m, frm->agent, infoOf(c), c, frm, frm->values, frm->rowNumber - 1, frm->number,
                                     &ca, rejected, &identityNeeded, nullptr);
    if (m->infoList) m->infoList[frm->number].rowInProgress = identityNeeded;
    if (rc != 0) {
        for (int32_t g = 0; g < m->generatedCount; ++g) frm->values[m->GenColPos[g]] = frm->saved[m->GenColPos[g]];
        if (ca.sqlcode < 0) frm->ca = ca;
        return rc;
    }
    frm->generatedRow = 1;
    return 0;
}

}  // namespace

extern "C" int sqluGenColFrmRow(sqlucacb* c, sqlulFRMCB* frm, int32_t* rejected) {
    *rejected = 0;
    sqluGenColMgr* m = managerOf(c);
    if (!m || m->generatedCount == 0) return 0;
    const int32_t columns = int32_t(c->tableTCB->columnCount);
    if (frm->inputColumns >= columns && !frm->defaultValues) return computeInPlace(c, frm, m, rejected);
    // The row's values on the stack for a table of up to 64 columns (no
    // allocation per row), else on the heap.
    constexpr int32_t kOnStack = 64;
    sqlz_value onStack[kOnStack];
    std::vector<sqlz_value> onHeap(columns > kOnStack ? static_cast<size_t>(columns) : 0);
    sqlz_value* const row = columns > kOnStack ? onHeap.data() : onStack;
    for (int32_t i = 0; i < columns; ++i) {
        const bool fromReader = i < frm->inputColumns;
        row[i] = fromReader ? frm->values[i] : frm->valueDescs[i].value;
    }
    for (int32_t g = 0; g < m->generatedCount; ++g) {
        const int32_t col = m->GenColPos[g];
        const bool absent = col >= frm->inputColumns || (frm->defaultValues && !frm->supplied[col]);
        if (absent) row[col].flags |= SQLZ_VALUE_NULL;
    }
    int32_t identityNeeded = 0;
    sqlca ca = blankSqlca();
    const int rc = sqluGenColCompute(m, frm->agent, infoOf(c), c, frm, row, frm->rowNumber - 1, frm->number, &ca,
                                     rejected, &identityNeeded, nullptr);
    if (m->infoList) m->infoList[frm->number].rowInProgress = identityNeeded;
    if (rc != 0) {
        if (ca.sqlcode < 0) frm->ca = ca;
        return rc;
    }
    for (int32_t g = 0; g < m->generatedCount; ++g) {
        const int32_t col = m->GenColPos[g];
        if (col < frm->inputColumns) {
            frm->saved[col] = frm->values[col];
            frm->values[col] = row[col];
        } else {
            frm->valueDescs[col].value = row[col];
        }
    }
    frm->generatedRow = 1;
    return 0;
}

extern "C" void sqluGenColFrmRowEnd(sqlucacb* c, sqlulFRMCB* frm) {
    if (!frm->generatedRow) return;
    frm->generatedRow = 0;
    const sqluGenColMgr* m = managerOf(c);
    for (int32_t g = 0; m && g < m->generatedCount; ++g)
        if (const int32_t col = m->GenColPos[g]; col < frm->inputColumns) frm->values[col] = frm->saved[col];
}

extern "C" void sqluGenColFrmFormatted(sqlucacb* c, sqlulFRMCB* frm) {
    sqluGenColMgr* m = managerOf(c);
    if (!m || !m->infoList || !frm->listTail) return;
    sqluGenColFmtInfo& e = m->infoList[frm->number];
    if (!e.rowInProgress) return;
    e.rowInProgress = 0;
    if (frm->listTail->rejected) return;
    frm->listTail->needsIdentity = 1;
    frm->listTail->generated = 1;
    ++m->identityManager->entries[frm->number].wanted;
}

extern "C" int sqluGenColFrmList(sqlucacb* c, sqlulFRMCB* frm) {
    sqluGenColMgr* m = managerOf(c);
    if (!m || !m->identityManager || !m->identityManager->active || !frm->listHead) return 0;
    sqluIdentityBatch b{frm->agent, frm->number, &frm->ca, frm->listHead, c->tableTCB,
                        &frm->queues[SQLU_FRMQ_AGENT].desc};
    const int rc = sqluIdentityGetValue(m->identityManager, &b);
    if (rc != 0 && rc != SQLU_RC_ABORTED)
        sqluReportErrToDiag("Error getting identity values for a record list.", rc, frm->number, __LINE__, kModule);
    return rc;
}
