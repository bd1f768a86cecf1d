// Loads through a node's channel, as processes (`ctest -R LoadEndToEndNode`):
// kvtinstd of a test instance with the real libdatautil.so, a page-store
// database made by kvteng, CONNECT and the UTILITY frame of a load request
// (the request block the administration API sends). The rows are read back
// by kvteng from the stopped node's files. Two clients load two tables at
// once; a node killed at a consistency point, or with SIGKILL while it
// reads the input, restarts, and LOAD TERMINATE gives the rows from before
// the load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LoadNodeClient.h"
#include "LoadNodeRig.h"
#include "kvtfault.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

// DEL lines: every 97th bad (a C1 that is no number); the good ones as the
// engine's canonical CSV prints them.
struct Input {
    std::string text;
    std::vector<std::string> good;
};
Input makeInput(int rows, int first = 1000) {
    Input in;
    for (int i = 0; i < rows; ++i) {
        const std::string c1 = i % 97 == 50 ? "x" + std::to_string(i) : std::to_string(first + i);
        const std::string c2 = "l" + std::to_string(i) + (i % 5 ? "" : ", comma");
        in.text += c1 + ",\"" + c2 + "\"\n";
        if (i % 97 != 50) in.good.push_back(c1 + ",\"" + c2 + "\"");
    }
    return in;
}
std::vector<std::string> earlierRows() {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(std::to_string(i) + ",\"row " + std::to_string(i) + "\"");
    return out;
}

