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
#include "sqluTableInfo.h"

namespace partcoordtest {

constexpr int32_t kPool = 2, kObject = 9;

// A load request of the test table: its lists of loading and partitioning
// nodes, its mode, its input names, its restart character.
struct Load {
    explicit Load(SQLO_MEM_POOL pool) {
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
        request.loadParms->fileType = 'A';
        request.action = 'I';
    }
    ~Load() {
        request.loadParms->media[0] = nullptr;
        request.loadParms->mppInput = nullptr;
        (void)input.term();
        (void)mpp.term();
        (void)request.term();
    }
    void names(const std::string& name) {
        ok = ok && input.initList('S', 1) == 0;
        if (!ok) return;
        std::snprintf(reinterpret_cast<char*>(input.entry(0)) + 4, SQLU_MEDIA_TEXT, "%s", name.c_str());
    }
    std::string name() const { return reinterpret_cast<const char*>(input.entry(0)) + 4; }
    bool ok = true;  // every step of the making succeeded
    LdReqDesc request;
    sqluMediaSection input;
    sqluMppLoadInput mpp;
};

}  // namespace partcoordtest
