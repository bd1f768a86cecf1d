// The generated column manager: its set-up from the catalog information and
// the modifiers, the per-formatter state, and the decisions per column and
// row. The gendata records and caches are in sqluGenData.cpp.
#include "sqluGenColMgr.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "sqlca.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqluCGenColSection.h"
#include "sqluCatalog.h"
#include "sqluFileTMod.h"
#include "sqluGenDataFormatter.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluident.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulfrm.h"
#include "sqlr.h"
#include "sqlv.h"

namespace {

constexpr const char* kProbe = "SQLUGENC";
constexpr const char* kModule = "sqluGenColMgr";

// An allocation failure: -3011 with the probe and the object's diagnostic.
int noMemory(sqlca* ca, const char* text, int line) {
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_NO_MEMORY, kProbe, {});
    sqluReportErrToDiag(text, SQLU_SQLCODE_NO_MEMORY, 0, line, kModule);
    return SQLU_SQLCODE_NO_MEMORY;
}

int zeroed(SQLO_MEM_POOL pool, size_t bytes, void** out) {
    *out = nullptr;
    void* b = nullptr;
    if (sqlogmblk(pool, bytes ? bytes : 1, 0, &b) != 0 || !b) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(b, 0, bytes ? bytes : 1);
    *out = b;
    return 0;
}

void release(void* p) {
    if (p) (void)sqlofmblkEx(p);
}

void applyModifiers(sqluGenColMgr* m, const sqluFileTModOptions* mods) {
    if (!mods) return;
    for (int32_t i = 0; i < m->generatedCount; ++i) {
        int32_t& f = m->GenColFlags[m->GenColPos[i]];
        const bool identity = f & SQLU_GENCOL_IDENTITY;
        const bool generate = identity ? (mods->identityMissing || mods->identityIgnore)
                                       : (mods->generatedMissing || mods->generatedIgnore);
        const bool override = identity ? mods->identityOverride : mods->generatedOverride;
        if (generate) f |= SQLU_GENCOL_GENERATE;
        else if (override) f |= SQLU_GENCOL_OVERRIDE;
    }
}

bool dimensionColumn(const sqluTableInfo* info, int32_t column, sqlca* ca, int* rc) {
    *rc = 0;
    int32_t columns[SQLU_GENCOL_MAX_ENTRIES];
    const int32_t n = sqluTableDimensions(info, columns, SQLU_GENCOL_MAX_ENTRIES, kProbe, ca);
    if (n < 0) {
        *rc = n;
        return false;
    }
    for (int32_t i = 0; i < n && i < SQLU_GENCOL_MAX_ENTRIES; ++i)
        if (columns[i] == column) return true;
    return false;
}

}  // namespace

void sqluGenColMgr::construct() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    identityColumn = -1;
}

