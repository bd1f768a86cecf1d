// A partitioned database of three in-process nodes (0, 1, 2) with a table
// SALES over all three (key C1 INTEGER, C2 VARCHAR(20)), and a load of a
// DEL file into it issued on node 0 through the coordinator's entry, as the
// load's route-in calls it: the catalog step, the groups of the flags word
// (mini buffer-manipulators, partitioning, pre-partitioning) and their
// final sync-up all run for real over the nodes' transport and loopback
// data sockets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "initsatestsupport.h"
#include "kvtcatalog.h"
#include "loopbackports.h"
#include "sqleagent.h"
#include "sqluCatalog.h"
#include "sqloedu.h"
#include "sqluModifierSection.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"
#include "sqlullong.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlzkrcb.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace partloadrig {

constexpr int kNodes = 3;
// The table as kvtgen reads it, and as the database holds it.
constexpr const char* kSchema = "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30))";
constexpr const char* kTable =
    "CREATE TABLE SALES (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) IN SALESTS "
    "PARTITIONING KEY (C1, C2)";

// One load: its input, mode and the files it names.
struct PartitionLoad {
    std::string input;
    uint16_t mode = SQLUS_LOAD_MODE_PARTITION_ONLY;
    bool omitHeader = false;
    std::string dumpFile, mapOut, distFile;
    std::vector<uint16_t> partitioningNodes;  // empty: the catalog's choice
    std::string table = "SALES";
    // The user's file transfer command, its remote host and directory.
    std::string command, host, directory;
    std::string cursor;  // a statement: the rows come from a cursor (file type '5')
    // Run on the load's agent after the coordinator returned.
    std::function<void(sqle_agent_privatecb*)> afterLoad;
};

struct Outcome {
    int result = -1;
    sqlca ca{};
    uint16_t flagsWord = 0;
    std::vector<int16_t> map;  // the table's map as the load used it
};

