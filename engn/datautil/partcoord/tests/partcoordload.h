// The load request of the coordinator's tests and of the coordinator probe
// library: a test table with its node lists, mode and input names, made
// without the test framework (`ok` says whether every step succeeded).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "LdReqDesc.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"

namespace partcoordtest {

constexpr int32_t kPool = 2, kObject = 9;

// A load request of the test table: its lists of loading and partitioning
// nodes, its mode, its input names, its restart character.
struct Load {
    explicit Load(SQLO_MEM_POOL pool) : pool_(pool) {
        ok = ok && (request.reset(pool, 0)) == 1;
        ok = ok && (request.createTableInfo()) == 0;
        ok = ok && (request.createLoadParms()) == 0;
        sqluTableInfo* info = request.tableInfo;
        ok = ok && (info->newLoadNodes()) == 0;
        ok = ok && (info->newPartitioningNodes()) == 0;
        info->poolId = kPool;
        info->objectId = kObject;
        ok = ok && (info->allocSchema(9)) == 0;
        std::memcpy(info->realSchema, "KVTOWNER ", 9);
        info->realSchemaLen = 9;
        ok = ok && (info->allocTableName(5)) == 0;
        std::memcpy(info->realTableName, "SALES", 5);
        info->realTableNameLen = 5;
        info->authidInfo.authidLength = 8;
        std::memcpy(info->authidInfo.authid, "LOADER  ", 8);
        ok = ok && (input.init(pool)) == 0;
        ok = ok && (mpp.init(pool)) == 0;
        request.loadParms->media[0] = &input;
        request.loadParms->mppInput = &mpp;
        // The load's counters come back here, as a route-in's request has them.
        ok = ok && sqluCreateChild(pool, &request.loadParms->rowCounts) == 0;
        request.loadParms->fileType = 'A';
        request.action = 'I';
    }
    ~Load() {
        request.loadParms->media[0] = nullptr;
        request.loadParms->mppInput = nullptr;
        if (sqluRowCountSection* rows = request.loadParms->rowCounts) {
            (void)rows->term();
            (void)sqlofmblkEx(rows);
            request.loadParms->rowCounts = nullptr;
        }
        (void)input.term();
        (void)mpp.term();
        (void)request.term();
    }
    void names(const std::string& name) {
        ok = ok && input.initList('S', 1) == 0;
        if (!ok) return;
        std::snprintf(reinterpret_cast<char*>(input.entry(0)) + 4, SQLU_MEDIA_TEXT, "%s", name.c_str());
    }
    // A cursor's statement as the input (file type '5'); the text is the
    // section's, from its pool.
    void statement(const std::string& text) {
        ok = ok && input.initList('Q', 1) == 0;
        void* block = nullptr;
        ok = ok && sqlogmblk(pool_, text.size() + 1, 0, &block) == 0;
        if (!ok) return;
        std::memcpy(block, text.c_str(), text.size() + 1);
        const sqluMediaStatement q{uint32_t(text.size()), static_cast<char*>(block)};
        std::memcpy(input.entry(0), &q, sizeof q);
        request.loadParms->fileType = '5';
    }
    std::string name() const { return reinterpret_cast<const char*>(input.entry(0)) + 4; }
    SQLO_MEM_POOL pool_ = nullptr;
    bool ok = true;  // every step of the making succeeded
    LdReqDesc request;
    sqluMediaSection input;
    sqluMppLoadInput mpp;
};

}  // namespace partcoordtest
