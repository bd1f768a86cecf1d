// Long-field and LOB values loaded from kvtgen's DEL files (the LOB values
// in LOB files beside the input, LOBSINFILE) through the table driver on a
// real agent: the table, dumped by kvteng in another process, holds
// exactly the generator's good rows, values in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "programrun.h"
#include "sqlullong.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;
namespace fs = std::filesystem;

constexpr const char* kSchema = "CREATE TABLE L (ID INTEGER NOT NULL, B BLOB(1M), C CLOB(1M), V LONG VARCHAR)";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fields of a canonical CSV line (quoted fields kept as they stand).
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

// The dump writes a BLOB in hexadecimal (X'...'), the generator's oracle as
// the text of its family's varying type: the dump's lines in the oracle's form.
std::string asOracleLine(const std::string& line) {
    std::string out;
    for (const std::string& f : fieldsOf(line)) {
        std::string field = f;
        if (f.size() >= 3 && f[0] == 'X' && f[1] == '\'' && f.back() == '\'') {
            field = "\"";
            for (size_t i = 2; i + 2 < f.size(); i += 2) {
                const char c = char(std::stoi(f.substr(i, 2), nullptr, 16));
                field += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            field += '"';
        }
        out += field + ',';
    }
    out.pop_back();
    return out;
}

// The first line where two dumps part, for the failure's message.
std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "(none)", b = i < want.size() ? want[i] : "(none)";
        if (a == b) continue;
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        const size_t from = at > 40 ? at - 40 : 0;
        return "line " + std::to_string(i) + " (lengths " + std::to_string(a.size()) + ", " + std::to_string(b.size()) +
               "), from byte " + std::to_string(from) + ": got " + a.substr(from, 120) + "\n want " + b.substr(from, 120);
    }
    return "";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Space {
    int pageKb;
    int dmsPages;
    int extent;
};
constexpr Space kSpaces[] = {{4, 16384, 4}, {32, 2048, 2}};

class LongValueLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        hooks_.sqlul_load_write_lf = reinterpret_cast<void*>(sqlul_load_write_lf);
        hooks_.sqlul_load_write_lob = reinterpret_cast<void*>(sqlul_load_write_lob);
        hooks_.sqlullfb = reinterpret_cast<void*>(sqlullfb);
        hooks_.sqlulNextAllocPg = reinterpret_cast<void*>(sqlulNextAllocPg);
        hooks_.sqlul_load_read_apg = reinterpret_cast<void*>(sqlul_load_read_apg);
        hooks_.sqlul_load_pop_apg = reinterpret_cast<void*>(sqlul_load_pop_apg);
        open();
        makeTable(false, 0);
        // A table of the schema in a table space of 4 KB and one of 32 KB
        // pages, both SMS or both DMS.
        ddl("CREATE BUFFERPOOL BP32 SIZE 400 PAGESIZE 32 K");
        for (const Space& t : kSpaces) {
            const std::string size = t.pageKb == 32 ? " PAGESIZE 32 K" : "";
            const std::string pool = t.pageKb == 32 ? " BUFFERPOOL BP32" : "";
            const std::string name = "S" + std::to_string(t.pageKb);
            ddl("CREATE TABLESPACE " + name + size +
                (dms() ? " MANAGED BY DATABASE USING (FILE '" + name + ".dat' " + std::to_string(t.dmsPages) + ")"
                       : " MANAGED BY SYSTEM USING ('" + name + "')") +
                " EXTENTSIZE " + std::to_string(t.extent) + pool);
            ddl(std::string(kSchema).replace(13, 1, "L" + std::to_string(t.pageKb)) + " IN " + name);
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", ("L" + std::to_string(kSpaces[i].pageKb)).c_str(),
                                             &tables_[i].pool, &tables_[i].table), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // kvtgen's DEL file of `rows` rows, its LOB files in their own folder;
    // the oracle's path.
    std::string generate(int rows, uint64_t seed, std::string* oracle, const std::string& lengths = "") {
        const std::string schema = scratch_.write("l.sql", kSchema);
        lobDir_ = scratch_.folder("lobs" + std::to_string(seed));
        const std::string stem = lobDir_ + "/l";
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(
            lengths.empty()
                ? std::vector<std::string>{KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows",
                                           std::to_string(rows), "--format", "del", "--lobsinfile", "--out", stem}
                : std::vector<std::string>{KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows",
                                           std::to_string(rows), "--format", "del", "--lobsinfile", "--long-lengths",
                                           lengths, "--out", stem},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        *oracle = stem + ".oracle.csv";
        return stem + ".del";
    }
    void load(int which, const std::string& file, char action, int16_t parallelism) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            loadtabletest::DriverLoad l;
            l.table = "L" + std::to_string(kSpaces[which].pageKb);
            l.pool = tables_[which].pool;
            l.tableId = tables_[which].table;
            l.action = action;
            l.file = file;
            l.parallelism = parallelism;
            const char* paths[] = {lobDir_.c_str()};
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                r.options.modifierText = "LOBSINFILE";
                r.options.lobPaths = paths;
                r.options.lobPathCount = 1;
            };
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        });
    }
    std::vector<std::string> dump(int which) {
        harness_.reset();
        const zqtest::ProgramEnd d = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.L" + std::to_string(kSpaces[which].pageKb),
             "--canonical-csv"},
            {});
        EXPECT_EQ(d.status, 0) << d.err;
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        open();
        std::vector<std::string> lines = linesOf(d.out);
        for (std::string& l : lines) l = asOracleLine(l);
        return lines;
    }
    std::string lobDir_;
    struct {
        uint16_t pool = 0, table = 0;
    } tables_[2];
};

