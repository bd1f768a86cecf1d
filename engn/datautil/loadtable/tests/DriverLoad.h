// One load through the table driver as the load tests issue it: a request
// for a table of KVTOWNER with a DEL file (or no source, as a TERMINATE
// gives), run on the agent with the application's load control block in the
// thread's static data, as the load API leaves it there.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "sqlu.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluvtld.h"

namespace loadtabletest {

struct DriverLoad {
    std::string table = "T";
    uint16_t pool = 0, tableId = 0;
    char action = 'I';                 // 'I', 'R', ' ' (restart), 'T' (terminate)
    std::string file;                  // the DEL file; empty: no source list
    int16_t mode = SQLU_LDMODE_NEW;
    char restartPhase = ' ';
    int16_t parallelism = 0;           // 0: the driver's choice
    uint32_t saveCount = 0;
    uint16_t indexingMode = 0;
    uint16_t exceptionPool = 0, exceptionTable = 0;
    // Anything else a test sets on the request just before the run.
    std::function<void(SQLU_LOAD_DRIVER_REQ&)> adjust;
};

// The driver's reply flags; `ca` holds the request's sqlca.
inline uint32_t runDriverLoad(sqle_agent_privatecb* agent, const DriverLoad& l, sqlca& ca) {
    SQLU_LOAD_DRIVER_REQ r{};
    r.kind = SQLU_LDKIND_TABLE;
    r.action = l.action;
    r.schema = "KVTOWNER";
    r.table = l.table.c_str();
    r.poolId = l.pool;
    r.tableId = l.tableId;
    r.newLoad = 1;
    r.options.mode = l.mode;
    r.options.restartPhase = l.restartPhase;
    r.options.statsOpt = ' ';
    r.options.cpuParallelism = l.parallelism;
    r.options.saveCount = l.saveCount;
    r.options.indexingMode = l.indexingMode;
    r.options.exceptionPoolId = l.exceptionPool;
    r.options.exceptionTableId = l.exceptionTable;
    sqluTableInfo info;
    info.numTableSpaces = 1;
    info.tableSpaceIds[0] = int16_t(l.pool);
    r.options.table.tableInfo = &info;
    sqlu_location_entry entry{};
    std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", l.file.c_str());
    sqlu_media_list source{};
    source.media_type = 'S';
    source.sessions = 1;
    source.target.location = &entry;
    if (!l.file.empty()) r.options.table.sourceList = &source;
    if (l.adjust) l.adjust(r);
    sqloinca(&ca);
    sqloinca(&r.catalogCa);
    r.ca = &ca;
    sqlu_loadapi_load_cb lb{};
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    void* saved = sd->loadControl;
    sd->loadControl = &lb;
    const uint32_t flags = sqluLoadDriverRun(&r, agent, &lb);
    sd->loadControl = saved;
    return flags;
}

}  // namespace loadtabletest
