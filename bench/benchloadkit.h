// The load benchmarks' shared set-up (header-only): an engine database of
// the benchmark's own with the load's engine hooks registered, its DDL and
// tables; a load through the table driver as the load's route-in issues it
// (from a file, or from a cursor's statement)
// (the tests' request kit lives in a tests folder, which benchmarks may not
// include); and a PostgreSQL connection to the server of scripts/pg
// (ZQ_PG_*; not ready without it). Every failure ends the program with the
// reason, since a benchmark has no result to give then.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqlu.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluvtld.h"

namespace zqbench {

[[noreturn]] inline void die(const std::string& why) {
    std::fprintf(stderr, "benchmark: %s\n", why.c_str());
    std::exit(2);
}

struct BenchTable {
    uint16_t pool = 0, id = 0;
    std::string name;
};

// One load through the table driver: the table, the input file (a server
// file, 'S'), the action, and what the load's request may add.
struct DriverLoadSpec {
    std::string table;
    std::string file;
    char action = 'R';
    int16_t formatters = 0;             // CPU parallelism, 0: the load's choice
    const char* modifierText = nullptr; // MODIFIED BY
    std::vector<std::string> lobPaths;  // LOBS FROM
    bool catalogInfo = false;           // the table's catalog information as the catalog step reads it
    std::string statement;              // FROM a cursor: the statement (instead of the file)
    std::string exceptionTable;         // FOR EXCEPTION: the delete phase's exception table
};

class LoadBenchEngine {
public:
    // `extraHooks` adds hooks (a LOB load's) before the database opens.
    explicit LoadBenchEngine(const std::string& scratchName,
                             const std::function<void(KVT_DATAUTIL_HOOKS&)>& extraHooks = {})
        : scratch_(scratchName) {
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(sqlu_process_pending_operation);
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        hooks_.sqluUndoLoadLocLR = reinterpret_cast<void*>(sqluUndoLoadLocLR);
        if (extraHooks) extraHooks(hooks_);
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        if (harness_->openCode() != 0) die("the database did not open");
        kvtDatautilRegister(&hooks_);
    }

    const zqtest::ScratchFolder& scratch() const { return scratch_; }
    // The database closed (for another process to open it), then open again.
    void close() { harness_.reset(); }
    void reopen() {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        if (harness_->openCode() != 0) die("the database did not open again");
        kvtDatautilRegister(&hooks_);
    }
    zqtest::KvtEngineHarness& harness() { return *harness_; }

