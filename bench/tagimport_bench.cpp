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

namespace {

constexpr int kSources = 500;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d/%d %s %s\n", rc.GetCode(), rc.GetSecondaryCode(),
                     rc.GetMethodName().toAscii().c_str(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

qmdtest::QmdDatabase& database() {
    static auto* db = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
    return *db;
}

ImportRun importOf(const std::string& tagFile, const zqtest::ScratchFolder& folder) {
    return {.tagFile = tagFile, .logDir = folder.path().string(), .feedbackFile = "", .restart = 0, .database = "BENCH"};
}

// One prepared INSERT ... SELECT that copies the template row of a table
// (the row whose id is templateId) under the values of its own columns:
// the id as 10 characters, the others as texts. Values are given in the
// order of own.
class CopyInsert {
public:
    CopyInsert(qmdtest::QmdDatabase& db, const char* table, const std::string& templateId,
               std::vector<std::string> own)
        : own_(std::move(own)), values_(own_.size()) {
        insert_.connection = &db.connection();
        std::string names, selected;
        std::vector<std::size_t> order;
        for (const std::string& c : columnsOf(db, table)) {
            const std::string sql = db.connection().dialect().column(c.c_str()).toAscii();
            names += (names.empty() ? "" : ", ") + sql;
            std::size_t at = 0;
            while (at < own_.size() && strcasecmp(own_[at].c_str(), c.c_str()) != 0) ++at;
            selected += (selected.empty() ? "" : ", ") + (at < own_.size() ? std::string("?") : sql);
            if (at < own_.size()) order.push_back(at);
        }
        if (order.size() != own_.size()) {
            std::fprintf(stderr, "%s: not every column of the copy is in the table\n", table);
            std::abort();
        }
        check(insert_.prepare("INSERT INTO " + db.table(table) + " (" + ZQSTRING(names) + ") SELECT " +
                              ZQSTRING(selected) + " FROM " + db.table(table) + " WHERE rztid = '" +
                              ZQSTRING(templateId) + "'"));
        for (std::size_t i = 0; i < order.size(); ++i) {
            Value& v = values_[order[i]];
            const bool id = strcasecmp(own_[order[i]].c_str(), "rztid") == 0;
            check(insert_.bindParameter(static_cast<unsigned>(i + 1), SQL_PARAM_INPUT, id ? SQL_C_CHAR : SQL_C_WCHAR,
                                        id ? SQL_CHAR : SQL_VARCHAR, id ? 10 : 128, 0,
                                        id ? static_cast<void*>(v.id) : static_cast<void*>(v.text), 0, &v.length));
        }
    }

    void run(std::initializer_list<std::string> values) {
        std::size_t i = 0;
        for (const std::string& value : values) {
            Value& v = values_[i];
            if (strcasecmp(own_[i++].c_str(), "rztid") == 0) {
                std::snprintf(v.id, sizeof v.id, "%s", value.c_str());
                continue;
            }
            const ZQSTRING text(value);
            std::copy(text.begin(), text.end(), v.text);
            v.text[text.size()] = 0;
        }
        check(insert_.execute());
    }

private:
    struct Value {
        char id[11] = {};
        SQLWCHAR text[129] = {};
        SQLLEN length = SQL_NTS;
    };
    static std::vector<std::string> columnsOf(qmdtest::QmdDatabase& db, const char* table) {
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        check(cursor.prepare("SELECT * FROM " + db.table(table) + " WHERE 1 = 0"));
        SQLSMALLINT count = 0;
        SQLNumResultCols(cursor.hstmt, &count);
        std::vector<std::string> columns;
        for (SQLUSMALLINT i = 1; i <= count; ++i) {
            SQLCHAR name[129] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(cursor.hstmt, i, name, sizeof name, &length, &type, &size, &digits, &nullable);
            columns.emplace_back(reinterpret_cast<char*>(name));
        }
        return columns;
    }

    ZQOdbcCursor insert_;
    std::vector<std::string> own_;
    std::vector<Value> values_;
};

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

// The template source that every baseline insert copies.
std::string templateSource(const char* name) {
    InformationResource model;
    check(model.setName(name));
    check(model.setDbType(IR_DBTYPE_KVT_FAMILY));
    check(model.setDbName("SALES"));
    check(model.setHostName("dbhost.example"));
    check(model.create(1));
    check(database().connection().commit());
    return model.getDIRId().toString().toAscii();
}

void BM_ImportSources(benchmark::State& state) {
    qmdtest::QmdDatabase& db = database();
    zqtest::ScratchFolder folder("tagimportbench");
    const ImportRun run = importOf(sourcesFile(folder), folder);
    ZQResolveMessage codes("kvttkl.mo");
    CopyInsert insert(db, "inforesource", templateSource("template"), {"rztid", "name"});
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

struct WholeFile {
    int sources = 200;  // the second half warehouses
    int tables = 50;
    int columns = 30;
    int steps = 5000;
    int processes = 50;

    long objects() const {
        const long allTables = static_cast<long>(sources) * tables;
        return sources + allTables + allTables * columns + steps + processes;
    }
    // The tables a step reads (a source's) and writes (a warehouse's).
    int readSource(int step) const { return step / tables; }
    int writeSource(int step) const { return sources / 2 + step / tables; }
    int stepsPerProcess() const { return steps / processes; }
};

std::string number3(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}
std::string sourceName(int s) { return "S" + number3(s); }
std::string tableName(int t) { return "T" + number3(t); }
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

// The template rows that the baseline copies, one of each class (stored
// once, kept by every reset), and their ids.
struct Templates {
    std::string source, table, column, step, process;
    std::string ids() const { return "'" + source + "', '" + table + "', '" + column + "', '" + step + "', '" + process + "'"; }
};

const Templates& templates() {
    static const Templates kept = [] {
        Templates t;
        t.source = templateSource("whole template");
        DataResource table;
        check(table.setSchemaName("dbo"));
        check(table.setTableName("TEMPLATE"));
        InformationResource source;
        check(source.retrieve("whole template"));
        check(source.createDataResource(&table));
        Attribute column;
        check(column.setName("TEMPLATE"));
        check(column.setNativeDataType("INTEGER"));
        check(column.setODBCDataType("INTEGER"));
        check(table.createAttribute(&column, 1));
        BusinessView step;
        check(step.setName("whole template"));
        step.setBVType(2);
        check(step.create(1));
        Process process;
        check(process.setName("whole template"));
        check(process.create(1));
        check(database().connection().commit());
        t.table = table.getDIRId().toString().toAscii();
        t.column = column.getDIRId().toString().toAscii();
        t.step = step.getDIRId().toString().toAscii();
        t.process = process.getDIRId().toString().toAscii();
        return t;
    }();
    return kept;
}

// The rows of the file: one per object and one per relation, through one
// prepared statement per table, committed where the file commits.
class WholeBaseline {
public:
    WholeBaseline(qmdtest::QmdDatabase& db, const WholeFile& f)
        : db_(db),
          f_(f),
          source_(db, "inforesource", templates().source, {"rztid", "name", "dbname"}),
          table_(db, "dataresource", templates().table, {"rztid", "name", "IRName", "largeTableName"}),
          column_(db, "attribute", templates().column,
                  {"rztid", "name", "IRName", "largeDRTableName", "largeName"}),
          step_(db, "businessview", templates().step, {"rztid", "name"}),
          process_(db, "process", templates().process, {"rztid", "name"}) {
        relation_.connection = &db.connection();
        check(relation_.prepare("INSERT INTO " + db.table("relationship") +
                                " (relation_name, source_rztid, target_rztid) VALUES (?, ?, ?)"));
        for (unsigned i = 0; i < 3; ++i) {
            SQLCHAR* into = i == 0 ? relationName_ : i == 1 ? sourceId_ : targetId_;
            check(relation_.bindParameter(i + 1, SQL_PARAM_INPUT, SQL_C_CHAR, i == 0 ? SQL_VARCHAR : SQL_CHAR,
                                          i == 0 ? 20 : 10, 0, into, 0, &nts_[i]));
        }
    }

    void run() {
        next_ = 0;
        for (int s = 0; s < f_.sources; ++s) {
            const std::string ir = id();
            source_.run({ir, sourceName(s), "DB" + number3(s)});
            for (int t = 0; t < f_.tables; ++t) {
                const std::string dr = id();
                table_.run({dr, tableName(t), sourceName(s), tableName(t)});
                relate("IR_TO_DR_Rel", ir, dr);
                for (int c = 0; c < f_.columns; ++c) {
                    const std::string attr = id();
                    column_.run({attr, "C" + number3(c), sourceName(s), tableName(t), "C" + number3(c)});
                    relate("DR_TO_Attr_Rel", dr, attr);
                }
                tableIds_.push_back(dr);
            }
            check(db_.connection().commit());
        }
        for (int p = 0; p < f_.processes; ++p) {
            const std::string pr = id();
            process_.run({pr, "P" + number3(p)});
            for (int k = 0; k < f_.stepsPerProcess(); ++k) {
                const int i = p * f_.stepsPerProcess() + k;
                const std::string& reads = tableIds_[f_.readSource(i) * f_.tables + i % f_.tables];
                const std::string& writes = tableIds_[f_.writeSource(i) * f_.tables + i % f_.tables];
                relate("Process_TO_DR", pr, reads);
                relate("Process_TO_DR", pr, writes);
                const std::string bv = id();
                step_.run({bv, "STEP" + std::to_string(i)});
                relate("Process_TO_BV", pr, bv);
                relate("BV_TO_Output_DR", bv, writes);
                relate("BV_TO_Input_DR", bv, reads);
            }
            check(db_.connection().commit());
        }
        tableIds_.clear();
    }

private:
    std::string id() {
        char text[11];
        std::snprintf(text, sizeof text, "W%09ld", next_++);
        return text;
    }
    void relate(const char* name, const std::string& source, const std::string& target) {
        std::snprintf(reinterpret_cast<char*>(relationName_), sizeof relationName_, "%s", name);
        std::snprintf(reinterpret_cast<char*>(sourceId_), sizeof sourceId_, "%s", source.c_str());
        std::snprintf(reinterpret_cast<char*>(targetId_), sizeof targetId_, "%s", target.c_str());
        check(relation_.execute());
    }

    qmdtest::QmdDatabase& db_;
    const WholeFile& f_;
    CopyInsert source_, table_, column_, step_, process_;
    ZQOdbcCursor relation_;
    SQLCHAR relationName_[21] = {}, sourceId_[11] = {}, targetId_[11] = {};
    SQLLEN nts_[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    long next_ = 0;
    std::vector<std::string> tableIds_;
};

// Every row but the templates' in the tables that the file fills.
void removeWholeFileRows(qmdtest::QmdDatabase& db) {
    const std::string keep = templates().ids();
    for (const char* table : {"inforesource", "dataresource", "attribute", "businessview", "process", "Map",
                              "rztstrings", "binarydata"})
        check(db.exec("DELETE FROM " + db.table(table) + " WHERE rztid NOT IN (" + ZQSTRING(keep) + ")"));
    check(db.exec("DELETE FROM " + db.table("relationship") + " WHERE source_rztid NOT IN (" + ZQSTRING(keep) +
                  ") OR target_rztid NOT IN (" + ZQSTRING(keep) + ")"));
    check(db.connection().commit());
}

void BM_ImportWholeFile(benchmark::State& state) {
    qmdtest::QmdDatabase& db = database();
    const WholeFile f;
    zqtest::ScratchFolder folder("tagimportwhole");
    const ImportRun run = importOf(wholeFile(f, folder), folder);
    ZQResolveMessage codes("kvttkl.mo");
    WholeBaseline baseline(db, f);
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