int sqluGenColMgr::init(sqle_agent_privatecb* agent, sqlucacb* load, SQLO_MEM_POOL p, sqluTableInfo* info,
                        LdReqDesc* request, sqluCGenColSection* section, const sqluFileTModOptions* mods,
                        int32_t m, int32_t formatters, sqlca* ca) {
    // 1. The record and the flag words.
    pool = p;
    initialised = 1;
    sectionColumns = section ? &section->defs : nullptr;
    noComputation = info->noGenColProcessing;
    mode = m;
    formatterCount = formatters;
    modifiers = mods;
    columnCount = info->numColumns;
    void* block = nullptr;
    if (zeroed(pool, sizeof(int32_t) * size_t(columnCount), &block))
        return noMemory(ca, "GenCol mgr: error allocating GenColFlags array.", __LINE__);
    GenColFlags = static_cast<int32_t*>(block);
    // 2. The identity column, and whether its value travels as gendata.
    const bool overrideIdentity = mods && mods->identityOverride;
    for (int32_t i = 0; i < columnCount; ++i) {
        const int32_t cf = info->columnFlags[i];
        if (cf & SQLR_COLUMN_NULLABLE) GenColFlags[i] |= SQLU_GENCOL_NULLABLE;
        if (!(cf & SQLR_COLUMN_IDENTITY)) continue;
        if (mode != SQLU_GENCOL_MODE_LOAD && !(mode == SQLU_GENCOL_MODE_PARTITION && info->identityInPartKey)) continue;
        ++generatedCount;
        identityColumn = i;
        hasIdentity = 1;
        GenColFlags[i] |= SQLU_GENCOL_GENERATED | SQLU_GENCOL_IDENTITY;
        if (cf & SQLR_COLUMN_ALWAYS) {
            identityAlways = 1;
            GenColFlags[i] |= SQLU_GENCOL_ALWAYS;
        }
        if (info->identityInPartKey && !overrideIdentity) {
            GenColFlags[i] |= SQLU_GENCOL_CARRIED;
            ++carriedCount;
            carriedRecordSize += SQLU_GENDATA_CARRIED_RECORD;
            if (mode == SQLU_GENCOL_MODE_PARTITION) identityImmediate = 1;
        }
    }
    // 3. The section's expression-generated columns.
    for (int32_t k = 0; sectionColumns && k < sectionColumns->columnCount; ++k) {
        const int32_t c = sectionColumns->columns[k].columnIndex;
        if (c < 0 || c >= columnCount) {
            sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {"generated column index"});
            sqluReportErrToDiag("GenCol mgr: a generated column outside the table.", SQLU_SQLCODE_INTERNAL, c,
                                __LINE__, kModule);
            return SQLU_SQLCODE_INTERNAL;
        }
        ++sectionCount;
        hasSectionColumns = 1;
        ++generatedCount;
        GenColFlags[c] |= SQLU_GENCOL_GENERATED;
        if (info->columnFlags[c] & SQLR_COLUMN_ALWAYS) {
            sectionAlways = 1;
            GenColFlags[c] |= SQLU_GENCOL_ALWAYS;
        }
    }
    // 4. The positions, ascending, and the modifiers.
    if (generatedCount > 0) {
        if (zeroed(pool, sizeof(int32_t) * size_t(generatedCount), &block))
            return noMemory(ca, "GenCol mgr: error allocating GenColPos array.", __LINE__);
        GenColPos = static_cast<int32_t*>(block);
        int32_t n = 0;
        for (int32_t i = 0; i < columnCount && n < generatedCount; ++i)
            if (GenColFlags[i] & SQLU_GENCOL_GENERATED) GenColPos[n++] = i;
        generatedCount = n;
        applyModifiers(this, mods);
    }
    // 5. An expression over the identity column: its value is needed at once.
    if (hasIdentity && sectionColumns && sectionColumns->columnCount > 0) {
        for (int32_t r = 0; r < sectionColumns->refCount; ++r) {
            if (sectionColumns->refs[r].columnIndex != identityColumn) continue;
            if (mods && mods->generatedOverride && !mods->identityOverride) {
                sqluCatSqlca(ca, SQLU_SQLCODE_GENCOL_MODIFIER, kProbe, {"GENERATEDOVERRIDE"});
                sqluReportErrToDiag("IDENTITYOVERRIDE required in this case.", SQLU_SQLCODE_GENCOL_MODIFIER, 0,
                                    __LINE__, kModule);
                return SQLU_SQLCODE_GENCOL_MODIFIER;
            }
            identityImmediate = 1;
        }
    }
    // 6. An identity column that clusters the table.
    if (hasIdentity && !identityImmediate) {
        int rc = 0;
        if (dimensionColumn(info, identityColumn, ca, &rc)) identityImmediate = 1;
        if (rc) return rc;
    }
    // 7. The formatters' entries.
    if (generatedCount > 0 && formatterCount > 0) {
        if (zeroed(pool, sizeof(sqluGenColFmtInfo) * size_t(formatterCount), &block))
            return noMemory(ca, "Error allocating gencol formatter info list.", __LINE__);
        infoList = static_cast<sqluGenColFmtInfo*>(block);
    }
    // 8. GENERATEDOVERRIDE: the input's values are taken as they are.
    if (mods && mods->generatedOverride) noComputation = 1;
    // 9. The section at this node, unless a sibling context holds it.
    if (sectionCount > 0 && !noComputation && !(agent && (agent->flags & 0x1))) {
        const int32_t number = mode == SQLU_GENCOL_MODE_PARTITION ? 3 : 2;
        const int32_t kind = mode == SQLU_GENCOL_MODE_PARTITION ? 2 : 0;
        if (int rc = sqluGenDataFormatterLoadSection(section, agent, request, number, kind, ca)) {
            sqluReportErrToDiag("Error loading gencol section at node.", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    // 10. The identity value manager.
    if (zeroed(pool, sizeof(sqluident), &block)) return noMemory(ca, "Error allocating identity manager.", __LINE__);
    identityManager = static_cast<sqluident*>(block);
    identityManager->construct();
    const int32_t waitPost = mode == SQLU_GENCOL_MODE_PARTITION ? 0 : 1;
    if (int rc = sqluIdentityInit(identityManager, load, pool, waitPost, uint32_t(formatterCount > 0 ? formatterCount : 0),
                                  identityColumn, hasIdentity ? info->identityRef : 0, info->identitySeq)) {
        if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, rc, kProbe, {});
        sqluReportErrToDiag("Error initializing identity manager.", rc, 0, __LINE__, kModule);
        return rc;
    }
    return 0;
}

int sqluGenColInit(sqle_agent_privatecb* agent, sqlucacb* load, SQLO_MEM_POOL pool, sqluTableInfo* info,
                   LdReqDesc* request, sqluCGenColSection* section, const sqluFileTModOptions* mods, int32_t mode,
                   int32_t formatters, sqluGenColMgr** out, sqlca* ca) {
    *out = nullptr;
    void* block = nullptr;
    if (zeroed(pool, sizeof(sqluGenColMgr), &block)) return noMemory(ca, "Error allocating gencol mgr.", __LINE__);
    auto* m = static_cast<sqluGenColMgr*>(block);
    m->construct();
    if (int rc = m->init(agent, load, pool, info, request, section, mods, mode, formatters, ca)) {
        sqluReportErrToDiag("Error initializing gencol mgr.", rc, 0, __LINE__, kModule);
        (void)sqluGenColTerm(m);
        release(m);
        return rc;
    }
    *out = m;
    return 0;
}

int sqluGenColTerm(sqluGenColMgr* m) {
    if (!m || !m->initialised) return 0;
    release(m->GenColFlags);
    release(m->GenColPos);
    m->GenColFlags = m->GenColPos = nullptr;
    release(m->infoList);
    m->infoList = nullptr;
    if (m->identityManager) {
        if (int rc = sqluIdentityTerm(m->identityManager)) {
            sqluReportErrToDiag("Error cleaning up identity manager.", rc, 0, __LINE__, kModule);
            return rc;
        }
        release(m->identityManager);
        m->identityManager = nullptr;
    }
    m->initialised = 0;
    return 0;
}

int16_t sqluGenColLength(int32_t type, int32_t length) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: return 4;
    case SQLV_TYPE_BIGINT: return 8;
    default: return int16_t(length);
    }
}