class LoadEndToEndNode : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n"
                                "CREATE TABLE APP.U (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n",
                                &why))
            << why;
        std::string rows;
        for (int i = 0; i < 4; ++i) rows += std::to_string(i) + ",\"row " + std::to_string(i) + "\"\n";
        ASSERT_EQ(rig_.program("kvteng", {"load-rows", rig_.databaseFolder(), "APP.T",
                                          rig_.scratch().write("earlier.csv", rows)})
                      .status,
                  0);
    }
    void TearDown() override { rig_.stop(); }

    void start(const std::string& killpoint = "") {
        const zqtest::ProgramEnd started = rig_.startNode(killpoint);
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { rig_.stop(); }
    // One load request through a new connection: false when the node went
    // away before it answered; else its sqlcode and entry 97's.
    bool load(const std::string& table, char action, const std::string& file, int32_t* sqlcode,
              int32_t* final = nullptr, uint32_t saveCount = 0) {
        const zqtest::LoadAnswer a = rig_.client()
                                         .run(zqtest::loadFrame("APP", table, action, file, saveCount), 300000);
        if (!a.answered) return false;
        *sqlcode = a.ca.sqlcode;
        if (a.ca.sqlcode < 0)
            std::fprintf(stderr, "load %s '%c': %d [%.*s]\n", table.c_str(), action, int(a.ca.sqlcode),
                         int(std::max<int16_t>(0, a.ca.sqlerrml)), a.ca.sqlerrmc);
        if (final) *final = a.final.sqlcode;
        return true;
    }
    // The table's rows as kvteng prints them, the node stopped.
    std::vector<std::string> rowsOf(const std::string& table) {
        std::string failure;
        std::vector<std::string> rows = rig_.rowsOf("APP." + table, &failure);
        EXPECT_EQ(failure, "");
        return rows;
    }
    void expectSound() {
        const zqtest::ProgramEnd check = rig_.check();
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    // The sizes of the table space's object files, by name.
    std::vector<std::pair<std::string, uintmax_t>> objectFiles() const {
        std::vector<std::pair<std::string, uintmax_t>> out;
        for (const auto& f : fs::directory_iterator(fs::path(rig_.databaseFolder()) / "sms1"))
            if (f.is_regular_file() && f.path().filename().string().rfind("O", 0) == 0) out.emplace_back(f.path().filename().string(), f.file_size());
        std::sort(out.begin(), out.end());
        return out;
    }
    const zqtest::ScratchFolder& scratch() const { return rig_.scratch(); }

    zqtest::LoadNodeRig rig_{"ldnode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                        KVT_SYS_LIBRARY, DATAUTIL_LIBRARY},
                          zqtest::processInstanceName()};
    std::vector<std::string> rowsBefore_ = earlierRows();
};

// INSERT into a table with rows, then REPLACE, through the node's channel:
// the rows are the earlier ones followed by the good lines in input order,
// then the good lines alone; entry 97 has the final sqlca.
TEST_F(LoadEndToEndNode, InsertAndReplaceThroughTheChannelGiveTheGoodLinesInInputOrder) {
    const Input in = makeInput(3000);
    const std::string file = scratch().write("rows.del", in.text);
    struct Case {
        char action;
        bool earlier;
    } cases[] = {{'I', true}, {'R', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start();
        int32_t code = 0, final = 0;
        ASSERT_TRUE(load("T", c.action, file, &code, &final)) << "the node did not answer";
        EXPECT_GE(code, 0);
        EXPECT_EQ(final, code) << "entry 97 gets the final sqlca";
        stop();
        std::vector<std::string> expected = c.earlier ? earlierRows() : std::vector<std::string>{};
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        EXPECT_TRUE(rowsOf("T") == expected);
        expectSound();
    }
}

// Two clients at once, each loading its own table: both loads complete
// and each table has its own file's rows.
TEST_F(LoadEndToEndNode, TwoClientsLoadTwoTablesAtOnce) {
    const Input a = makeInput(20000), b = makeInput(20000, 500000);
    const std::string fa = scratch().write("a.del", a.text), fb = scratch().write("b.del", b.text);
    start();
    int32_t codeA = -1, codeB = -1;
    bool answeredA = false, answeredB = false;
    std::thread other([&] { answeredB = load("U", 'I', fb, &codeB); });
    answeredA = load("T", 'I', fa, &codeA);
    other.join();
    ASSERT_TRUE(answeredA && answeredB) << "A " << answeredA << ", B " << answeredB << "; the node's log:\n"
                                        << rig_.diagnostics();
    EXPECT_GE(codeA, 0);
    EXPECT_GE(codeB, 0);
    stop();
    std::vector<std::string> expected = earlierRows();
    expected.insert(expected.end(), a.good.begin(), a.good.end());
    EXPECT_TRUE(rowsOf("T") == expected);
    EXPECT_TRUE(rowsOf("U") == b.good);
    expectSound();
}

// A node that dies at a consistency point of the load (INSERT, REPLACE):
// started again, the table is load pending; TERMINATE through the channel
// gives the rows from before the load (none after a REPLACE), and a second
// TERMINATE answers -27902.
TEST_F(LoadEndToEndNode, ANodeKilledAtAConsistencyPointThenTerminateGivesTheRowsBeforeTheLoad) {
    const Input in = makeInput(3000);
    const std::string file = scratch().write("rows.del", in.text);
    struct Case {
        const char* point;
        char action;
    } cases[] = {{"loadcp.recorded:2", 'I'}, {"loadcp.synced:2", 'R'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        start(c.point);
        int32_t code = 0;
        EXPECT_FALSE(load("T", c.action, file, &code)) << "the node answered " << code;
        stop();
        start();
        EXPECT_TRUE(load("T", 'T', "", &code));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(load("T", 'T', "", &code));
        EXPECT_EQ(code, -27902) << "terminated already";
        stop();
        EXPECT_TRUE(rowsOf("T") == (c.action == 'I' ? earlierRows() : std::vector<std::string>{}));
        expectSound();
        // The table takes a load again.
        start();
        EXPECT_TRUE(load("T", 'I', file, &code));
        EXPECT_GE(code, 0);
        stop();
        std::vector<std::string> expected = c.action == 'I' ? earlierRows() : std::vector<std::string>{};
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        EXPECT_TRUE(rowsOf("T") == expected);
        expectSound();
    }
}

// A node that dies at a consistency point, started again: LOAD RESTART
// through the channel, naming the same input, gives the rows of the whole
// load once (with SAVECOUNT 5000 the third point is one in the middle).
TEST_F(LoadEndToEndNode, ANodeKilledAtAConsistencyPointThenRestartGivesTheRowsOfTheWholeLoad) {
    const Input in = makeInput(40000);
    const std::string file = scratch().write("rows.del", in.text);
    struct Case {
        const char* point;
        char action;
        uint32_t saveCount;
    } cases[] = {{"loadcp.synced:2", 'I', 0}, {"loadcp.recorded:2", 'R', 0}, {"loadcp.page0:1", 'I', 0},
                 {"loadcp.recorded:3", 'I', 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        start(c.point);
        int32_t code = 0;
        EXPECT_FALSE(load("T", c.action, file, &code, nullptr, c.saveCount)) << "the node answered " << code;
        stop();
        start();
        EXPECT_TRUE(load("T", ' ', file, &code));
        EXPECT_GE(code, 0);
        stop();
        std::vector<std::string> expected;
        if (c.action == 'I') {
            // Each INSERT case adds to what the earlier cases left.
            expected = rowsBefore_;
        }
        expected.insert(expected.end(), in.good.begin(), in.good.end());
        const std::vector<std::string> got = rowsOf("T");
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        rowsBefore_ = got;
        expectSound();
    }
}

// SIGKILL of the node while it reads the input (a pipe the test feeds): the
// first half is read, the node dies, starts again, and TERMINATE gives the
// rows from before the load.
TEST_F(LoadEndToEndNode, ANodeKilledWhileItReadsTheInputThenTerminateGivesTheRowsBeforeTheLoad) {
    const Input in = makeInput(200000);
    const std::string pipe = scratch().file("input.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto before = objectFiles();
    start();
    const int pid = rig_.nodePid();
    ASSERT_GT(pid, 0) << "no pid file of the node";
    int32_t code = 0;
    bool answered = true;
    std::thread client([&] { answered = load("T", 'I', pipe, &code); });
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the load's reader
    ASSERT_GE(fd, 0);
    (void)::signal(SIGPIPE, SIG_IGN);
    const size_t half = in.text.size() / 2;
    size_t put = 0;
    while (put < half) {
        const ssize_t n = ::write(fd, in.text.data() + put, half - put);
        if (n <= 0) break;
        put += size_t(n);
    }
    EXPECT_EQ(put, half) << "the load stopped reading";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ::close(fd);
    client.join();
    EXPECT_FALSE(answered) << "the killed node answered " << code;
    stop();
    start();
    EXPECT_TRUE(load("T", 'T', "", &code));
    EXPECT_EQ(code, 0);
    stop();
    EXPECT_TRUE(rowsOf("T") == earlierRows());
    // The pages the killed load had written past the table's end are cut
    // away: the objects are as long as before the load.
    EXPECT_EQ(objectFiles(), before);
    expectSound();
}

}  // namespace