    void ddl(const std::string& text) {
        sqlca ca{};
        if (kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca) != 0)
            die(text + ": " + std::to_string(ca.sqlcode));
    }
    BenchTable table(const std::string& name) {
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        BenchTable t;
        t.name = name;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snap) ||
            kvtCatalogSnapshotFind(snap, "KVTOWNER", name.c_str(), &t.pool, &t.id))
            die("table " + name + " is not in the catalog");
        kvtCatalogSnapshotRelease(snap);
        return t;
    }

    // The load, committed by the driver; a failing load ends the program.
    void driverLoad(const DriverLoadSpec& spec) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLO_MEM_POOL pool = nullptr;
            if (sqlogmpol2(nullptr, 97, -1, 0, 0, 0, &pool)) die("pool");
            LdReqDesc* d = nullptr;
            if (sqluCreateChild(pool, &d) || d->createTableInfo() || d->createMembers()) die("load request");
            std::string name = spec.table, schema = "KVTOWNER";
            d->table = name.data();
            d->schema = schema.data();
            sqlca ca{};
            sqluTableInfo* info = d->tableInfo;
            const BenchTable t = table(spec.table);
            const bool cursor = !spec.statement.empty();
            if (cursor) {
                cursorRequest(pool, agent, d, spec);
            } else if (spec.catalogInfo) {
                if (info->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca) ||
                    sqluGetCatalogInfo(info, agent, d->table, 0, 0, nullptr, d, &ca))
                    die("the catalog information of " + spec.table + ": " + std::to_string(ca.sqlcode));
            } else {
                info->numTableSpaces = 1;
                info->tableSpaceIds[0] = int16_t(t.pool);
            }
            SQLU_LOAD_DRIVER_REQ r{};
            r.kind = SQLU_LDKIND_TABLE;
            r.action = spec.action;
            r.schema = "KVTOWNER";
            r.table = name.c_str();
            r.poolId = t.pool;
            r.tableId = t.id;
            r.newLoad = 1;
            r.options.mode = SQLU_LDMODE_NEW;
            r.options.restartPhase = ' ';
            r.options.statsOpt = ' ';
            r.options.cpuParallelism = spec.formatters;
            r.options.table.tableInfo = info;
            if (!spec.exceptionTable.empty()) {
                const BenchTable e = table(spec.exceptionTable);
                r.options.exceptionPoolId = e.pool;
                r.options.exceptionTableId = e.id;
            }
            sqlu_location_entry entry{};
            std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", spec.file.c_str());
            sqlu_media_list source{};
            source.media_type = 'S';
            source.sessions = 1;
            source.target.location = &entry;
            if (cursor) r.descriptor = d;
            else r.options.table.sourceList = &source;
            std::vector<const char*> paths;
            for (const std::string& p : spec.lobPaths) paths.push_back(p.c_str());
            r.options.modifierText = spec.modifierText;
            r.options.lobPaths = paths.empty() ? nullptr : paths.data();
            r.options.lobPathCount = int32_t(paths.size());
            sqloinca(&ca);
            sqloinca(&r.catalogCa);
            r.ca = &ca;
            sqlu_loadapi_load_cb lb{};
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* saved = sd->loadControl;
            sd->loadControl = &lb;
            (void)sqluLoadDriverRun(&r, agent, &lb);
            sd->loadControl = saved;
            if (ca.sqlcode < 0) die("the load of " + spec.table + " failed: " + std::to_string(ca.sqlcode));
            if (cursor)
                for (sqluCSection* s : {static_cast<sqluCSection*>(d->loadParms->options),
                                        static_cast<sqluCSection*>(d->loadParms->mppInput),
                                        static_cast<sqluCSection*>(d->loadParms->media[0])})
                    (void)s->term();
            d->table = d->schema = nullptr;
            (void)d->term();
            (void)sqlofpol(pool);
        });
    }

private:
    // A load FROM a cursor: the statement as the load parameters' first
    // media list ('Q', file type '5'), the cross section built by the
    // catalog step (which reads the table's catalog information too).
    static void cursorRequest(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, LdReqDesc* d, const DriverLoadSpec& spec) {
        if (d->createLoadParms() || sqluCreateChild(pool, &d->loadParms->options) ||
            sqluCreateChild(pool, &d->loadParms->mppInput) || sqluCreateChild(pool, &d->loadParms->media[0]) ||
            d->createModifiers())
            die("the cursor's load parameters");
        d->loadParms->options->h.restartPhase = 'A';
        d->loadParms->fileType = '5';
        d->requestWordA = SQLU_OPERATION_LOAD;
        d->action = spec.action;
        sqluMediaSection* m = d->loadParms->media[0];
        void* text = nullptr;
        if (m->initList('Q', 1) || sqlogmblk(pool, spec.statement.size() + 1, 0, &text)) die("the cursor's statement");
        std::memcpy(text, spec.statement.c_str(), spec.statement.size() + 1);
        const sqluMediaStatement q{uint32_t(spec.statement.size()), static_cast<char*>(text)};
        std::memcpy(m->entry(0), &q, sizeof q);
        sqluCatalogContext context{};
        sqlca ca{}, constraint{};
        if (sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca) || ca.sqlcode < 0 ||
            !d->cross)
            die("the catalog step of the cursor: " + std::to_string(ca.sqlcode));
    }

    zqtest::ScratchFolder scratch_;
    KVT_DATAUTIL_HOOKS hooks_{};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

