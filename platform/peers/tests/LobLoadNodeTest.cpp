// LOB values loaded through a started kvtinstd as a user loads them: a DEL
// file of kvtgen's with its values in LOB files (LOBSINFILE) beside it, the
// LOB path (LOBS FROM) a folder of the node, given to the load call of the
// utility library on a CLI connection; the table, dumped by kvteng from
// the stopped node's files, holds exactly the generator's good rows. LOB
// paths the call cannot send are refused before anything travels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UtilRoutingTesting.h"
#include "oracledump.h"
#include "programrun.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;
using kvtpeerstest::ProgramRun;
using kvtutiltest::CliConnection;
using kvtutiltest::datautilHas;
using kvtutiltest::firstToken;
using Paths = kvtutiltest::MediaList;

constexpr char kPipeMedia = 'P';
constexpr const char* kColumns = "(ID INTEGER NOT NULL, B BLOB(1M), C CLOB(1M), V LONG VARCHAR)";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text argument of the call (action, modifiers) in its sqlchar form.
std::vector<char> sqlText(const std::string& text) {
    std::vector<char> bytes(sizeof(uint16_t) + text.size() + 1);
    auto* t = reinterpret_cast<sqlchar*>(bytes.data());
    t->length = uint16_t(text.size());
    std::memcpy(t->data, text.data(), text.size());
    return bytes;
}

class LobLoadNode : public kvtutiltest::UtilityInstanceTest {
protected:
    void SetUp() override {
        kvtutiltest::UtilityInstanceTest::SetUp();
        if (HasFatalFailure()) return;
        const ProgramRun made = sql(std::string("CREATE TABLE UTIL.L ") + kColumns + ";\n");
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
    }
    // kvtgen's DEL file of `rows` rows, its LOB files in the folder `lobs_`;
    // the oracle's rows.
    std::string generate(int rows, uint64_t seed, std::vector<std::string>& oracle) {
        const std::string schema = m_scratch.write("l.sql", std::string("CREATE TABLE L ") + kColumns);
        lobs_ = m_scratch.folder("lobs");
        const std::string stem = lobs_ + "/l";
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(m_scratch, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows", std::to_string(rows),
             "--format", "del", "--lobsinfile", "--out", stem},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        oracle = zqtest::linesOf(fileText(stem + ".oracle.csv"));
        return stem + ".del";
    }
    // The load call on a connection of this thread: its sqlca.
    sqlca load(const Paths& source, const sqlu_media_list* lobPaths, const std::string& action,
               int16_t parallelism = 0, sqluload_out* out = nullptr) {
        CliConnection connection("SAMPLE");
        EXPECT_TRUE(connection.connected());
        std::vector<char> actionText = sqlText(action), modifiers = sqlText("LOBSINFILE");
        sqluload_in in{};
        in.sizeOfStruct = sizeof in;
        in.cpu_parallelism = uint16_t(parallelism);
        sqluload_out counts{};
        counts.sizeOfStruct = sizeof counts;
        sqlca ca{};
        EXPECT_EQ(sqluload_api(const_cast<sqlu_media_list*>(&source.list), const_cast<sqlu_media_list*>(lobPaths),
                               nullptr, reinterpret_cast<sqlchar*>(actionText.data()), "DEL",
                               reinterpret_cast<sqlchar*>(modifiers.data()), nullptr, nullptr, 0, &in,
                               out ? out : &counts, nullptr, nullptr, nullptr, nullptr, &ca),
                  0);
        return ca;
    }
    // The table's rows in the oracle's form, read from the stopped node's
    // files; the database passes kvteng's check.
    std::vector<std::string> dumped() {
        stopNode();
        const ProgramRun d = run("kvteng", {"dump", folder(), "UTIL.L", "--canonical-csv"});
        EXPECT_EQ(d.status, 0) << d.errors;
        const ProgramRun check = run("kvteng", {"check", folder()});
        EXPECT_EQ(check.status, 0) << check.output << check.errors;
        startNode();
        return zqtest::asOracleLines(d.output);
    }
    std::string lobs_;
};

// INSERT with one formatter, then REPLACE with four, of a server DEL file
// whose values lie in LOB files of a server folder: the table holds the
// generator's rows, values in full, each time.
TEST_F(LobLoadNode, AServerDelFileWithLobFilesDumpsAsTheGeneratorsRows) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    std::vector<std::string> rows;
    const std::string file = generate(200, 17, rows);
    ASSERT_GT(rows.size(), 150u);
    const Paths source(SQLU_SERVER_LOCATION, {file});
    struct Case {
        const char* action;
        int16_t parallelism;
        char pathType;
    } const cases[] = {{"INSERT INTO UTIL.L", 1, SQLU_LOCAL_MEDIA}, {"REPLACE INTO UTIL.L", 4, SQLU_SERVER_LOCATION}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const Paths lobPaths(c.pathType, {lobs_});
        sqluload_out out{};
        out.sizeOfStruct = sizeof out;
        const sqlca ca = load(source, &lobPaths.list, c.action, c.parallelism, &out);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << firstToken(ca);
        EXPECT_EQ(out.rowsRead, 200u);
        EXPECT_EQ(out.rowsLoaded, uint32_t(rows.size()));
        std::vector<std::string> got = dumped(), want = rows;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: "
                                 << zqtest::firstDifference(got, want);
    }
}