void sqluGenColIdentityOne(int32_t type, int32_t length, uint8_t* out) {
    std::memset(out, 0, 16);
    if (type == SQLV_TYPE_DECIMAL) {
        const int32_t precision = length & 0xFF;
        if (precision / 2 < 16) out[precision / 2] = 0x1A;
    } else {
        out[0] = 1;
    }
}

int sqluGenColFormatterInit(sqluGenColMgr* m, sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, int32_t f,
                            sqlz_value* values, sqluTableInfo* info, const sqluFileTModOptions* mods,
                            LdReqDesc* request, int32_t sectionNumber, sqlca* ca) {
    if (!m->infoList || f < 0 || f >= m->formatterCount) {
        sqluGenDataFormatterSetCurrent(nullptr);
        return 0;
    }
    sqluGenColFmtInfo& e = m->infoList[f];
    std::memset(&e, 0, sizeof e);
    if (m->hasIdentity && m->mode == SQLU_GENCOL_MODE_LOAD)
        sqluGenColIdentityOne(info->columnTypes[m->identityColumn], info->columnLengths[m->identityColumn],
                              e.identityPlaceholder);
    if (m->hasSectionColumns && !m->noComputation) {
        void* block = nullptr;
        if (zeroed(pool, sizeof(sqluGenDataFormatter), &block))
            return noMemory(ca, "Error allocating gencol data formatter object.", __LINE__);
        e.formatter = new (block) sqluGenDataFormatter();
        if (int rc = e.formatter->init(pool, agent, values, info, m->sectionColumns, mods, request, sectionNumber, ca)) {
            sqluReportErrToDiag("Error initializing gencol data formatter object.", rc, 0, __LINE__, kModule);
            (void)e.formatter->term(agent);
            e.formatter->~sqluGenDataFormatter();
            release(block);
            e.formatter = nullptr;
            return rc;
        }
        sqluGenDataFormatterSetCurrent(e.formatter);
    } else {
        sqluGenDataFormatterSetCurrent(nullptr);
    }
    if (m->noComputation && !(mods && mods->generatedOverride)) {
        void* block = nullptr;
        if (zeroed(pool, sizeof(int32_t) * 3 * size_t(m->generatedCount), &block))
            return noMemory(ca, "Error allocating saved values array.", __LINE__);
        e.savedValues = static_cast<int32_t*>(block);
    }
    return 0;
}