// The PostgreSQL server of scripts/pg; ready() is false without one.
class PgConnection {
public:
    PgConnection() {
        const char* host = std::getenv("ZQ_PG_HOST");
        if (!host) return;
        auto env = [](const char* name) {
            const char* v = std::getenv(name);
            return std::string(v ? v : "");
        };
        const std::string info = "host=" + std::string(host) + " port=" + env("ZQ_PG_PORT") +
                                 " dbname=" + env("ZQ_PG_DATABASE") + " user=" + env("ZQ_PG_USER") +
                                 " password=" + env("ZQ_PG_PASSWORD");
        conn_ = PQconnectdb(info.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            PQfinish(conn_);
            conn_ = nullptr;
        }
    }
    ~PgConnection() {
        if (conn_) PQfinish(conn_);
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ready() const { return conn_ != nullptr; }
    void exec(const std::string& statement) {
        PGresult* r = PQexec(conn_, statement.c_str());
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK) die("PostgreSQL: " + statement + ": " + PQerrorMessage(conn_));
    }
    // COPY ... FROM STDIN (`copyStatement`) with the file's bytes, or with
    // none when `file` is empty.
    void copyIn(const std::string& copyStatement, const std::string& file) {
        PGresult* r = PQexec(conn_, copyStatement.c_str());
        if (PQresultStatus(r) != PGRES_COPY_IN) die("PostgreSQL: " + copyStatement);
        PQclear(r);
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            char buffer[1 << 16];
            while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
                if (PQputCopyData(conn_, buffer, int(in.gcount())) != 1) die("PostgreSQL: COPY data");
        }
        if (PQputCopyEnd(conn_, nullptr) != 1) die("PostgreSQL: COPY end");
        while ((r = PQgetResult(conn_)) != nullptr) {
            const ExecStatusType s = PQresultStatus(r);
            PQclear(r);
            if (s != PGRES_COMMAND_OK) die("PostgreSQL: " + copyStatement + ": " + PQerrorMessage(conn_));
        }
    }

    // COPY ... TO STDOUT (`copyStatement`) begun; nextCopyOut gives its
    // rows chunk by chunk (false at the end, the statement's result checked).
    void startCopyOut(const std::string& copyStatement) {
        PGresult* r = PQexec(conn_, copyStatement.c_str());
        if (PQresultStatus(r) != PGRES_COPY_OUT) die("PostgreSQL: " + copyStatement);
        PQclear(r);
    }
    bool nextCopyOut(std::string& chunk) {
        char* data = nullptr;
        const int n = PQgetCopyData(conn_, &data, 0);
        if (n > 0) {
            chunk.assign(data, size_t(n));
            PQfreemem(data);
            return true;
        }
        if (n == -2) die(std::string("PostgreSQL: COPY out: ") + PQerrorMessage(conn_));
        finishCopy("COPY out");
        return false;
    }
    // COPY ... FROM STDIN begun; its data chunk by chunk; its end.
    void startCopyIn(const std::string& copyStatement) {
        PGresult* r = PQexec(conn_, copyStatement.c_str());
        if (PQresultStatus(r) != PGRES_COPY_IN) die("PostgreSQL: " + copyStatement);
        PQclear(r);
    }
    void putCopyIn(const std::string& chunk) {
        if (PQputCopyData(conn_, chunk.data(), int(chunk.size())) != 1) die("PostgreSQL: COPY data");
    }
    void endCopyIn() {
        if (PQputCopyEnd(conn_, nullptr) != 1) die("PostgreSQL: COPY end");
        finishCopy("COPY in");
    }

private:
    void finishCopy(const char* what) {
        while (PGresult* r = PQgetResult(conn_)) {
            const ExecStatusType s = PQresultStatus(r);
            PQclear(r);
            if (s != PGRES_COMMAND_OK) die(std::string("PostgreSQL: ") + what + ": " + PQerrorMessage(conn_));
        }
    }
    PGconn* conn_ = nullptr;
};

}  // namespace zqbench
