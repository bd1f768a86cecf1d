// The cost of the column listing over raw ODBC: 1,000 tables of 10 columns
// each on one SQLite control file (unless ZQ_TEST_DB says otherwise), every
// table's columns walked in sequence order, one listing per table, through
// Attribute::sync_listFirstDR / sync_listNext (as the agent commands walk
// them) and through a raw prepared SELECT of the same rows into the same
// buffers, executed once per table. Each iteration runs both, in
// alternating order, so that both meet the same caches; the ratio of the
// two rates is printed at the end.
//
//   build/release/bench/bench_attribute
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "QmdDatabase.h"
#include "RawRowSelect.h"
#include "attributecolumns.h"
#include "benchratio.h"

namespace {

constexpr int kTables = 1000;
constexpr int kColumns = 10;
constexpr int kCommitEvery = 100;  // tables

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

struct Fixture {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::vector<std::unique_ptr<DataResource>> tables;
};

void addColumns(DataResource& dr) {
    for (int c = 0; c < kColumns; ++c) {
        Attribute a;
        check(a.setName("COLUMN_" + std::to_string(c)));
        check(a.setIRName(dr.getIRName()));
        check(a.setLargeDRSchemaName(dr.getSchemaName()));
        check(a.setLargeDRTableName(dr.getTableName()));
        check(a.setNativeDataType(c % 2 ? "VARCHAR" : "DECIMAL"));
        check(a.setPrecDigits(12));
        check(a.setScale(c % 2 ? 0 : 2));
        check(a.setIsText(c % 2));
        check(a.setSeqNo(kColumns - c));  // stored against the listing's order
        check(a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, 0));
        ZQRC rc;
        check(dr.getAttributeList(rc)->addDB(&a, 0));
    }
}

Fixture& fixture() {
    static Fixture* f = [] {
        auto* made = new Fixture;  // to the end of the process
        InformationResource source;
        check(source.setName("SOURCE"));
        check(source.setDbType(IR_DBTYPE_KVT_FAMILY));
        check(source.setSubdbType(IR_SDBTYPE_KYLAR));
        check(source.create(1));
        for (int t = 0; t < kTables; ++t) {
            auto dr = std::make_unique<DataResource>();
            check(dr->setName("SALES.TABLE_" + std::to_string(t)));
            check(source.createDataResource(dr.get()));
            addColumns(*dr);
            made->tables.push_back(std::move(dr));
            if ((t + 1) % kCommitEvery == 0) check(made->db.connection().commit());
        }
        check(made->db.connection().commit());
        return made;
    }();
    return *f;
}

// The listing's select, prepared once, its parameters and columns bound as
// the class binds them.
class RawListing {
public:
    RawListing() {
        const SqlDialect& d = fixture().db.connection().dialect();
        ZQSTRING sql = "SELECT rztid, updated_by, update_ts, name, short_description";
        for (const rowcol::Spec& s : attrcol::specs()) {
            ZQSTRING column;
            check(d.identifier(s.name, column));
            sql += ", " + column;
        }
        sql += " FROM " + fixture().db.table("attribute") +
               " where irname = ? and largedrschemaname = ? and largedrtablename = ? ORDER BY seqno ";
        SQLAllocHandle(SQL_HANDLE_STMT, fixture().db.connection().handle(), &h_);
        const std::string text = sql.toAscii();
        if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) != SQL_SUCCESS)
            std::abort();
        for (SQLUSMALLINT p = 0; p < 3; ++p) {
            parameters_[p].reserve(256);
            SQLBindParameter(h_, p + 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 255, 0,
                             parameters_[p].data(), 0, &lengths_[p]);
        }
        common_.bind(h_);
        DIRSelect columns(attrcol::table(), "");
        (void)cols_.addColumns(columns);  // only recorded
        SQLUSMALLINT n = 6;
        for (const DIRSelectCol& c : columns.columns)
            SQLBindCol(h_, n++, static_cast<SQLSMALLINT>(c.fCType), c.rgbValue, c.cbValueMax, c.pcbValue);
    }
    ~RawListing() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }

    // Runs the statement for the table and fetches its rows; returns their number.
    int list(const DataResource& dr) {
        const ZQSTRING values[3] = {dr.getIRName(), dr.getSchemaName(), dr.getTableName()};
        for (int p = 0; p < 3; ++p) {
            parameters_[p].assign(values[p]);  // within the reserved room: the bound buffer stays
            lengths_[p] = static_cast<SQLLEN>(parameters_[p].size() * sizeof(char16_t));
        }
        if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
        int rows = 0;
        while (SQLFetch(h_) == SQL_SUCCESS) ++rows;
        SQLFreeStmt(h_, SQL_CLOSE);
        return rows;
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    std::u16string parameters_[3];
    SQLLEN lengths_[3] = {};
    qmdtest::RawCommonColumns common_;
    AKVT2Cols_t cols_;
};

void BM_ListColumns(benchmark::State& state) {
    Fixture& f = fixture();
    RawListing raw;
    zqtest::alternateRounds(
        state, static_cast<double>(kTables) * kColumns,
        [&] {
            for (const auto& dr : f.tables) {
                Attribute a;
                int rows = 0;
                ZQRC rc = a.sync_listFirstDR(dr.get());
                for (; rc == 0; rc = a.sync_listNext()) ++rows;
                if (!DIRBase::isNotFound(rc) || rows != kColumns) std::abort();
            }
        },
        [&] {
            for (const auto& dr : f.tables)
                if (raw.list(*dr) != kColumns) std::abort();
        });
}

BENCHMARK(BM_ListColumns)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Attribute::sync_listFirstDR/sync_listNext against a raw prepared select, columns of 1,000 tables",
          {"BM_ListColumns/iterations:6/real_time", "class_per_s"},
          {"BM_ListColumns/iterations:6/real_time", "raw_per_s"}}});
}
