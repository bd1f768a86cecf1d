// The load's options checked against its table: the identity and
// generated-column modifiers, USEDEFAULTS and RESTARTCOUNT against the
// input and table, structured columns, generated key columns for a
// down-level client, and the options of a partitioned load. Each rule
// passes or sets its SQLCODE, tokens and probe and ends the checks.
#include <string.h>

#include <string>

#include "LdReqDesc.h"
#include "sqluCGenColSection.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluint.h"

namespace {

constexpr const char* kOptions = "SQLUCKGN";
constexpr const char* kGen = "SQLUGENC";
constexpr const char* kMpp = "SQLUCMPP";
constexpr int32_t kDimensionHeader = 24, kDimensionEntry = 24, kDimensionWord = 376;

void report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, SQLU_CATALOG_SOURCE);
}

// An identity column is kept out even when it has the generated flag, because identity and
// generated columns have separate modifiers and separate rules.
bool generated(int32_t flags) { return (flags & SQLR_COLUMN_GENERATED) && !(flags & SQLR_COLUMN_IDENTITY); }

// What the checks read of the request.
struct View {
    const sqluLoadParms* parms;
    const sqluLoadOptionsSection* options;
    const sqluMppLoadInput* mpp;
    const sqluModifierSection* mods;
    int32_t operation;
    int16_t actionCode;
    char fileType;
    bool partitioned;
    int mode;
};

// Missing parts of the request read as zero or null, so the checks can test values without first
// testing each pointer. A null request gives operation 0, which skips the load-only rules.
View viewOf(const LdReqDesc* r) {
    View v{};
    v.parms = r ? r->loadParms : nullptr;
    v.options = v.parms ? v.parms->options : nullptr;
    v.mpp = v.parms ? v.parms->mppInput : nullptr;
    v.mods = r ? r->modifiers : nullptr;
    v.operation = r ? int32_t(r->requestWordA) : 0;
    v.actionCode = v.parms ? v.parms->actionCode : 0;
    v.fileType = v.parms ? v.parms->fileType : 0;
    // Partitioned here means that the options were given, not merely that the input structure
    // exists.
    v.partitioned = v.mpp && (v.mpp->optionBits & SQLU_MPP_OPTIONS_GIVEN);
    v.mode = v.mpp ? v.mpp->mode & 0xF : 0;
    return v;
}

// A missing list counts as no node in the state.
int32_t nodesInState(const sqluNodeArray* list, char state) { return list ? list->count(state) : 0; }

}  // namespace

int32_t sqluTableDimensions(const sqluTableInfo* info, int32_t* columns, int32_t room, const char* probe,
                            sqlca* ca) {
    // A descriptor carries a dimension list only behind its columns; the
    // offset, count and entries come from another partition at times and
    // are taken only when they lie within the descriptor.
    const sqlrg_pd* pd = info->tableDesc;
    // The sums below use 64 bits, so a large offset or count from the descriptor cannot wrap past
    // the length tests.
    const int64_t length = info->tableDescLen;
    if (!pd || length < SQLRG_PD_COLUMNS) return 0;
    const int64_t columnsEnd = SQLRG_PD_COLUMNS + int64_t(pd->columnCount) * 8;
    // The descriptor must go beyond its column entries and also hold the four bytes of the offset
    // word, or it is taken to have no dimensions.
    if (length <= columnsEnd || length < kDimensionWord + 4) return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pd);
    uint32_t offset = 0, count = 0;
    memcpy(&offset, bytes + kDimensionWord, 4);
    if (offset == 0) return 0;
    // The list may not overlap the columns, and its header must fit before the count inside it is
    // read.
    if (offset < columnsEnd || int64_t(offset) + kDimensionHeader > length) return sqluCatSqlca(ca, -901, probe, {});
    memcpy(&count, bytes + offset + 8, 4);
    // For example, with length 1060 and offset 1000 the header ends at 1024. One entry ends at
    // 1048 and fits; two would end at 1072 and give -901.
    if (int64_t(offset) + kDimensionHeader + int64_t(count) * kDimensionEntry > length)
        return sqluCatSqlca(ca, -901, probe, {});
    // Only the first four bytes of an entry, its column number, are taken. `memcpy` is used
    // because the offset need not be aligned.
    for (uint32_t i = 0; columns && i < count && int32_t(i) < room; ++i)
        memcpy(&columns[i], bytes + offset + kDimensionHeader + i * kDimensionEntry, 4);
    // This is the full count, which can exceed `room`, so a caller that walks `columns` must also
    // stop at its own room.
    return int32_t(count);
}

