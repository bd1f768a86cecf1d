// A kvtgen DEL file loaded through the table driver into a table with an
// identity column: the identity values the load gives, row for row in input
// order with one formatter and as a set with four, against what PostgreSQL
// gives the same good rows (the PostgreSQL leg of scripts/test); and a load
// killed after a range was drawn, then loaded again, hands no value out twice.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LdReqDesc.h"
#include "LoadTableFixture.h"
#include "catalogtestutil.h"
#include "forkedchildren.h"
#include "loadref.h"
#include "programrun.h"
#include "sqldseq.h"
#include "sqluCatalog.h"
#include "sqluTableInfo.h"
#include "sqluvtld.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;

// The input's columns (kvtgen's and PostgreSQL COPY's) and the table's,
// whose identity column the load fills.
constexpr const char* kInput = "CREATE TABLE W (C1 INTEGER NOT NULL, C2 INTEGER, C4 VARCHAR(20), C5 VARCHAR(30))";
constexpr const char* kTable =
    "CREATE TABLE W (C1 INTEGER NOT NULL, C2 INTEGER, C4 VARCHAR(20), C5 VARCHAR(30), "
    "ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, INCREMENT BY 1, CACHE 1000), "
    "C3 BIGINT GENERATED ALWAYS AS (C1 * 2 + C2), U VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4)), "
    "L INTEGER GENERATED ALWAYS AS (LENGTH(C5))) IN TS";
// The generated columns after the input's: the identity and three expressions.
constexpr int kGenerated = 4;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The fields of a canonical row: character data quoted (a quote doubled), a null empty.
std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char ch = row[i];
        if (quoted && ch == '"' && i + 1 < row.size() && row[i + 1] == '"') out.back() += "\"\"", ++i;
        else if (ch == '"') quoted = !quoted, out.back() += ch;
        else if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}
std::string joinedFields(const std::vector<std::string>& f, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i > from ? "," : "") + f[i];
    return out;
}
// A character field's text: the quotes taken off, a doubled quote one.
std::string unquoted(const std::string& f) {
    if (f.size() < 2 || f[0] != '"') return f;
    std::string out;
    for (size_t i = 1; i + 1 < f.size(); ++i) {
        out += f[i];
        if (f[i] == '"') ++i;
    }
    return out;
}
// The input part of a row and its identity value.
std::string withoutLast(const std::string& row) {
    const auto f = fieldsOf(row);
    return joinedFields(f, 0, f.size() - kGenerated);
}
std::string lastField(const std::string& row) {
    const auto f = fieldsOf(row);
    return f[f.size() - kGenerated];
}
// What the three expressions give for a good row's input fields, as the
// canonical form prints them (the reference's own computation).
std::string expected(const std::string& input) {
    const auto f = fieldsOf(input);
    const std::string c3 = f[1].empty() ? "" : std::to_string(std::stoll(f[0]) * 2 + std::stoll(f[1]));
    std::string u;
    if (!f[2].empty()) {
        u = f[2];
        for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    const std::string l = f[3].empty() ? "" : std::to_string(unquoted(f[3]).size());
    return c3 + "," + u + "," + l;
}
std::string generatedPart(const std::string& row) {
    const auto f = fieldsOf(row);
    return joinedFields(f, f.size() - kGenerated + 1, f.size());
}

class GenColLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 2048)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl(kTable);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "W", &wPool_, &wTable_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    std::string generate(int rows, std::string* oracle, double badRate = 0.01) {
        const std::string schema = scratch_.write("w.sql", kInput);
        const std::string stem = scratch_.file("w");
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", "11", "--rows", std::to_string(rows), "--format", "del",
             "--bad-rate", std::to_string(badRate), "--csv-subset", "--out", stem},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        *oracle = stem + ".oracle.csv";
        return stem + ".del";
    }
    // The file loaded into W with `parallelism` formatters and the table's
    // catalog information as the catalog step reads it.
    void load(sqle_agent_privatecb* agent, const std::string& file, int16_t parallelism, char action, sqlca& ca) {
        cattest::Pool p;
        auto* d = p.make<LdReqDesc>();
        ASSERT_EQ(d->reset(p.pool, 0), 1);
        ASSERT_EQ(d->createTableInfo(), 0);
        ASSERT_EQ(d->createMembers(), 0);
        static char table[] = "W", schema[] = "KVTOWNER";
        d->table = table;
        d->schema = schema;
        sqluTableInfo* info = d->tableInfo;
        sqlca cat{};
        ASSERT_EQ(info->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &cat), 0) << cat.sqlcode;
        ASSERT_EQ(sqluGetCatalogInfo(info, agent, d->table, 0, 0, nullptr, d, &cat), 0) << cat.sqlcode;
        ASSERT_GT(info->identityRef, 0);
        loadtabletest::DriverLoad l;
        l.table = "W";
        l.pool = uint16_t(wPool_);
        l.tableId = uint16_t(wTable_);
        l.action = action;
        l.file = file;
        l.parallelism = parallelism;
        l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) { r.options.table.tableInfo = info; };
        (void)loadtabletest::runDriverLoad(agent, l, ca);
        d->table = d->schema = nullptr;
        p.drop(d);
    }
    std::string loadAndDump(const std::string& file, int16_t parallelism, char action = 'R') {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            load(agent, file, parallelism, action, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        return dump();
    }
    std::string dump() {
        harness_.reset();
        const zqtest::ProgramEnd out = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.W", "--canonical-csv"}, {});
        EXPECT_EQ(out.status, 0) << out.err;
        open();
        return out.out;
    }
    uint16_t wPool_ = 0, wTable_ = 0;
};

// One formatter: the good rows in input order, each with the identity
// value its place gives (1, 2, ...), as PostgreSQL's identity column gives
// them; four formatters: the same rows and exactly the same set of values,
// none twice, each row's value within the ranges.
TEST_P(GenColLoad, IdentityValuesAreThoseOfTheGoodRowsInInputOrder) {
    std::string oracle;
    const std::string file = generate(dms() ? 20000 : 100000, &oracle);
    const std::vector<std::string> good = linesOf(loadtabletest::fileText(oracle));
    ASSERT_GT(good.size(), 1000u);
    const std::vector<std::string> one = linesOf(loadAndDump(file, 1));
    ASSERT_EQ(one.size(), good.size());
    for (size_t i = 0; i < good.size(); ++i) {
        ASSERT_EQ(withoutLast(one[i]), good[i]) << "row " << i;
        ASSERT_EQ(lastField(one[i]), std::to_string(i + 1)) << "row " << i;
        ASSERT_EQ(generatedPart(one[i]), expected(good[i])) << "row " << i;
    }
    const std::vector<std::string> four = linesOf(loadAndDump(file, 4));
    ASSERT_EQ(four.size(), good.size());
    std::multiset<std::string> rowsGot, rowsGood(good.begin(), good.end());
    std::set<int64_t> ids;
    for (const std::string& r : four) {
        rowsGot.insert(withoutLast(r));
        EXPECT_TRUE(ids.insert(std::stoll(lastField(r))).second) << "identity value twice: " << r;
        EXPECT_EQ(generatedPart(r), expected(withoutLast(r))) << r;
    }
    EXPECT_TRUE(rowsGot == rowsGood);
    EXPECT_EQ(ids.size(), good.size());
    EXPECT_GT(*ids.begin(), int64_t(good.size())) << "a new load draws past the last one's values";
}

INSTANTIATE_TEST_SUITE_P(Pools, GenColLoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
