// The cost of a step's bulk map insert over one-row prepared inserts: 1,000
// new columns of a step's target table, each with its literal map, on one
// SQLite control file (unless ZQ_TEST_DB says otherwise). The bulk side is
// BusinessView::createTargetAttrsMaps, whose maps go through createMaps (ids
// drawn as one block, four map rows and four expressions to an INSERT, the
// step links by one INSERT ... SELECT, the column links in one statement).
// The one-row side stores the same columns through the same
// DataResource::createAttributes and then each map by one-row prepared
// inserts: its row, its expression, its step link and its column link. The
// columns' share is the same on both sides; the maps make the difference.
// Each iteration runs both, in alternating order, each side's rows deleted
// again before the next (not timed); the ratio of the two rates is printed
// at the end.
//
//   build/release/bench/bench_bulkmaps
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "QmdDatabase.h"
#include "benchratio.h"

namespace {

constexpr int kMaps = 1000;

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
    BusinessView step;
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
        check(made->step.setName("LOAD WIDE"));
        made->step.setBVType(2);
        check(made->step.create(1));
        check(made->db.exec("INSERT INTO " + made->db.table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_Output_DR', '" +
                            made->step.getDIRId().toString() + "', '" + made->table.getDIRId().toString() + "')"));
        check(made->db.connection().commit());
        return made;
    }();
    return *f;
}

// The columns and maps of both sides, with their texts and links, gone again.
void emptyAll() {
    Fixture& f = fixture();
    check(f.db.exec("DELETE FROM " + f.db.table("attribute")));
    check(f.db.exec("DELETE FROM " + f.db.table("map")));
    check(f.db.exec("DELETE FROM " + f.db.table("RZTSTRINGS") + " WHERE name = 'MAPexpression'"));
    check(f.db.exec("DELETE FROM " + f.db.table("relationship") +
                    " WHERE relation_name IN ('DR_TO_Attr_Rel', 'BV_TO_Map', 'Attr_TO_MapOut_Rel')"));
    check(f.db.connection().commit());
}

// New columns and their literal maps, as objects.
struct NewRows {
    std::vector<std::unique_ptr<Attribute>> columns;
    std::vector<std::unique_ptr<Map>> maps;
    ZQLIST<Attribute*> columnList;
    ZQLIST<Map*> mapList;

    NewRows() {
        for (int c = 0; c < kMaps; ++c) {
            auto a = std::make_unique<Attribute>();
            check(a->setName("COLUMN_" + std::to_string(c)));
            check(a->setNativeDataType("INTEGER"));
            check(a->setSeqNo(c + 1));
            auto m = std::make_unique<Map>();
            check(m->setName("MAP_" + std::to_string(c)));
            check(m->setTypeOfMap(Map::Literal));
            check(m->setSeqNo(c + 1));
            check(m->setExpression("0"));
            columnList.append(a.get());
            mapList.append(m.get());
            columns.push_back(std::move(a));
            maps.push_back(std::move(m));
        }
    }
};

void byBulk() {
    Fixture& f = fixture();
    NewRows rows;
    ZQLIST<DIRId> noSources;
    check(f.step.createTargetAttrsMaps(&f.table, &rows.columnList, &rows.mapList, &noSources));
    check(f.db.connection().commit());
}

// A prepared one-row statement.
struct OneRow {
    ZQOdbcCursor cursor;
    OneRow(ZQOdbcConnect& c, const ZQSTRING& sql) {
        cursor.connection = &c;
        check(cursor.prepare(sql));
    }
    void text(unsigned n, const char* value, SQLULEN size) {
        check(cursor.bindParameter(n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0, const_cast<char*>(value),
                                   static_cast<SQLLEN>(size), nullptr));
    }
};

void byOneRow(int round) {
    Fixture& f = fixture();
    NewRows rows;
    check(f.table.createAttributes(&rows.columnList));
    ZQOdbcConnect& c = f.db.connection();
    OneRow map(c, "INSERT INTO " + f.db.table("map") +
                      " (rztid,updated_by,update_ts,name,short_description,typeofmap,seqno,bvname,transname,"
                      "iAttrCRELName) VALUES (?,?,?,?,?,?,?,?,?,?)");
    OneRow expression(c, "INSERT INTO " + f.db.table("RZTSTRINGS") + " (name,rztid,seqno,text) VALUES (?,?,?,?)");
    OneRow link(c, "INSERT INTO " + f.db.table("relationship") +
                       " (relation_name, source_rztid, target_rztid) VALUES (?,?,?)");
    char id[16] = {}, name[32] = {}, column[16] = {}, relation[24] = {};
    const std::string step = f.step.getDIRId().toString().toAscii();
    SQLINTEGER seqNo = 0;
    SQLSMALLINT piece = 1;
    SQL_TIMESTAMP_STRUCT stamp{};
    TimeStamp().toOdbc(stamp);
    map.text(1, id, 10);
    map.text(2, "", 1);
    check(map.cursor.bindParameter(3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &stamp, 0,
                                   nullptr));
    map.text(4, name, 80);
    map.text(5, "", 1);
    map.text(6, "Literal", 10);
    check(map.cursor.bindParameter(7, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &seqNo, 0, nullptr));
    map.text(8, "LOAD WIDE", 80);
    map.text(9, "", 1);
    map.text(10, "", 1);
    expression.text(1, "MAPexpression", 20);
    expression.text(2, id, 10);
    check(expression.cursor.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &piece, 0, nullptr));
    expression.text(4, "0", 1);
    link.text(1, relation, 20);
    link.text(2, id, 10);
    link.text(3, column, 10);
    for (int m = 0; m < kMaps; ++m) {
        std::snprintf(id, sizeof id, "M%02d%07d", round % 100, m);
        std::snprintf(name, sizeof name, "MAP_%d", m);
        seqNo = m + 1;
        check(map.cursor.execute());
        check(expression.cursor.execute());
        std::snprintf(relation, sizeof relation, "BV_TO_Map");
        std::snprintf(column, sizeof column, "%s", step.c_str());
        check(link.cursor.execute());
        std::snprintf(relation, sizeof relation, "Attr_TO_MapOut_Rel");
        std::snprintf(column, sizeof column, "%s", rows.columns[m]->getDIRId().getValue());
        check(link.cursor.execute());
    }
    check(c.commit());
}