// One pass over the column flags sums up the table, then the rules run in a fixed order and the
// first that fails supplies the tokens. Later rules rely on that summary and on the node states in
// `info->loadNodes`.
int sqluCheckGenIdentModifiers(const sqluTableInfo* info, const sqluModifierSection* m, const LdReqDesc* request,
                               sqlca* ca) {
    const View v = viewOf(request);
    // Stands in for a missing modifier section, with every option off.
    const sqluFileTModOptions none{};
    const sqluFileTModOptions& o = m ? m->options : none;
    bool identity = false, identityAlways = false, gen = false, genAlways = false;
    for (int32_t i = 0; i < info->numColumns && info->columnFlags; ++i) {
        const int32_t f = info->columnFlags[i];
        identity = identity || (f & SQLR_COLUMN_IDENTITY);
        // Both flags must be on the same column; an ALWAYS flag on some other generated column
        // does not count.
        identityAlways = identityAlways || ((f & SQLR_COLUMN_IDENTITY) && (f & SQLR_COLUMN_ALWAYS));
        gen = gen || generated(f);
        genAlways = genAlways || (generated(f) && (f & SQLR_COLUMN_ALWAYS));
    }
    // The order of the list decides which modifier is named when several are given.
    const auto firstOf = [](std::initializer_list<std::pair<int32_t, const char*>> given) -> const char* {
        for (const auto& [word, name] : given)
            if (word) return name;
        return nullptr;
    };
    if (!identity)
        if (const char* k = firstOf({{o.identityMissing, "IDENTITYMISSING"},
                                     {o.identityIgnore, "IDENTITYIGNORE"},
                                     {o.identityOverride, "IDENTITYOVERRIDE"}}))
            return sqluCatSqlca(ca, -3526, kGen, {k, "3"});
    // The override is accepted only when some identity column is ALWAYS.
    if (identity && o.identityOverride && !identityAlways)
        return sqluCatSqlca(ca, -3526, kGen, {"IDENTITYOVERRIDE", "5"});
    if (!gen)
        if (const char* k = firstOf({{o.generatedMissing, "GENERATEDMISSING"},
                                     {o.generatedIgnore, "GENERATEDIGNORE"},
                                     {o.generatedOverride, "GENERATEDOVERRIDE"}}))
            return sqluCatSqlca(ca, -3526, kGen, {k, "3"});
    if (gen && o.generatedOverride && !genAlways) return sqluCatSqlca(ca, -3526, kGen, {"GENERATEDOVERRIDE", "3"});
    // A generated key column reading a long or LOB column cannot be
    // computed from a LOB file's reference.
    if (sqluCatPartitionedInstance() && o.lobsInFile && info->genColDefs) {
        const sqluCGenColDefs& d = info->genColDefs->defs;
        for (int32_t i = 0; i < d.columnCount && d.columns; ++i) {
            const sqluGenColInfoCol& c = d.columns[i];
            // Only generated columns that belong to the partitioning key matter here, and only if
            // they have references.
            if (c.partitioningKey <= 0 || !c.pairs) continue;
            for (int32_t k = 0; k < c.pairCount; ++k) {
                // The pairs lie flat, two words each, and the second word indexes `refs`: pair 1
                // has its reference at word 3. An index outside `refs` is ignored.
                const int32_t ref = c.pairs[2 * k + 1];
                if (ref >= 0 && ref < d.refCount && sqluIsLongOrLobType(d.refs[ref].type))
                    return sqluCatSqlca(ca, -3526, kGen, {"LOBSINFILE", "6"});
            }
        }
    }
    // Without generated-column processing for this load, a generated dimension column is accepted
    // only with the override modifier.
    if (gen && info->noGenColProcessing == 1 && !o.generatedOverride) {
        int32_t dims[SQLU_TABLEINFO_MAX_COLUMNS];
        const int32_t n = sqluTableDimensions(info, dims, SQLU_TABLEINFO_MAX_COLUMNS, kGen, ca);
        if (n < 0) return n;
        // Bounded by the array as well as by `n`, since the count returned can be larger than what
        // was copied. Column numbers come from the descriptor, so they are checked before they
        // index the flags.
        for (int32_t i = 0; i < n && i < SQLU_TABLEINFO_MAX_COLUMNS; ++i)
            if (dims[i] >= 0 && dims[i] < info->numColumns && generated(info->columnFlags[dims[i]]))
                return sqluCatSqlca(ca, -3526, kGen, {"GENERATEDOVERRIDE", "4"});
    }
    const uint32_t saveCount = v.options ? v.options->h.saveCount : 0;
    // With an identity column in the partitioning key, modes 1 to 3 or any save count require the
    // override. Mode 0 with save count 0 passes; mode 0 with save count 1000 fails. Action code 8
    // is exempt, and so is code 5 while no load node is in state 'L'.
    if (v.partitioned && info->identityInPartKey && !o.identityOverride &&
        (v.mode == 1 || v.mode == 2 || v.mode == 3 || saveCount != 0) && v.actionCode != 8 &&
        !(v.actionCode == 5 && nodesInState(info->loadNodes, 'L') == 0))
        return sqluCatSqlca(ca, -3526, kGen, {"IDENTITYOVERRIDE", "8"});
    return 0;
}