class Rig {
public:
    explicit Rig(const char* name) : scratch(name), harness(scratch.folder("db"), kNodes) {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        // A node's engine stores LOB and long values of a load through these.
        sqlulSetLobHooks(hooks);
        kvtDatautilRegister(&hooks);
    }
    // The nodes served, the table made: empty, or what failed.
    std::string open() {
        for (int n = 0; n < kNodes; ++n) {
            if (harness.openCode(n) != 0) return "node " + std::to_string(n) + " did not open";
            harness.krcb(n).instanceType = SQLZ_INSTANCE_PARTITIONED;
            harness.application(n).catalogNode = 0;
        }
        if (harness.servePartitions() != 0) return "the nodes are not served";
        for (const std::string& text : {std::string("CREATE TABLESPACE SALESTS MANAGED BY SYSTEM USING ('SALESTS')"),
                                       std::string(kTable)})
            if (std::string why = ddl(text); !why.empty()) return why;
        return "";
    }
    std::string ddl(const std::string& text) {
        std::string why;
        harness.run(
            [&](sqle_agent_privatecb*) {
                sqlca ca{};
                if (kvtCatalogExecute(harness.database(0).catalog, "KVTOWNER", text.c_str(), &ca) != 0)
                    why = text + ": " + std::to_string(ca.sqlcode);
            },
            0);
        return why;
    }
    // A load of `input` with what `more` sets.
    Outcome run(const std::string& input, const std::function<void(PartitionLoad&)>& more = {}) {
        PartitionLoad l;
        l.input = input;
        if (more) more(l);
        return run(l);
    }
    // The load on node 0 through the coordinator's entry.
    Outcome run(const PartitionLoad& l) {
        Outcome o;
        sqle_appcb& app = harness.application(0);
        std::memset(app.failedNodes, 0, sizeof app.failedNodes);
        app.failedCount = 0;
        std::atomic_ref<uint8_t>(app.interrupted).store(0);
        ++app.applicationSequence;
        const unsigned low = zqtest::freePortRange(16);
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                partcoordtest::TestPool pool;
                partcoordtest::Load load(pool.pool);
                std::string table = l.table, schema = "KVTOWNER";
                load.request.table = table.data();
                load.request.schema = schema.data();
                load.request.tableLength = uint32_t(table.size());
                load.request.schemaLength = uint32_t(schema.size());
                load.request.requestWordA = SQLU_OPERATION_LOAD;
                load.request.loadParms->fileType = '1';
                load.mpp.optionBits = SQLU_MPP_OPTIONS_GIVEN;
                load.mpp.mode = l.mode;
                load.mpp.range[0] = uint16_t(low);
                load.mpp.range[1] = uint16_t(low + 15);
                load.mpp.option80 = l.omitHeader ? SQLU_MPP_OMIT_HEADER : 0;
                // Where the loading nodes' counters come back.
                EXPECT_EQ(sqluCreateChild(pool.pool, &load.request.loadParms->rowCounts), 0);
                std::string texts[SQLU_MPP_TEXTS];
                texts[SQLU_MPP_TEXT_MAP_OUT] = l.mapOut;
                texts[SQLU_MPP_TEXT_DIST] = l.distFile;
                texts[SQLU_MPP_TEXT_COMMAND] = l.command;
                texts[SQLU_MPP_TEXT_HOST] = l.host;
                texts[SQLU_MPP_TEXT_DIRECTORY] = l.directory;
                // The options own their texts (a receipt replaces them).
                for (int i = 0; i < SQLU_MPP_TEXTS; ++i)
                    if (!texts[i].empty()) {
                        void* block = nullptr;
                        EXPECT_EQ(sqlogmblk(pool.pool, texts[i].size() + 1, 0, &block), 0);
                        std::memcpy(block, texts[i].c_str(), texts[i].size() + 1);
                        load.mpp.texts[i] = static_cast<char*>(block);
                        load.mpp.textLengths[i] = uint32_t(texts[i].size() + 1);
                    }
                if (!l.partitioningNodes.empty()) {
                    void* block = nullptr;
                    EXPECT_EQ(sqlogmblk(pool.pool, 2 * l.partitioningNodes.size(), 0, &block), 0);
                    load.mpp.partitioningNodes.nodes = static_cast<uint16_t*>(block);
                    std::memcpy(block, l.partitioningNodes.data(), 2 * l.partitioningNodes.size());
                    load.mpp.partitioningNodes.count = uint16_t(l.partitioningNodes.size());
                }
                if (l.cursor.empty()) load.names(l.input);
                else load.statement(l.cursor);
                // The modifiers as the user writes them (the catalog step parses them).
                if (!l.dumpFile.empty()) {
                    const std::string mods = "dumpfile=" + l.dumpFile;
                    void* block = nullptr;
                    EXPECT_EQ(sqlogmblk(pool.pool, mods.size() + 3, SQLO_MEM_CLEAR, &block), 0);
                    const uint16_t n = uint16_t(mods.size());
                    std::memcpy(block, &n, 2);
                    std::memcpy(static_cast<char*>(block) + 2, mods.data(), n);
                    load.request.loadParms->modifierText = static_cast<sqlchar*>(block);
                }
                sqlu_loadapi_load_cb block{};
                SQLO_STATIC_DATA* sd = sqlo_get_static_data();
                void* const saved = sd->loadControl;
                sd->loadControl = &block;
                o.result = sqlusRunCoordinator(&load.request, sd);
                sd->loadControl = saved;
                if (l.afterLoad) l.afterLoad(agent);
                o.ca = load.request.requestSqlca;
                o.flagsWord = load.mpp.mode;
                if (sqluRowCountSection*& rows = load.request.loadParms->rowCounts) {
                    (void)rows->term();
                    (void)sqlofmblkEx(rows);
                    rows = nullptr;
                }
                const sqluTableInfo* info = load.request.tableInfo;
                if (info && info->partitionMap)
                    o.map.assign(info->partitionMap, info->partitionMap + info->partitionMapBytes / 2);
                if (!load.request.namesOwned) load.request.table = load.request.schema = nullptr;
            },
            0);
        return o;
    }
    // Every file under the database folder whose name ends with `suffix`.
    std::vector<std::filesystem::path> filesEndingWith(const std::string& suffix) const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(scratch.path()))
            if (e.is_regular_file() && e.path().string().ends_with(suffix)) out.push_back(e.path());
        return out;
    }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    KVT_DATAUTIL_HOOKS hooks{};
    zqtest::KvtTestInstall install{kNodes, {}, {}};
    zqtest::ScratchFolder scratch;
    zqtest::KvtEngineHarness harness;
};

}  // namespace partloadrig
