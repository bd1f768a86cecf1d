// The partitioned-load benchmarks' kit (header-only): in-process nodes of a
// partitioned instance (open, partitioned, served, DDL through node 0's
// catalog), a load of a DEL file issued on node 0 of them through the
// coordinator's entry, as the load's route-in calls it, with a free
// loopback port range for its data sockets; kvtgen's DEL input, the round
// timer and the programs' --size option. Every failure to build the
// request ends the program, since a benchmark has no result to give then.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "benchloadkit.h"
#include "kvtcatalog.h"
#include "loopbackports.h"
#include "programrun.h"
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
#include "sqlzkrcb.h"
#include "targetpaths.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace zqbench {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "--size large" (10,000,000 rows) and "--size small" (100,000, a quick
// look) taken out of the arguments; the rest stays for the benchmark
// library. The rows: `rows` when no size is given.
inline int64_t takeSizeOption(int* argc, char** argv, int64_t rows) {
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < *argc) {
            ++i;
            if (std::strcmp(argv[i], "large") == 0) rows = 10000000;
            if (std::strcmp(argv[i], "small") == 0) rows = 100000;
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    return rows;
}

// kvtgen's DEL file of `rows` rows of the table `schemaText` creates, from
// `seed`, in `scratch` (its CSV subset, no bad lines): its path.
inline std::string generateDel(const zqtest::ScratchFolder& scratch, const char* schemaText, int seed, int64_t rows) {
    const std::string schema = scratch.write("schema" + std::to_string(seed) + ".sql", schemaText);
    const std::string stem = scratch.file("data" + std::to_string(seed));
    const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch, "kvtgen", std::chrono::minutes(30))
                                       .run({KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed),
                                             "--rows", std::to_string(rows), "--format", "del", "--csv-subset",
                                             "--out", stem},
                                            {});
    if (gen.status != 0) die("kvtgen: " + gen.err);
    return stem + ".del";
}

// `count` in-process nodes of a partitioned instance, node 0 the catalog
// node, served over loopback. `ownHooks`: the nodes register the load's
// engine hooks with the sub-agent router themselves (false when a
// single-partition engine of the program registered them already).
class InProcessNodes {
public:
    InProcessNodes(const std::string& scratchName, int count, bool ownHooks)
        : install_(count, {}, {}), scratch_(scratchName) {
        if (ownHooks) {
            hooks_.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
            kvtDatautilRegister(&hooks_);
        }
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"), count);
        for (int n = 0; n < count; ++n) {
            if (harness_->openCode(n) != 0) die("a node did not open");
            harness_->krcb(n).instanceType = SQLZ_INSTANCE_PARTITIONED;
            harness_->application(n).catalogNode = 0;
        }
        if (harness_->servePartitions() != 0) die("the nodes are not served");
    }
    // DDL on node 0's catalog (it reaches every node).
    void ddl(const std::string& text) {
        harness_->run(
            [&](sqle_agent_privatecb*) {
                sqlca ca{};
                if (kvtCatalogExecute(harness_->database(0).catalog, "KVTOWNER", text.c_str(), &ca) != 0)
                    die(text + ": " + std::to_string(ca.sqlcode));
            },
            0);
    }
    zqtest::KvtEngineHarness& harness() { return *harness_; }
    const zqtest::ScratchFolder& scratch() const { return scratch_; }

private:
    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::KvtTestInstall install_;
    zqtest::ScratchFolder scratch_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

// The load of `file` into KVTOWNER.`table` in `mode` (action INSERT): its
// sqlca; the map it used into `map` when given. The request carries the
// row counters the loading nodes' replies fill.
inline sqlca coordinatorLoad(zqtest::KvtEngineHarness& harness, const std::string& table, const std::string& file,
                             uint16_t mode, std::vector<int16_t>* map = nullptr) {
    sqlca result{};
    harness.run(
        [&](sqle_agent_privatecb*) {
            SQLO_MEM_POOL pool = nullptr;
            if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) die("no pool");
            {
                LdReqDesc request;
                sqluMediaSection input;
                sqluMppLoadInput mpp;
                if (request.reset(pool, 0) != 1 || request.createTableInfo() || request.createLoadParms() ||
                    input.init(pool) || mpp.init(pool) || input.initList('S', 1) ||
                    sqluCreateChild(pool, &request.loadParms->rowCounts))
                    die("the load request");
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