int sqluCheckGenColIndexes(const sqluTableInfo* info, const sqluModifierSection* m, sqlca* ca) {
    const bool override = m && m->options.generatedOverride;
    for (int32_t x = 0; x < info->numIndexes && info->indexDefs && info->indexAttr; ++x) {
        const SQLD_IDEF& def = info->indexDefs[x];
        // Indexes with a zero attribute or with the lowest flag bit set are not examined.
        if (info->indexAttr[x] == 0 || (def.flags & 1)) continue;
        // The stored key count is also capped at the size of the key array.
        for (uint32_t k = 0; k < def.keyCount && k < SQLD_IDEF_MAX_KEYS; ++k) {
            const int32_t column = def.keys[k].column;
            if (column < info->numColumns && generated(info->columnFlags[column]) && !override)
                return sqluCatSqlca(ca, -3526, kGen, {"GENERATEDOVERRIDE", "4"});
        }
    }
    return 0;
}

// The rules inside the first block hold for loads only, while the column type test at the end runs
// for every operation.
int sqluCheckLoadOptions(sqluTableInfo* info, LdReqDesc* request, sqlca* ca) {
    const View v = viewOf(request);
    if (v.operation == SQLU_OPERATION_LOAD) {
        // With no output array this only counts the dimensions, but it still validates the
        // descriptor, so a malformed one ends the checks here.
        const int32_t dims = sqluTableDimensions(info, nullptr, 0, kOptions, ca);
        if (dims < 0) return dims;
        if (dims > 0 && v.options && v.options->h.restartCount != 0 && v.actionCode == 5)
            return sqluCatSqlca(ca, -3525, kOptions, {"RESTARTCOUNT", "MDC Table"});
        if (v.mods && v.mods->useDefaults() && v.fileType == '5')
            return sqluCatSqlca(ca, -3525, kOptions, {"USEDEFAULTS", "CURSOR"});
        if (v.mods && v.mods->useDefaults() && v.fileType == '6')
            return sqluCatSqlca(ca, -3525, kOptions, {"USEDEFAULTS", "CLI/LOAD"});
        if (int rc = sqluCheckGenIdentModifiers(info, v.mods, request, ca)) {
            report("Problems with gencol modifiers.", rc, 0, __LINE__);
            return rc;
        }
        const bool override = v.mods && v.mods->options.identityOverride;
        const int32_t loaded = nodesInState(info->loadNodes, 'L');
        const int32_t tableNodes = info->tableNodes ? info->tableNodes->count() : 0;
        // Fails when some, but not all, of the table's nodes are in state 'L'. With 4 table nodes,
        // 2 loaded gives -3805, while 0 or 4 loaded passes.
        if (v.partitioned && info->identityInPartKey && !override && v.actionCode == 5 && loaded > 0 &&
            loaded < tableNodes) {
            report("Some partitions completed LOAD phase, TERMINATE required.", -3805, 0, __LINE__);
            return sqluCatSqlca(ca, -3805, kOptions, {std::to_string(v.actionCode).c_str(), "8"});
        }
        // The index check is needed only without the override, and only if the table has generated
        // columns at all.
        if (info->noGenColProcessing == 1 && !(v.mods && v.mods->generatedOverride()) && info->numGenColumns > 0)
            if (int rc = sqluCheckGenColIndexes(info, v.mods, ca)) {
                report("Generated columns in unique index, down-level client.", rc, 0, __LINE__);
                return rc;
            }
    }
    // The last token is the column's zero-based position.
    for (int32_t i = 0; i < info->numColumns && info->columnTypes; ++i)
        if (info->columnTypes[i] == 269)
            return sqluCatSqlca(ca, -3529, kOptions, {"LOAD", "Structured Data Type", std::to_string(i).c_str()});
    return 0;
}