int sqluGenColFormatterTerm(sqluGenColMgr* m, sqle_agent_privatecb* agent, int32_t f) {
    if (!m || !m->infoList || f < 0 || f >= m->formatterCount) return 0;
    sqluGenColFmtInfo& e = m->infoList[f];
    int result = 0;
    release(e.savedValues);
    release(e.gendataCache);
    release(e.spillCache);
    e.savedValues = nullptr;
    e.gendataCache = e.spillCache = nullptr;
    if (e.formatter) {
        const int rc = e.formatter->term(agent);
        if (rc < 0) {
            sqluReportErrToDiag("Error cleaning up gencol data formatter object.", rc, 0, __LINE__, kModule);
            result = rc;
        }
        e.formatter->~sqluGenDataFormatter();
        release(e.formatter);
        e.formatter = nullptr;
    }
    sqluGenDataFormatterSetCurrent(nullptr);
    return result;
}


namespace {

// The row's rejection by a decision: a row warning through the load, or
// the warning in the sqlca with the row and column numbers.
int rejectRow(sqlucacb* load, sqlulFRMCB* row, int32_t warning, uint64_t rowCounter, int32_t column, sqlca* ca) {
    if (load && row) return sqlulRowWarning(load, row, column, rowCounter + 1, warning);
    char number[24], col[16];
    std::snprintf(number, sizeof number, "%" PRIu64, rowCounter + 1);
    std::snprintf(col, sizeof col, "%d", column + 1);
    sqluCatSqlca(ca, warning, kProbe, {number, col});
    return 0;
}

// The SQLCODEs of a section run that reject only the row.
bool rowLevel(int32_t sqlcode) {
    return sqlcode >= 0 || (sqlcode <= -101 && sqlcode >= -256) || (sqlcode <= -301 && sqlcode >= -899);
}

int runSection(sqluGenColMgr* m, sqle_agent_privatecb* agent, sqlucacb* load, sqlulFRMCB* row,
               sqluGenColFmtInfo* e, sqlz_value* values, sqlca* ca, int32_t* reject) {
    if (!e || !e->formatter) {
        sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {"generated column data formatter"});
        sqluReportErrToDiag("Error calling sqlrintp.", SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    e->formatter->values = values;
    const int rc = e->formatter->run(agent, ca);
    if (rc == 0 && ca->sqlcode >= 0) return 0;
    int32_t sqlcode = ca->sqlcode;
    if (sqlcode >= 0) sqlcode = sqluCatRule(agent, ca, kProbe, rc, "Error calling sqlrintp.", kModule, __LINE__);
    const bool writes = load && row && load->pLoadACB && load->pLoadACB->msgFileOpen;
    if (writes) (void)sqlulWriteMsgRecord(load->pLoadACB->msgFileHandle, &load->msgFileLatch, ca);
    if (rowLevel(sqlcode)) {
        *reject = 1;
        return 0;
    }
    sqluReportErrToDiag("Error calling sqlrintp.", sqlcode, 0, __LINE__, kModule);
    (void)m;
    return sqlcode;
}

}  // namespace

int sqluGenColCompute(sqluGenColMgr* m, sqle_agent_privatecb* agent, sqluTableInfo* info, sqlucacb* load,
                      sqlulFRMCB* row, sqlz_value* values, uint64_t rowCounter, int32_t f, sqlca* ca, int32_t* reject,
                      int32_t* identityNeeded, int32_t* generatedFlags) {
    *reject = 0;
    if (identityNeeded) *identityNeeded = 0;
    if (!m || m->generatedCount == 0) return 0;
    sqluGenColFmtInfo* e = m->infoList && f >= 0 && f < m->formatterCount ? &m->infoList[f] : nullptr;
    // The manager's words read once: the stores below into the row and
    // the out words could otherwise be taken for stores into them.
    const int32_t count = m->generatedCount;
    const int32_t* const positions = m->GenColPos;
    const int32_t* const columnFlags = m->GenColFlags;
    int32_t needed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = positions[i];
        const int32_t flags = columnFlags[c];
        sqlz_value& v = values[c];
        const bool inputNull = v.flags & SQLZ_VALUE_NULL;
        int32_t no = 0, generate = 0, warning = 0;
        sqluGenColDecide(flags, inputNull || (flags & SQLU_GENCOL_GENERATE), &no, &generate, &warning);
        if (no) {
            *reject = 1;
            return rejectRow(load, row, warning, rowCounter, c, ca);
        }
        if (flags & SQLU_GENCOL_IDENTITY) {
            if (generate) {
                // The placeholder until the real value comes (in bulk after
                // the batch, at once below, or from the gendata).
                v.flags &= uint16_t(~SQLZ_VALUE_NULL);
                if (e) v.data = e->identityPlaceholder;
                v.type = uint16_t(info->columnTypes[c]);
                v.length = sqluGenColLength(info->columnTypes[c], info->columnLengths[c]);
            }
            if (!(m->mode == SQLU_GENCOL_MODE_LOAD && (flags & SQLU_GENCOL_CARRIED))) {
                if (!m->identityImmediate) {
                    needed = generate;
                } else if (generate) {
                    const int32_t fn = row ? row->number : 0;
                    if (int rc = sqluIdentityGenerateOne(m->identityManager, agent, fn, &v, ca)) {
                        sqluReportErrToDiag("Error getting a single identity value.", rc, 0, __LINE__, kModule);
                        return rc;
                    }
                }
            }
        } else if (m->noComputation && generate) {
            if (flags & SQLU_GENCOL_NULLABLE) {
                v.flags |= SQLZ_VALUE_NULL;
            } else {
                const SQLD_TCB* t = load ? load->tableTCB : nullptr;
                const int rc = t ? sqlrGetDefault(agent, t, uint32_t(c), &v) : SQLD_INTERNAL_ERROR;
                if (rc) {
                    sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {"default substitution error"});
                    sqluReportErrToDiag("Error substituting type default.", rc, c, __LINE__, kModule);
                    return SQLU_SQLCODE_INTERNAL;
                }
            }
        }
        if (generatedFlags) generatedFlags[c] = generate;
    }
    if (identityNeeded) *identityNeeded = needed;
    if (m->carriedCount > 0 && m->mode == SQLU_GENCOL_MODE_LOAD) {
        if (int rc = sqluGenDataCacheNext(m, info, f, 0, values, ca)) {
            sqluReportErrToDiag("Error extracting values from gendata cache.", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    if (m->sectionCount > 0 && !m->noComputation) return runSection(m, agent, load, row, e, values, ca, reject);
    return 0;
}