class LobLoad : public LongValueLoad {};

TEST_P(LobLoad, ADelFileWithLobFilesDumpsAsTheGeneratorsRowsForInsertAndReplace) {
    std::string oracle;
    const std::string file = generate(400, 11, &oracle);
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    ASSERT_GT(rows.size(), 300u);
    struct Case {
        const char* what;
        char action;
        int16_t parallelism;
        int copies;  // of the generator's rows the table then holds
    } cases[] = {{"INSERT, one formatter", 'I', 1, 1}, {"INSERT, four formatters", 'I', 4, 2},
                 {"REPLACE, four formatters", 'R', 4, 1}, {"REPLACE, one formatter", 'R', 1, 1}};
    for (int which = 0; which < 2; ++which) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(kSpaces[which].pageKb) + " KB pages");
            load(which, file, c.action, c.parallelism);
            std::vector<std::string> got = dump(which), want;
            for (int i = 0; i < c.copies; ++i) want.insert(want.end(), rows.begin(), rows.end());
            if (c.parallelism > 1) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: " << firstDifference(got, want);
        }
    }
}

class LongFieldLoad : public LongValueLoad {};

// Long-field values of 0, 1 and 32700 bytes, LOB values of 0, 100000 and
// 300000 bytes (a LOB buffer holds less than the larger ones: a value goes
// over several buffers, and on DMS over extents), one and four formatters.
TEST_P(LongFieldLoad, ValuesUpToTheirLongestDumpAsTheGeneratorsRows) {
    std::string oracle;
    const std::string file = generate(60, 23, &oracle, "0,1,32700,100000,300000");
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    ASSERT_EQ(rows.size(), 60u);
    for (int which = 0; which < 2; ++which) {
        for (const auto& [action, parallelism] : {std::pair<char, int16_t>{'R', 1}, {'I', 4}}) {
            SCOPED_TRACE(std::string(1, action) + " with " + std::to_string(parallelism) + " formatters, " +
                         std::to_string(kSpaces[which].pageKb) + " KB pages");
            load(which, file, action, parallelism);
            std::vector<std::string> got = dump(which), want = rows;
            if (action == 'I') want.insert(want.end(), rows.begin(), rows.end());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: " << firstDifference(got, want);
        }
    }
}

std::string poolKind(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dms" : "Sms"; }
INSTANTIATE_TEST_SUITE_P(SmsAndDms, LobLoad, ::testing::Values(false, true), poolKind);
INSTANTIATE_TEST_SUITE_P(SmsAndDms, LongFieldLoad, ::testing::Values(false, true), poolKind);

}  // namespace
