// The import of sources against plain inserts: 500 "DATABASE" objects of a
// tag file imported by the import driver (parse, lookup, store, commit,
// import log) beside the same 500 rows inserted with one prepared INSERT
// through ZQOdbcCursor, copying every column of a template row of the same
// kind. Each iteration runs both, in alternating order; the rows are removed
// after each run, outside the time. The ratio of the two rates is printed at
// the end.
//
//   build/release/bench/bench_tagimport
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Euit_List.h"
#include "ImportDriver.h"
#include "InformationResource.h"
#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "ZQOdbcCursor.h"
#include "ZQResolveMessage.h"
#include "benchratio.h"

namespace {

constexpr int kSources = 500;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d/%d %s\n", rc.GetCode(), rc.GetSecondaryCode(),
                     rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

qmdtest::QmdDatabase& database() {
    static auto* db = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
    return *db;
}

std::string tagFile(const zqtest::ScratchFolder& folder) {
    std::string text = ":COMMENT. sources\n";
    for (int i = 0; i < kSources; ++i) {
        const std::string n = std::to_string(100000 + i);
        text += ":ACTION.OBJINST(MERGE)\n:OBJECT.TYPE(DATABASE)\n:INSTANCE.\n    NAME(source " + n +
                ")\n    DBNAME(SALES" + n + ")\n    DBTYPE(-99999)\n    SERVER(dbhost.example)\n" +
                "    USERID(warehouse)\n    CONTACT(the team '('ops')')\n";
    }
    return folder.write("sources.tag", text);
}

// The template row every baseline insert copies, and the table's columns.
std::vector<std::string> templateColumns(qmdtest::QmdDatabase& db) {
    InformationResource model;
    check(model.setName("template"));
    check(model.setDbType(IR_DBTYPE_KVT_FAMILY));
    check(model.setDbName("SALES"));
    check(model.setHostName("dbhost.example"));
    check(model.create(1));
    check(db.connection().commit());
    ZQOdbcCursor cursor;
    cursor.connection = &db.connection();
    check(cursor.prepare("SELECT * FROM " + db.table("inforesource") + " WHERE 1 = 0"));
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

// INSERT ... SELECT of the template row under a new id and name.
ZQSTRING copyInsert(qmdtest::QmdDatabase& db, const std::vector<std::string>& columns) {
    std::string names, values;
    for (const std::string& c : columns) {
        names += (names.empty() ? "" : ", ") + c;
        const bool own = c == "rztid" || c == "RZTID" || c == "name" || c == "NAME";
        values += (values.empty() ? "" : ", ") + (own ? std::string("?") : c);
    }
    return "INSERT INTO " + db.table("inforesource") + " (" + ZQSTRING(names) + ") SELECT " + ZQSTRING(values) +
           " FROM " + db.table("inforesource") + " WHERE name = 'template'";
}

void BM_ImportSources(benchmark::State& state) {
    qmdtest::QmdDatabase& db = database();
    zqtest::ScratchFolder folder("tagimportbench");
    const ImportRun run{.tagFile = tagFile(folder),
                        .logDir = folder.path().string(),
                        .feedbackFile = "",
                        .restart = 0,
                        .database = "BENCH"};
    ZQResolveMessage codes("kvttkl.mo");
    const std::vector<std::string> columns = templateColumns(db);
    ZQOdbcCursor insert;
    insert.connection = &db.connection();
    check(insert.prepare(copyInsert(db, columns)));
    // The two parameters, in the order the columns name them.
    char id[11] = {};
    SQLWCHAR name[81] = {};
    SQLLEN idLength = SQL_NTS, nameLength = SQL_NTS;
    int position = 0;
    for (const std::string& c : columns) {
        if (c == "rztid" || c == "RZTID")
            check(insert.bindParameter(++position, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, id, 0, &idLength));
        else if (c == "name" || c == "NAME")
            check(insert.bindParameter(++position, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 80, 0, name, 0,
                                       &nameLength));
    }
    zqtest::alternateRounds(
        state, kSources,
        [&] { check(process_tags(run, codes, "")); },
        [&] {
            for (int i = 0; i < kSources; ++i) {
                std::snprintf(id, sizeof id, "B%09d", i);
                const ZQSTRING text("source " + std::to_string(100000 + i));
                std::copy(text.begin(), text.end(), name);
                name[text.size()] = 0;
                check(insert.execute());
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

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"tagimport against prepared inserts, sources per second",
                                   {"BM_ImportSources/iterations:6/real_time", "class_per_s"},
                                   {"BM_ImportSources/iterations:6/real_time", "raw_per_s"}}});
}
