// The cost of substituting a step program's parameter tokens for a run:
// UDPInstance::sync_getTokenizedParms of a program whose parameters use
// "&TDB", "&TUID", "&TPWD", "&STBNS", "&STMT", "&NSBE", "&SCHEDULETS",
// "&PARENT.STEPNAME", "&PARENT.RC" and "&cur_edtn" (it holds the metadata
// lock for the whole substitution), beside the SELECTs that such a
// substitution reads (the step, its relations, its program, definition,
// type and parameters, its resources and tables, its statement, the run
// history and the parent step with its log) run as raw prepared statements
// on the same SQLite control file (unless ZQ_TEST_DB says otherwise). The
// two sides run in alternating slices in each iteration; the ratio of their
// rates is printed at the end.
//
//   build/release/bench/bench_parmtokens
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgType.h"
#include "QmdDatabase.h"
#include "benchratio.h"
#include "commoncontroltables.h"

namespace {

constexpr int kRunsPerSlice = 25;
constexpr int kSlices = 8;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

std::string idOf(const DIRBase& o) { return o.getDIRId().getValue(); }

// The stored run: a step with a source and a target (user ids and
// passwords), two source tables, an edition and statistics, fed by one
// step, run as the child of a parent whose edition logged a return code.
struct World {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::unique_ptr<BusinessView> child, parent, feeder;
    std::unique_ptr<InformationResource> source, target;
    std::unique_ptr<DataResource> t1, t2;
    std::unique_ptr<ProgFunc> definition;
    std::unique_ptr<ProgType> type;
    std::unique_ptr<AggreFunc> program;
    std::vector<std::unique_ptr<ProgParm>> parms;

    void exec(const std::string& sql) { check(db.exec(ZQSTRING(sql))); }
    std::string table(const char* name) { return db.table(name).toAscii(); }
    void relate(const char* relation, const std::string& source, const std::string& target) {
        exec("INSERT INTO " + table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES ('" +
             relation + "', '" + source + "', '" + target + "')");
    }
    std::unique_ptr<BusinessView> step(const char* name, const char* select) {
        auto bv = std::make_unique<BusinessView>();
        check(bv->setName(name));
        bv->setBVType(2);
        bv->setSelectStmt(select);
        check(bv->create(1));
        return bv;
    }
    std::unique_ptr<InformationResource> resource(const char* name, const char* dbName) {
        auto ir = std::make_unique<InformationResource>();
        check(ir->setName(name));
        check(ir->setDbType(IR_DBTYPE_KVT_FAMILY));
        check(ir->setSubdbType(IR_SDBTYPE_NQW));
        check(ir->setDbName(dbName));
        check(ir->setUserId("warehouse"));
        check(ir->setPassword("secret12"));
        check(ir->create(1));
        return ir;
    }
    std::unique_ptr<DataResource> tableOf(InformationResource& ir, const char* name) {
        auto dr = std::make_unique<DataResource>();
        check(dr->setName(name));
        check(ir.createDataResource(dr.get()));
        return dr;
    }

    World() {
        DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType);
        DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType);
        check(qmdtest::createCommonControlTables(db));
        source = resource("source", "SRCDB");
        target = resource("target", "TGTDB");
        t1 = tableOf(*source, "SRC.T1");
        t2 = tableOf(*source, "SRC.T2");
        child = step("child", "SELECT A,\nB FROM SRC.T1 WHERE E = &cur_edtn");
        parent = step("parent", "");
        feeder = step("feeder", "");
        relate("BV_TO_SourceIR", idOf(*child), idOf(*source));
        relate("BV_TO_TargetIR", idOf(*child), idOf(*target));
        relate("BV_TO_Input_DR", idOf(*child), idOf(*t1));
        relate("BV_TO_Input_DR", idOf(*child), idOf(*t2));
        relate("BV_TO_Output_DR", idOf(*feeder), idOf(*t1));
        exec("INSERT INTO " + table("edition") +
             " (businessview, businessViewId, editionNumber, status, schedulets, reschedule, retries)"
             " VALUES ('child', '" + idOf(*child) + "', 17, 4, '2003-07-04 13:05:09', 0, 0)");
        exec("INSERT INTO " + table("statistics") + " (BVName, TotalRowCountB) VALUES ('child', 1234)");
        exec("INSERT INTO " + table("logmsgs") +
             " (MsgRecNum, MsgTimeStamp, MsgBVName, MsgBENumber, ErrorRC2, StepGroupType)"
             " VALUES (1, '2003-07-04 13:00:00', 'parent', 9, 8, 0)");
        definition = std::make_unique<ProgFunc>();
        check(definition->setName("loader"));
        check(definition->create(1));
        ZQLIST<ProgParm*> list;
        int orderNo = 1;
        for (const char* value : {"&TDB", "&TUID", "&TPWD", "&STBNS", "&STMT", "&NSBE", "&SCHEDULETS",
                                  "&PARENT.STEPNAME", "&PARENT.RC", "&cur_edtn"}) {
            auto& p = *parms.emplace_back(std::make_unique<ProgParm>());
            check(p.setName(ZQSTRING(std::string("p").append(std::to_string(orderNo)))));
            check(p.setOrderNo(orderNo++));
            check(p.setParmData(value));
            list.append(&p);
        }
        check(definition->setProgParmList(&list));
        type = std::make_unique<ProgType>();
        check(type->setName("executable"));
        check(type->setProgNum(PROG_EXE));
        check(type->setDelimiter(" "));
        check(type->create(1));
        check(definition->setProgTypeObj(type.get()));
        AggreFunc made;
        DIRId stepId = child->getDIRId();
        check(made.create(definition.get(), stepId, 0));
        relate("BV_TO_AggregFunc", idOf(*child), idOf(made));
        program = std::make_unique<AggreFunc>();
        DIRId id = made.getDIRId();
        check(program->retrieveId(id));
        check(db.connection().commit());
    }
};

