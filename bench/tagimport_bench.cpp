// The import against plain inserts, on the embedded control database.
//
// BM_ImportSources: 500 "DATABASE" objects of a tag file imported by the
// import driver (parse, lookup, store, commit, import log) beside the same
// 500 rows inserted with one prepared INSERT through ZQOdbcCursor, copying
// every column of a template row of the same kind.
//
// BM_ImportWholeFile: a generated file as the export writes one, 200
// sources of 50 tables of 30 columns each, and 5,000 steps in 50
// processes (each step reading a table of a source and writing one of a
// warehouse, its process holding both), with a checkpoint after each
// source and each process; beside it the same rows (objects and relation
// rows) inserted with prepared statements, committed at the same points.
// It reports objects per second and the statements the import ran per
// object (ZQOdbcCursor::executeCount).
//
// Each iteration runs both, in alternating order; the rows are removed
// after each run, outside the time. The ratio of the two rates is printed at
// the end.
//
//   build/release/bench/bench_tagimport
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "ImportDriver.h"
#include "InformationResource.h"
#include "Process.h"
#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "ZQOdbcCursor.h"
#include "ZQResolveMessage.h"
#include "benchratio.h"
#include "wholecontrolrows.h"

namespace {

using namespace qmdtest::whole;

constexpr int kSources = 500;

qmdtest::QmdDatabase& database() {
    static auto* db = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
    return *db;
}

ImportRun importOf(const std::string& tagFile, const zqtest::ScratchFolder& folder) {
    return {.tagFile = tagFile, .logDir = folder.path().string(), .feedbackFile = "", .restart = 0, .database = "BENCH"};
}

// --- 500 sources ----------------------------------------------------------------------

std::string sourcesFile(const zqtest::ScratchFolder& folder) {
    std::string text = ":COMMENT. sources\n";
    for (int i = 0; i < kSources; ++i) {
        const std::string n = std::to_string(100000 + i);
        text += ":ACTION.OBJINST(MERGE)\n:OBJECT.TYPE(DATABASE)\n:INSTANCE.\n    NAME(source " + n +
                ")\n    DBNAME(SALES" + n + ")\n    DBTYPE(-99999)\n    SERVER(dbhost.example)\n" +
                "    USERID(warehouse)\n    CONTACT(the team '('ops')')\n";
    }
    return folder.write("sources.tag", text);
}

void BM_ImportSources(benchmark::State& state) {
    qmdtest::QmdDatabase& db = database();
    zqtest::ScratchFolder folder("tagimportbench");
    const ImportRun run = importOf(sourcesFile(folder), folder);
    ZQResolveMessage codes("kvttkl.mo");
    CopyInsert insert(db, "inforesource", templateSource(db, "template"), {"rztid", "name"});
    zqtest::alternateRounds(
        state, kSources,
        [&] { check(process_tags(run, codes, "")); },
        [&] {
            char id[11];
            for (int i = 0; i < kSources; ++i) {
                std::snprintf(id, sizeof id, "B%09d", i);
                insert.run({id, "source " + std::to_string(100000 + i)});
            }
            check(db.connection().commit());
        },
        [&] {
            check(db.exec("DELETE FROM " + db.table("inforesource") + " WHERE name <> 'template'"));
            check(db.exec("DELETE FROM " + db.table("rztstrings")));
            check(db.connection().commit());
        });
}

BENCHMARK(BM_ImportSources)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// --- a whole file -----------------------------------------------------------------------

std::string sourceKeys(int s) { return "NAME(" + sourceName(s) + ") DBNAME(DB" + number3(s) + ") "; }
std::string tableKeys(int s, int t) { return "DBNAME(" + sourceName(s) + ") OWNER(dbo) TABLES(" + tableName(t) + ") "; }

// The tag sets as the export frames them.
class TagText {
public:
    void object(const char* type, std::initializer_list<std::string> parms) {
        text_ += ":COMMENT.------------------------------\n:COMMENT.  Begin ";
        text_ += type;
        text_ += " Instance\n:ACTION.OBJINST(MERGE)\n:OBJECT.TYPE(";
        text_ += type;
        text_ += ")\n:INSTANCE.\n";
        for (const std::string& p : parms) text_ += "    " + p + "\n";
        text_ += ":COMMENT.  End Instance\n";
    }
    void relation(const char* kind, const char* source, const std::string& sourceKeys, const char* target,
                  const std::string& targetKeys) {
        text_ += ":COMMENT.------------------------------\n:ACTION.RELATION(ADD)\n:RELTYPE.TYPE(";
        text_ += kind;
        text_ += ") SOURCETYPE(";
        text_ += source;
        text_ += ") TARGETYPE(";
        text_ += target;
        text_ += ")\n:INSTANCE.\n    SOURCEKEY(" + sourceKeys + ")\n    TARGETKEY(" + targetKeys + ")\n";
    }
    // A relation through a role: its object, owner to role, role to target.
    void throughRole(const char* owner, const std::string& ownerKeys, const char* role, const char* target,
                     const std::string& targetKeys) {
        object(role, {ownerKeys});
        relation("CONTAIN", owner, ownerKeys, role, ownerKeys);
        relation("CONTAIN", role, ownerKeys, target, targetKeys);
    }
    void checkpoint() { text_ += ":COMMIT.CHKPID(" + std::to_string(next_ += 10) + ")\n:COMMENT.\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_ = ":COMMENT. a whole file\n";
    long next_ = 0;
};

std::string wholeFile(const WholeFile& f, const zqtest::ScratchFolder& folder) {
    TagText tags;
    for (int s = 0; s < f.sources; ++s) {
        const std::string name = sourceName(s);
        tags.object("DATABASE", {"NAME(" + name + ")", "DBNAME(DB" + number3(s) + ")", "DBTYPE(-99999)",
                                 std::string("ISWH(") + (s >= f.sources / 2 ? "Y" : "N") + ")",
                                 "SERVER(dbhost.example)", "SHRTDESC(source " + name + ")"});
        for (int t = 0; t < f.tables; ++t) {
            const std::string table = tableName(t);
            tags.object("TABLES", {"DBNAME(" + name + ")", "OWNER(dbo)", "TABLES(" + table + ")",
                                   "SHRTDESC(table " + table + " of " + name + ")", "RZTDRATN(Y)"});
            tags.relation("CONTAIN", "DATABASE", sourceKeys(s), "TABLES", tableKeys(s, t));
            for (int c = 0; c < f.columns; ++c) {
                const std::string column = "C" + number3(c);
                tags.object("COLUMN", {"DBNAME(" + name + ")", "OWNER(dbo)", "TABLES(" + table + ")",
                                       "COLUMNS(" + column + ")", "NAME(" + column + ")", "DATATYPE(INTEGER)",
                                       "NATIVEDT(INTEGER)", "LENGTH(10)", "POSNO(" + std::to_string(c + 1) + ")",
                                       "NULLS(Y)"});
                tags.relation("CONTAIN", "TABLES", tableKeys(s, t), "COLUMN", tableKeys(s, t) + "COLUMNS(" + column + ") ");
            }
        }
        tags.checkpoint();
    }
    for (int p = 0; p < f.processes; ++p) {
        const std::string processKeys = "NAME(P" + number3(p) + ") ";
        tags.object("PROCESS", {"NAME(P" + number3(p) + ")", "SHRTDESC(process " + std::to_string(p) + ")",
                                "SCHACTVD(N)", "PRCTYPE(1)"});
        for (int k = 0; k < f.stepsPerProcess(); ++k) {
            const int i = p * f.stepsPerProcess() + k;
            const std::string reads = tableKeys(f.readSource(i), i % f.tables);
            const std::string writes = tableKeys(f.writeSource(i), i % f.tables);
            const std::string stepKeys = "NAME(STEP" + std::to_string(i) + ") ";
            tags.relation("LINK", "PROCESS", processKeys, "TABLES", reads);
            tags.relation("LINK", "PROCESS", processKeys, "TABLES", writes);
            tags.object("RZTSAVU", {"NAME(STEP" + std::to_string(i) + ")", "SHRTDESC(step " + std::to_string(i) + ")",
                                    "RZTCMPOS(N)", "RZTRQSCH(N)", "UGUSTFLG(N)", "DEPDFLAG(N)", "RZTSELGN(Y)",
                                    "RZTEXPOP(N)", "RZTBVTYP(2)", "RZTSQLW(0)", "RZTDIST(N)", "RZTGROUP(N)",
                                    "RZTAVING(N)", "RZTRQDAT(0)", "RZTCOMIT(N)", "RZTCROWS(0)", "MULTDRFL(N)"});
            tags.relation("CONTAIN", "PROCESS", processKeys, "RZTSAVU", stepKeys);
            tags.throughRole("RZTSAVU", stepKeys, "BVOUTTBL", "TABLES", writes);
            tags.throughRole("RZTSAVU", stepKeys, "BVINPTBL", "TABLES", reads);
        }
        tags.checkpoint();
    }
    return folder.write("whole.tag", tags.text());
}

void BM_ImportWholeFile(benchmark::State& state) {
    qmdtest::QmdDatabase& db = database();
    const WholeFile f;
    zqtest::ScratchFolder folder("tagimportwhole");
    const ImportRun run = importOf(wholeFile(f, folder), folder);
    ZQResolveMessage codes("kvttkl.mo");
    WholeRows baseline(db, f);
    removeWholeFileRows(db);
    double statements = 0;
    long imports = 0;
    zqtest::alternateRounds(
        state, static_cast<double>(f.objects()),
        [&] {
            const std::uint32_t before = ZQOdbcCursor::executeCount.load();
            check(process_tags(run, codes, ""));
            statements += ZQOdbcCursor::executeCount.load() - before;
            ++imports;
        },
        [&] { baseline.run(); }, [&] { removeWholeFileRows(db); });
    state.counters["objects"] = static_cast<double>(f.objects());
    state.counters["statements_per_object"] = statements / static_cast<double>(imports * f.objects());
}

BENCHMARK(BM_ImportWholeFile)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The test database's own classes stand for these kinds once they are
    // linked in; objects loaded by kind must be the library's.
    if (!DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType) ||
        !DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType))
        return 2;
    return zqtest::runWithRatios(
        argc, argv,
        {{"tagimport against prepared inserts, sources per second",
          {"BM_ImportSources/iterations:6/real_time", "class_per_s"},
          {"BM_ImportSources/iterations:6/real_time", "raw_per_s"}},
         {"tagimport of a whole file against prepared inserts of its rows, objects per second",
          {"BM_ImportWholeFile/iterations:2/real_time", "class_per_s"},
          {"BM_ImportWholeFile/iterations:2/real_time", "raw_per_s"}}});
}
