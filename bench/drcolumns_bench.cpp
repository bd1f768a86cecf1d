// The cost of a table's bulk column insert over raw ODBC: 10,000 columns of
// one table stored through DataResource::createAttributes (ids drawn as one
// block, four rows to an INSERT, the relation rows after them) and the same
// rows written by a raw prepared four-row INSERT of 27 markers a row and
// their relation rows by one INSERT ... SELECT, on one SQLite control file
// (unless ZQ_TEST_DB says otherwise) whose commits do not wait for the disk.
// Each iteration runs both, in alternating order, each side's rows deleted
// again before the next (not timed); the ratio of the two rates is printed
// at the end.
//
//   build/release/bench/bench_drcolumns
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "QmdDatabase.h"
#include "benchratio.h"

namespace {

constexpr int kColumns = 10000;
constexpr int kRowsPerInsert = 4;
constexpr int kMarkers = 27;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

struct Fixture {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    InformationResource source;
    DataResource table;
};

Fixture& fixture() {
    static Fixture* f = [] {
        auto* made = new Fixture;  // to the end of the process
        check(made->source.setName("SOURCE"));
        check(made->source.setDbType(IR_DBTYPE_KVT_FAMILY));
        check(made->source.setSubdbType(IR_SDBTYPE_KVTFAMILY));
        check(made->source.create(1));
        check(made->table.setName("SALES.WIDE"));
        check(made->source.createDataResource(&made->table));
        check(made->db.connection().commit());
        std::string settings;
        if (!made->db.withoutDiskWaits(settings)) {
            std::fprintf(stderr, "%s\n", settings.c_str());
            std::abort();
        }
        return made;
    }();
    return *f;
}

std::string columnName(int c) { return "COLUMN_" + std::to_string(c); }

// The rows of both sides, then their relation rows, gone again.
void emptyColumns() {
    Fixture& f = fixture();
    check(f.db.exec("DELETE FROM " + f.db.table("attribute")));
    check(f.db.exec("DELETE FROM " + f.db.table("relationship") + " WHERE relation_name = 'DR_TO_Attr_Rel'"));
    check(f.db.connection().commit());
    check(f.db.exec("PRAGMA " + f.db.prefix() + ".wal_checkpoint(TRUNCATE)"));
}

void byClass() {
    std::vector<std::unique_ptr<Attribute>> columns;
    ZQLIST<Attribute*> list;
    for (int c = 0; c < kColumns; ++c) {
        auto a = std::make_unique<Attribute>();
        check(a->setName(columnName(c)));
        check(a->setNativeDataType(c % 2 ? "VARCHAR" : "DECIMAL"));
        check(a->setPrecDigits(12));
        check(a->setIsText(c % 2));
        check(a->setSeqNo(c + 1));
        list.append(a.get());
        columns.push_back(std::move(a));
    }
    check(fixture().table.createAttributes(&list));
    check(fixture().db.connection().commit());
}

// One row's bound values, narrow texts as the raw side writes them.
struct RawRow {
    char id[16];
    char texts[12][130];
    SQLINTEGER numbers[12];
    SQL_TIMESTAMP_STRUCT stamp;
};

// The relation rows from the table to its columns, as the class writes
// them, in one INSERT ... SELECT; the raw side knows its rows are new, so it
// skips the class's look for relation rows already there.
void linkRawRows() {
    Fixture& f = fixture();
    ZQOdbcCursor link;
    link.connection = &f.db.connection();
    check(link.prepare("INSERT INTO " + f.db.table("relationship") +
                       " (relation_name, source_rztid, target_rztid) SELECT 'DR_TO_Attr_Rel', ?, rztid FROM " +
                       f.db.table("attribute") + " WHERE irname = ? AND largedrschemaname = ? AND largedrtablename = ?"));
    const DIRId table = f.table.getDIRId();
    char source[] = "SOURCE", schema[] = "SALES", name[] = "WIDE";
    check(link.bindParameter(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, const_cast<char*>(table.getValue()),
                             11, nullptr));
    int marker = 2;
    for (char* text : {source, schema, name})
        check(link.bindParameter(marker++, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 128, 0, text, 0, nullptr));
    check(link.execute());
    check(link.free());
}

void byRaw(int round) {
    Fixture& f = fixture();
    ZQOdbcConnect& c = f.db.connection();
    const SqlDialect& sql = c.dialect();
    ZQSTRING text = "INSERT INTO " + f.db.table("attribute") + " (" +
                    sql.columnList({"rztid", "updated_by", "update_ts", "name", "short_description", "irname", "drname",
                                    "nativeDataType", "ODBCDataType", "scale", "precDigits", "isText", "isNull",
                                    "offset", "segLevel", "elmntName", "uomType", "uomValue", "seqNo", "transName",
                                    "largeDRSchemaName", "largeDRTableName", "largeName", "ordinalNo", "col_Type",
                                    "isEditionCol", "colLength"}) +
                    ") VALUES ";
    for (int r = 0; r < kRowsPerInsert; ++r)
        text += ZQSTRING(r ? ", " : " ") + "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    ZQOdbcCursor insert;
    insert.connection = &c;
    check(insert.prepare(text));
    // Markers 1-27 of a row: id, then texts and integers at their positions.
    static constexpr int kTextAt[] = {2, 4, 5, 6, 7, 8, 9, 16, 20, 21, 22, 23};
    static constexpr int kNumberAt[] = {10, 11, 12, 13, 14, 15, 17, 18, 19, 24, 26, 27};
    RawRow rows[kRowsPerInsert]{};
    for (int first = 0; first < kColumns; first += kRowsPerInsert) {
        for (int r = 0; r < kRowsPerInsert; ++r) {
            const int col = first + r;
            RawRow& row = rows[r];
            std::snprintf(row.id, sizeof row.id, "R%02d%07d", round % 100, col);
            const std::string values[12] = {"",       "",       "",     "SOURCE", "",       col % 2 ? "VARCHAR" : "DECIMAL",
                                            col % 2 ? "VARCHAR" : "DECIMAL", "", "", "SALES", "WIDE", columnName(col)};
            for (int t = 0; t < 12; ++t) std::snprintf(row.texts[t], sizeof row.texts[t], "%s", values[t].c_str());
            const SQLINTEGER numbers[12] = {0, 12, col % 2, 0, 0, 0, 0, 0, col + 1, 0, 0, 0};
            std::copy(std::begin(numbers), std::end(numbers), row.numbers);
            TimeStamp().toOdbc(row.stamp);
            const int base = r * kMarkers;
            check(insert.bindParameter(base + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, row.id, sizeof row.id, nullptr));
            check(insert.bindParameter(base + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                       &row.stamp, 0, nullptr));
            check(insert.bindParameter(base + 25, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                       const_cast<char*>(""), 1, nullptr));
            for (int t = 0; t < 12; ++t)
                check(insert.bindParameter(base + kTextAt[t], SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 128, 0,
                                           row.texts[t], sizeof row.texts[t], nullptr));
            for (int n = 0; n < 12; ++n)
                check(insert.bindParameter(base + kNumberAt[n], SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                           &row.numbers[n], 0, nullptr));
        }
        check(insert.execute());
    }
    check(insert.free());
    linkRawRows();
    check(c.commit());
}

// On one processor, after both sides ran once untimed: the first run of
// each pays its page faults (thousands) and its statement's first parse.
// A round is three turns of both sides, each the whole table: on this
// machine one run in ten or so of either side takes a third longer for no
// cause of its own (no preemption, no fault, no steal), and alone in its
// round it made the round's share a third lower.
void BM_StoreColumns(benchmark::State& state) {
    (void)fixture();
    const zqtest::PinnedScope pinned(0);
    int round = 0;
    const auto raw = [&] { byRaw(++round); };
    byClass();
    emptyColumns();
    raw();
    emptyColumns();
    zqtest::slicedRounds(state, kColumns, 3, [] { byClass(); }, raw, [] { emptyColumns(); });
}

BENCHMARK(BM_StoreColumns)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"DataResource::createAttributes against raw prepared four-row inserts, 10,000 columns of one table",
          {"BM_StoreColumns/iterations:10/real_time", "class_per_s"},
          {"BM_StoreColumns/iterations:10/real_time", "raw_per_s"},
          0.67}});
}
