// The partitioned-load benchmarks' load (header-only): a load of a DEL file
// issued on node 0 of an in-process harness through the coordinator's
// entry, as the load's route-in calls it, with a free loopback port range
// for its data sockets. Every failure to build the request ends the
// program, since a benchmark has no result to give then.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "LdReqDesc.h"
#include "loopbackports.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusMPPCoordinator.h"

namespace zqbench {

// The load of `file` into KVTOWNER.`table` in `mode` (action INSERT): its
// sqlca; the map it used into `map` when given. The request carries the
// row counters the loading nodes' replies fill.
inline sqlca coordinatorLoad(zqtest::KvtEngineHarness& harness, const std::string& table, const std::string& file,
                             uint16_t mode, std::vector<int16_t>* map = nullptr) {
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "benchmark: %s\n", why);
        std::exit(2);
    };
    sqlca result{};
    harness.run(
        [&](sqle_agent_privatecb*) {
            SQLO_MEM_POOL pool = nullptr;
            if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) fail("no pool");
            {
                LdReqDesc request;
                sqluMediaSection input;
                sqluMppLoadInput mpp;
                if (request.reset(pool, 0) != 1 || request.createTableInfo() || request.createLoadParms() ||
                    input.init(pool) || mpp.init(pool) || input.initList('S', 1) ||
                    sqluCreateChild(pool, &request.loadParms->rowCounts))
                    fail("the load request");
                std::snprintf(reinterpret_cast<char*>(input.entry(0)) + 4, SQLU_MEDIA_TEXT, "%s", file.c_str());
                std::string name = table, schema = "KVTOWNER";
                request.table = name.data();
                request.schema = schema.data();
                request.tableLength = uint32_t(name.size());
                request.schemaLength = uint32_t(schema.size());
                request.requestWordA = SQLU_OPERATION_LOAD;
                request.action = 'I';
                request.loadParms->fileType = '1';
                request.loadParms->media[0] = &input;
                request.loadParms->mppInput = &mpp;
                mpp.optionBits = SQLU_MPP_OPTIONS_GIVEN;
                mpp.mode = mode;
                const unsigned low = zqtest::freePortRange(16);
                mpp.range[0] = uint16_t(low);
                mpp.range[1] = uint16_t(low + 15);
                sqlu_loadapi_load_cb block{};
                SQLO_STATIC_DATA* sd = sqlo_get_static_data();
                void* const saved = sd->loadControl;
                sd->loadControl = &block;
                (void)sqlusRunCoordinator(&request, sd);
                sd->loadControl = saved;
                result = request.requestSqlca;
                if (const sqluTableInfo* info = request.tableInfo; map && info && info->partitionMap)
                    map->assign(info->partitionMap, info->partitionMap + info->partitionMapBytes / 2);
                if (!request.namesOwned) request.table = request.schema = nullptr;
                request.loadParms->media[0] = nullptr;
                request.loadParms->mppInput = nullptr;
                if (sqluRowCountSection*& rows = request.loadParms->rowCounts) {
                    (void)rows->term();
                    (void)sqlofmblkEx(rows);
                    rows = nullptr;
                }
                (void)input.term();
                (void)mpp.term();
                (void)request.term();
            }
            (void)sqlofpol(pool);
        },
        0);
    return result;
}

}  // namespace zqbench