World& world() {
    static World* w = new World;  // to the end
    return *w;
}

// One raw prepared SELECT with 10-character id parameters; every row is
// fetched.
class RawSelect {
public:
    RawSelect(const std::string& sql, std::vector<std::string> ids) : ids_(std::move(ids)) {
        SQLAllocHandle(SQL_HANDLE_STMT, world().db.connection().handle(), &h_);
        if (!SQL_SUCCEEDED(SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
            std::fprintf(stderr, "cannot prepare %s\n", sql.c_str());
            std::abort();
        }
        for (SQLUSMALLINT n = 1; n <= ids_.size(); ++n)
            SQLBindParameter(h_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, ids_[n - 1].data(), 0, &nts_);
    }
    ~RawSelect() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    RawSelect(const RawSelect&) = delete;
    RawSelect& operator=(const RawSelect&) = delete;
    void run() {
        if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
        while (SQLFetch(h_) == SQL_SUCCESS) {
        }
        SQLFreeStmt(h_, SQL_CLOSE);
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    std::vector<std::string> ids_;
    SQLLEN nts_ = SQL_NTS;
};

// The reads of one substitution, each as one prepared statement.
std::vector<std::unique_ptr<RawSelect>> rawReads() {
    World& w = world();
    const std::string rel = w.table("relationship");
    const std::string step = idOf(*w.child), parent = idOf(*w.parent);
    const std::string program = idOf(*w.program), definition = idOf(*w.definition);
    std::vector<std::unique_ptr<RawSelect>> reads;
    auto add = [&](const std::string& sql, std::vector<std::string> ids) {
        reads.push_back(std::make_unique<RawSelect>(sql, std::move(ids)));
    };
    auto partners = [&](const char* relation, const std::string& id, bool reverse) {
        add("SELECT " + std::string(reverse ? "source_rztid" : "target_rztid") + " FROM " + rel +
                " WHERE relation_name = '" + relation + "' AND " + (reverse ? "target_rztid" : "source_rztid") +
                " = ?",
            {id});
    };
    const std::string byId = " WHERE rztid = ?";
    partners("BV_TO_AggregFunc", program, true);
    add("SELECT * FROM " + w.table("businessview") + byId, {step});
    partners("BV_TO_AgentSite", step, true);
    partners("UDP_TO_AggreFuncs", program, false);
    add("SELECT * FROM " + w.table("progfunc2") + byId, {definition});
    partners("UDP_TO_ProgType", definition, false);
    add("SELECT * FROM " + w.table("progtype") + byId, {idOf(*w.type)});
    add("SELECT * FROM " + w.table("progparm") + " WHERE rztid IN (SELECT target_rztid FROM " + rel +
            " WHERE relation_name = 'ProgParm_TOAggreFunc' AND source_rztid = ?) ORDER BY orderNo",
        {program});
    add("SELECT * FROM " + w.table("businessview") + byId, {parent});
    for (int i = 0; i < 3; ++i) {  // database, user id, password of the target
        partners("BV_TO_TargetIR", step, false);
        add("SELECT * FROM " + w.table("inforesource") + byId, {idOf(*w.target)});
    }
    add("SELECT * FROM " + w.table("dataresource") + " WHERE rztid IN (SELECT target_rztid FROM " + rel +
            " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = ?)",
        {step});
    // The source tables' resources are read only for a quoted name on a
    // site of system 4, which this step's tables are not.
    add("SELECT * FROM " + w.table("rztstrings") + " WHERE rztid = ?", {step});
    add("SELECT rztid FROM " + w.table("businessview") + " WHERE rztid <> ? AND rztid IN (SELECT source_rztid FROM " +
            rel + " WHERE relation_name IN ('BV_TO_Output_DR', 'BV_TO_UDPManagedDR') AND target_rztid IN"
                  " (SELECT target_rztid FROM " + rel +
            " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = ?))",
        {step, step});
    add("SELECT editionnumber FROM " + w.table("edition") +
            " WHERE businessviewid = ? AND status = 4 ORDER BY schedulets DESC",
        {step});
    add("SELECT schedulets FROM " + w.table("edition") + " WHERE businessviewid = ? AND editionnumber = 17", {step});
    add("SELECT errorrc2 FROM " + w.table("logmsgs") +
            " WHERE msgbvname = 'parent' AND msgbenumber = 9 ORDER BY msgtimestamp DESC",
        {});
    return reads;
}

// On one processor; a round is eight turns of both sides, after both ran
// untimed for a tenth of a second.
void BM_Substitution(benchmark::State& state) {
    World& w = world();
    auto reads = rawReads();
    TimeStamp runTs;
    const DIRId parentId = w.parent->getDIRId();
    const zqtest::PinnedScope pinned(0);
    auto system = [&] {
        for (int i = 0; i < kRunsPerSlice; ++i) {
            ZQRC rc;
            benchmark::DoNotOptimize(w.program->sync_getTokenizedParms(w.child.get(), runTs, 17, parentId, 9, rc));
            check(rc);
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kRunsPerSlice; ++i)
            for (auto& read : reads) read->run();
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::slicedRounds(state, kRunsPerSlice, kSlices, system, baseline, [] {});
}

BENCHMARK(BM_Substitution)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"UDPInstance::sync_getTokenizedParms against its SELECTs as raw prepared statements, substitutions",
          {"BM_Substitution/iterations:6/real_time", "class_per_s"},
          {"BM_Substitution/iterations:6/real_time", "raw_per_s"},
          0.67}});
}