// Besides checking, this may change the request: the record length word is cleared at the end,
// once all rules have passed.
int sqluCheckPartitionedLoad(LdReqDesc* request, sqlca* ca) {
    const View v = viewOf(request);
    sqluMppLoadInput* mpp = request && request->loadParms ? request->loadParms->mppInput : nullptr;
    const uint64_t rowLimit = v.options ? v.options->h.rowLimit : 0;
    const uint64_t restartCount = v.options ? v.options->h.restartCount : 0;
    const uint32_t saveCount = v.options ? v.options->h.saveCount : 0;
    // Without an options section the phase reads as 'A' and the counts as 0, so the row limit and
    // restart rules cannot fail.
    const char phase = v.options ? v.options->h.restartPhase : 'A';
    // This is the number of nodes the user listed, not the number finally chosen.
    const uint16_t partitioningNodes = mpp ? mpp->partitioningNodes.count : 0;
    const char action = request ? request->action : ' ';
    // A row limit is refused unless one exemption holds: mode 4, file type '5' in mode 0, action
    // code 2, or action code 5 in phase 'A', 'B' or 'D'. So a limit of 100 in mode 2 with action
    // code 5 passes in phase 'B' but gives -27961 in phase 'C'.
    if (v.mode != 4 && !(v.fileType == '5' && v.mode == 0) && rowLimit != 0 &&
        !(v.actionCode == 2 || (v.actionCode == 5 && (phase == 'B' || phase == 'D' || phase == 'A'))))
        return sqluCatSqlca(ca, -27961, kMpp, {});
    // A save count does not go with several partitioning nodes for actions 'I' and 'R'; one listed
    // node, or none, passes.
    if (v.mode == 0 && partitioningNodes > 1 && (action == 'I' || action == 'R') && saveCount != 0)
        return sqluCatSqlca(ca, -6532, kMpp, {});
    // Phase 'A' is not exempt here, unlike in the restart rule of `sqluCheckPartitionedMode`.
    if (v.mode == 0 && v.actionCode == 5 && partitioningNodes >= 2 && restartCount != 0 && phase != 'B' &&
        phase != 'D')
        return sqluCatSqlca(ca, -6533, kMpp, {});
    // The word is kept only when the modifiers give a positive record length, so a leftover value
    // does not stay in the request.
    if (mpp && !(v.mods && v.mods->recordLength() > 0)) mpp->reclenWord = 0;
    return 0;
}

// Reads the load node list in `info`, so the load nodes must have been chosen before the restart
// rule below can count them.
int sqluCheckPartitionedMode(const sqluTableInfo* info, const LdReqDesc* request, sqlca* ca) {
    const View v = viewOf(request);
    if (v.fileType == '3' && v.mode != 3) return sqluCatSqlca(ca, -3004, kMpp, {});
    // PARTITION_ONLY names its partition files after the load's input
    // file; a cursor gives no file name, so the mode cannot take one.
    if (v.fileType == '5' && v.mode == 1) return sqluCatSqlca(ca, -3004, kMpp, {});
    const int32_t tableNodes = info->tableNodes ? info->tableNodes->count() : 0;
    // A table on one node without partitioning key columns cannot use mode 1 or 4.
    if (tableNodes == 1 && info->numPartKeyColumns == 0 && (v.mode == 1 || v.mode == 4))
        return sqluCatSqlca(ca, -6535, kMpp, {});
    const uint64_t restartCount = v.options ? v.options->h.restartCount : 0;
    const char phase = v.options ? v.options->h.restartPhase : 'A';
    const int32_t loadNodes = info->loadNodes ? info->loadNodes->count() : 0;
    // Applies from two load nodes upwards: a nonzero restart count passes only in phase 'A', 'B'
    // or 'D'.
    if ((v.mode == 0 || v.mode == 2) && v.actionCode == 5 && loadNodes >= 2 && restartCount != 0 && phase != 'B' &&
        phase != 'D' && phase != 'A')
        return sqluCatSqlca(ca, -6533, kMpp, {});
    return 0;
}