// A LOB file the data names that is not there (removed after kvtgen wrote
// it): the value of its row is null, the load warns and goes on with every
// other row as the generator made it.
TEST_F(LobLoadNode, AMissingLobFileMakesItsValueNullAndTheLoadGoesOn) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    std::vector<std::string> rows;
    const std::string file = generate(50, 29, rows);
    // The first good row whose BLOB lies in a file: its file goes, its value becomes null.
    size_t missing = rows.size();
    for (const std::string& line : zqtest::linesOf(fileText(file))) {
        const std::vector<std::string> f = zqtest::csvFieldsOf(line);
        if (f.size() < 2 || f[1].size() < 3) continue;
        for (size_t i = 0; i < rows.size() && missing == rows.size(); ++i)
            if (zqtest::csvFieldsOf(rows[i])[0] == f[0]) missing = i;
        if (missing == rows.size()) continue;
        ASSERT_TRUE(fs::remove(lobs_ + "/" + f[1].substr(1, f[1].size() - 2))) << f[1];
        break;
    }
    ASSERT_LT(missing, rows.size());
    std::vector<std::string> f = zqtest::csvFieldsOf(rows[missing]);
    f[1].clear();
    rows[missing] = f[0] + "," + f[1] + "," + f[2] + "," + f[3];
    const Paths source(SQLU_SERVER_LOCATION, {file}), lobPaths(SQLU_LOCAL_MEDIA, {lobs_});
    sqluload_out out{};
    out.sizeOfStruct = sizeof out;
    const sqlca ca = load(source, &lobPaths.list, "INSERT INTO UTIL.L", 1, &out);
    // 3107: the message file holds warnings (the missing file's 3511).
    EXPECT_EQ(ca.sqlcode, 3107) << firstToken(ca);
    EXPECT_EQ(out.rowsLoaded, uint32_t(rows.size()));
    std::vector<std::string> got = dumped();
    std::sort(got.begin(), got.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_TRUE(got == rows) << zqtest::firstDifference(got, rows);
}

// LOB paths the call refuses before anything travels (a relative folder,
// an empty one, one that fills its field, another media type, LOB paths
// with the caller's own files); the table keeps no row of them.
TEST_F(LobLoadNode, LobPathsItCannotSendAreRefusedAndChangeNothing) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    std::vector<std::string> rows;
    const std::string file = generate(10, 5, rows);
    const std::string full(sizeof(sqlu_media_entry::media_entry), 'a');
    struct Case {
        const char* what;
        char sourceType, pathType;
        std::string path;
        int32_t code;
    } const cases[] = {
        {"a relative folder", SQLU_SERVER_LOCATION, SQLU_LOCAL_MEDIA, "lobs", SQLE_RC_PARAMETER_NOT_VALID},
        {"an empty folder name", SQLU_SERVER_LOCATION, SQLU_SERVER_LOCATION, "", SQLE_RC_PARAMETER_NOT_VALID},
        {"a name that fills its field", SQLU_SERVER_LOCATION, SQLU_LOCAL_MEDIA, "/" + full,
         SQLE_RC_PARAMETER_NOT_VALID},
        {"a pipe list", SQLU_SERVER_LOCATION, kPipeMedia, lobs_, SQLE_RC_PARAMETER_NOT_VALID},
        {"the caller's own files", SQLU_LOCAL_MEDIA, SQLU_LOCAL_MEDIA, lobs_, SQLU_RC_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paths lobPaths(c.pathType, {c.path});
        if (c.pathType == SQLU_LOCAL_MEDIA && c.path.size() >= sizeof(sqlu_media_entry::media_entry))
            std::memcpy(lobPaths.paths[0].media_entry, c.path.data(), sizeof(sqlu_media_entry::media_entry));
        const sqlca ca = load(Paths(c.sourceType, {file}), &lobPaths.list, "INSERT INTO UTIL.L");
        EXPECT_EQ(ca.sqlcode, c.code) << firstToken(ca);
        EXPECT_EQ(firstToken(ca), "lobPaths");
    }
    EXPECT_TRUE(dumped().empty()) << "a refused load left rows";
}

}  // namespace
