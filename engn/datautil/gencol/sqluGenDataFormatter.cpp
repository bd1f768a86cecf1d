// The generated column data formatter (sqluGenDataFormatter.h).
#include "sqluGenDataFormatter.h"

#include <cstring>

#include "sqlca.h"
#include "sqloedu.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluint.h"

namespace {

// Evaluates a row's generated columns by running a section opened once in init. For each row, run
// has bindIn prepare any LOB inputs, invokes the section into a separate outputs array, and calls
// bindOut to copy the results into the row only after success. Blocks allocated by a failing init
// stay in the members, where term releases them.
constexpr const char* kProbe = "SQLUGENC";
constexpr const char* kModule = "sqluGenDataFormatter";

int refuse(struct sqlca* ca, const char* token, const char* text, int line) {
    return sqluGenDataRefuse(ca, token, text, line);
}

int noMemory(struct sqlca* ca, const char* text, int line) { return sqluGenDataNoMemory(ca, text, line); }

}  // namespace

int sqluGenDataRefuse(struct sqlca* ca, const char* token, const char* text, int line) {
    // An sqlca that already holds a negative sqlcode keeps it, so the first error survives. The
    // diagnostic entry is written either way, and ca may be null.
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {token});
    sqluReportErrToDiag(text, SQLU_SQLCODE_INTERNAL, 0, line, kModule);
    return SQLU_SQLCODE_INTERNAL;
}

int sqluGenDataNoMemory(struct sqlca* ca, const char* text, int line) {
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_NO_MEMORY, kProbe, {});
    sqluReportErrToDiag(text, SQLU_SQLCODE_NO_MEMORY, 0, line, kModule);
    return SQLU_SQLCODE_NO_MEMORY;
}

void sqluGenDataFormatterSetCurrent(sqluGenDataFormatter* f) {
    // Only the pointer is stored and term does not clear it; pass null to unregister. Without a
    // static data block nothing is recorded.
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data()) s->dataFormatter = f;
}

sqluGenDataFormatter* sqluGenDataFormatterCurrent() {
    SQLO_STATIC_DATA* s = sqlo_get_static_data();
    return s ? static_cast<sqluGenDataFormatter*>(s->dataFormatter) : nullptr;
}

int sqluGenDataFormatterLoadSection(sqluCGenColSection* section, sqle_agent_privatecb*, LdReqDesc*, int32_t,
                                    int32_t, struct sqlca* ca) {
    if (!section || section->defs.columnCount <= 0 || !section->defs.columns)
        return refuse(ca, "generated column section", "Error loading gencol section at node.", __LINE__);
    return 0;
}

int sqluGenDataFormatter::init(SQLO_MEM_POOL p, sqle_agent_privatecb* agent, sqlz_value* v, sqluTableInfo* info,
                               sqluCGenColDefs* d, const sqluFileTModOptions* modifiers, LdReqDesc*, int32_t,
                               struct sqlca* ca) {
    pool = p;
    values = v;
    catalogInfo = info;
    defs = d;
    this->agent = agent;
    identityRef = -1;
    if (!d || d->columnCount <= 0 || !d->columns || !info)
        return refuse(ca, "generated column section", "Error building request", __LINE__);
    // If several references carry the identity flag, the last one wins; with none, identityRef
    // stays -1.
    for (int32_t r = 0; r < d->refCount && d->refs; ++r)
        if (d->refs[r].flags & SQLR_COLUMN_IDENTITY) identityRef = d->refs[r].columnIndex;
    // initLobs reads pool, defs and catalogInfo, so it must follow the assignments above.
    if (int rc = initLobs(modifiers, ca)) return rc;
    outputCount = d->columnCount;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(int32_t) * size_t(outputCount), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return noMemory(ca, "Error allocating bind out data pointer array.", __LINE__);
    outputColumns = static_cast<int32_t*>(block);
    if (sqlogmblk(pool, sizeof(sqlz_value) * size_t(outputCount), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return noMemory(ca, "Error allocating saved bind-out Values array.", __LINE__);
    outputs = static_cast<sqlz_value*>(block);
    // With generated columns at table columns 2 and 5 this holds {2, 5}, and bindOut later stores
    // outputs[1] in values[5].
    for (int32_t g = 0; g < outputCount; ++g) outputColumns[g] = d->columns[g].columnIndex;
    if (int rc = sqlriGenColOpen(agent, uint16_t(info->poolId), uint16_t(info->objectId), outputColumns, outputCount,
                                 &section)) {
        const int r = sqluCatRule(agent, ca, kProbe, rc, "Error loading section.", kModule, __LINE__);
        // A zero from the rule must not pass for success, since the section was not opened.
        return r ? r : SQLU_SQLCODE_INTERNAL;
    }
    initialised = 1;
    return 0;
}

int sqluGenDataFormatter::run(sqle_agent_privatecb*, struct sqlca* ca) {
    if (!initialised || !section || !values)
        return refuse(ca, "generated column data formatter", "Error initializing section header", __LINE__);
    if (int rc = bindIn(ca)) return rc;
    // With LOB references the section reads the copy bindIn has just refreshed, leaving the row's
    // own LOB values untouched.
    if (int rc = sqlriSectInvoke(section, lobRefs ? inputs : values, outputs, ca)) {
        // The reason code is mapped only if the sqlca holds no error yet, but the probe is stamped
        // in both cases.
        if (ca && ca->sqlcode >= 0) sqluMapReasonCode(nullptr, ca, kProbe, rc);
        if (ca) sqluCopyProbe(ca->sqlerrp, kProbe);
        return rc;
    }
    return bindOut();
}

int sqluGenDataFormatter::bindOut() {
    // This copies the value descriptors, not the bytes behind their data pointers.
    for (int32_t g = 0; g < outputCount; ++g) values[outputColumns[g]] = outputs[g];
    return 0;
}

int sqluGenDataFormatter::term(sqle_agent_privatecb*) {
    // A failure to free a LOB handle is kept and returned at the end, so the remaining blocks are
    // still released.
    const int lobRc = termLobs();
    sqlriGenColClose(section);
    section = nullptr;
    for (void* b : {static_cast<void*>(outputColumns), static_cast<void*>(outputs)})
        if (b) (void)sqlofmblkEx(b);
    outputColumns = nullptr;
    outputs = nullptr;
    initialised = 0;
    return lobRc;
}
