// The index mode of a load's build: the operator's request, or, for
// AUTOSELECT, INCREMENTAL while the table grows by no more than the share
// its tallest-looking tree allows, else REBUILD. A table without pages
// before the load, a bad index object or an index chain without an index
// is REBUILD; the growth is computed in 64 bits.
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqli.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"

namespace {

constexpr const char* kModule = "sqluliix.C";
constexpr int32_t kMsgIndexMode = 3213;

struct Row {
    uint32_t height;
    uint64_t growth;
};
constexpr Row kThresholds[] = {{2, 16}, {3, 19}, {4, 21}, {5, 24}, {6, 27}, {7, 30}, {8, 33}};

const char* nameOf(int32_t mode) {
    switch (mode) {
        case SQLU_INDEX_REBUILD: return "REBUILD";
        case SQLU_INDEX_INCREMENTAL: return "INCREMENTAL";
        case SQLU_INDEX_DEFERRED: return "DEFERRED";
        default: return nullptr;
    }
}

}  // namespace

extern "C" int32_t sqlulAutoSelectRule(uint64_t sizeBefore, uint64_t sizeAfter, uint32_t height, int32_t indexBad) {
    if (indexBad || sizeBefore == 0 || height == 0) return SQLU_INDEX_REBUILD;
    const uint64_t growth = sizeAfter > sizeBefore ? (sizeAfter - sizeBefore) * 100 / sizeBefore : 0;
    const Row* row = &kThresholds[sizeof kThresholds / sizeof kThresholds[0] - 1];
    for (const Row& r : kThresholds)
        if (height <= r.height) {
            row = &r;
            break;
        }
    return growth <= row->growth ? SQLU_INDEX_INCREMENTAL : SQLU_INDEX_REBUILD;
}

extern "C" int sqlulGetTreeHeight(struct sqlucacb* c, uint32_t* height) {
    *height = 0;
    SQLD_TCB* table = c->tableTCB;
    for (uint32_t i = 0; table && i < table->indexCount; ++i) {
        if (table->indexDefs[i].indexId == 0) continue;
        SQLB_OBJECT_DESC object{};
        SQLI_IXCB block{};
        if (sqlulIndexBlockOf(c, &table->indexDefs[i], &object, &block, 1) == 0) *height = block.levels;
        return 0;
    }
    return 0;  // no index with an id: height 0, which the choice takes as REBUILD
}

extern "C" int32_t sqlulAutoSelectIndexMode(struct sqlucacb* c, struct sqle_agent_privatecb*, uint64_t sizeBefore,
                                            uint64_t sizeAfter) {
    SQLD_TCB* table = c->tableTCB;
    int32_t bad = !table || table->indexCount == 0;
    if (!bad && c->pLoadACB && c->pLoadACB->indexInvalidAtStart > 0) bad = 1;
    // The flag as it stood before the load marked the indexes, when it read it.
    if (!bad && (!c->pLoadACB || c->pLoadACB->indexInvalidAtStart < 0) && c->pDbCB && c->pDbCB->globals) {
        SQLB_OBJECT_DESC object = table->indexDesc;
        int invalid = 0;
        if (kvtIndexIsInvalid(c->pDbCB->globals, &object, &invalid) != 0 || invalid) bad = 1;
    }
    if (bad) {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, 0, 1, "Index bad, must rebuild.", nullptr, 0, SQLT_LEVEL_INFO);
        return SQLU_INDEX_REBUILD;
    }
    uint32_t height = 0;
    (void)sqlulGetTreeHeight(c, &height);
    return sqlulAutoSelectRule(sizeBefore, sizeAfter, height, 0);
}

extern "C" int sqlulChooseIndexMode(struct sqlucacb* c, int32_t* indexMode, struct sqle_agent_privatecb* agent,
                                    uint32_t startPages, uint32_t endPages) {
    const int32_t requested = c->pOptions ? c->pOptions->indexMode : SQLU_INDEX_AUTOSELECT;
    if (requested == SQLU_INDEX_DEFERRED) {
        *indexMode = SQLU_INDEX_DEFERRED;
    } else if (requested == SQLU_INDEX_REBUILD || requested == SQLU_INDEX_INCREMENTAL) {
        *indexMode = requested;
    } else if (requested == SQLU_INDEX_AUTOSELECT) {
        const uint64_t s = c->tableTCB ? c->tableTCB->pageSize : 4096;
        *indexMode = sqlulAutoSelectIndexMode(c, agent, s * startPages / 4096, s * endPages / 4096);
    } else {
        // Refused before the load starts; reached only by a damaged request.
        (void)sqluReportErrToDiag("User request inx mode:", requested, 0, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    const char* token = nameOf(*indexMode);
    const uint16_t length = uint16_t(std::strlen(token));
    struct sqlca scratch {};
    (void)sqlulumw(c, kMsgIndexMode, 1, &length, &token, "SQLULIIX", &scratch, 1);
    return 0;
}