// The raw form of the bulk side: the same columns, then each four maps by
// prepared four-row inserts of their rows and expressions and one
// eight-row insert of their step and column links.
constexpr int kRowsPerInsert = 4;

ZQSTRING rowsOf(const char* markers, int rows) {
    ZQSTRING values;
    for (int r = 0; r < rows; ++r) values += ZQSTRING(r ? "," : "") + markers;
    return values;
}

void byRawBulk(int round) {
    Fixture& f = fixture();
    NewRows rows;
    check(f.table.createAttributes(&rows.columnList));
    ZQOdbcConnect& c = f.db.connection();
    OneRow map(c, "INSERT INTO " + f.db.table("map") +
                      " (rztid,updated_by,update_ts,name,short_description,typeofmap,seqno,bvname,transname,"
                      "iAttrCRELName) VALUES " + rowsOf("(?,?,?,?,?,?,?,?,?,?)", kRowsPerInsert));
    OneRow expression(c, "INSERT INTO " + f.db.table("RZTSTRINGS") + " (name,rztid,seqno,text) VALUES " +
                             rowsOf("(?,?,?,?)", kRowsPerInsert));
    OneRow link(c, "INSERT INTO " + f.db.table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES " +
                       rowsOf("(?,?,?)", 2 * kRowsPerInsert));
    struct MapRow {
        char id[16] = {}, name[32] = {}, column[16] = {};
        SQLINTEGER seqNo = 0;
    } batch[kRowsPerInsert];
    const std::string step = f.step.getDIRId().toString().toAscii();
    SQLSMALLINT piece = 1;
    SQL_TIMESTAMP_STRUCT stamp{};
    TimeStamp().toOdbc(stamp);
    for (unsigned r = 0; r < kRowsPerInsert; ++r) {
        MapRow& b = batch[r];
        const unsigned m = r * 10, e = r * 4, l = r * 6;
        map.text(m + 1, b.id, 10);
        map.text(m + 2, "", 1);
        check(map.cursor.bindParameter(m + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &stamp,
                                       0, nullptr));
        map.text(m + 4, b.name, 80);
        map.text(m + 5, "", 1);
        map.text(m + 6, "Literal", 10);
        check(map.cursor.bindParameter(m + 7, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.seqNo, 0, nullptr));
        map.text(m + 8, "LOAD WIDE", 80);
        map.text(m + 9, "", 1);
        map.text(m + 10, "", 1);
        expression.text(e + 1, "MAPexpression", 20);
        expression.text(e + 2, b.id, 10);
        check(expression.cursor.bindParameter(e + 3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &piece, 0,
                                              nullptr));
        expression.text(e + 4, "0", 1);
        link.text(l + 1, "BV_TO_Map", 20);
        link.text(l + 2, b.id, 10);
        link.text(l + 3, step.c_str(), 10);
        link.text(l + 4, "Attr_TO_MapOut_Rel", 20);
        link.text(l + 5, b.id, 10);
        link.text(l + 6, b.column, 10);
    }
    for (int first = 0; first < kMaps; first += kRowsPerInsert) {
        for (int r = 0; r < kRowsPerInsert; ++r) {
            const int m = first + r;
            MapRow& b = batch[r];
            std::snprintf(b.id, sizeof b.id, "B%02d%07d", round % 100, m);
            std::snprintf(b.name, sizeof b.name, "MAP_%d", m);
            std::snprintf(b.column, sizeof b.column, "%s", rows.columns[m]->getDIRId().getValue());
            b.seqNo = m + 1;
        }
        check(map.cursor.execute());
        check(expression.cursor.execute());
        check(link.cursor.execute());
    }
    check(c.commit());
}

void BM_StoreMapsRawBulk(benchmark::State& state) {
    (void)fixture();
    int round = 0;
    zqtest::alternateRounds(
        state, kMaps, [] { byBulk(); }, [&] { byRawBulk(++round); }, [] { emptyAll(); });
}

void BM_StoreMaps(benchmark::State& state) {
    (void)fixture();
    int round = 0;
    zqtest::alternateRounds(
        state, kMaps, [] { byBulk(); }, [&] { byOneRow(++round); }, [] { emptyAll(); });
}

BENCHMARK(BM_StoreMaps)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_StoreMapsRawBulk)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"BusinessView::createMaps (through createTargetAttrsMaps) against one-row prepared inserts, 1,000 maps",
          {"BM_StoreMaps/iterations:6/real_time", "class_per_s"},
          {"BM_StoreMaps/iterations:6/real_time", "raw_per_s"}},
         {"BusinessView::createMaps (through createTargetAttrsMaps) against raw multi-row prepared inserts, 1,000 maps",
          {"BM_StoreMapsRawBulk/iterations:6/real_time", "class_per_s"},
          {"BM_StoreMapsRawBulk/iterations:6/real_time", "raw_per_s"}}});
}
