// A COPY YES load and its copy, as processes (`ctest -R
// RollforwardLoadCopyNode`): a started kvtinstd with the real datautil and
// a recoverable page-store database with a full backup; a LOAD ... COPY
// YES through the node's channel commits the input's good rows after the
// rows before the load and writes its copy image into the copy folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LoadNodeClient.h"
#include "UtilRoutingTesting.h"
#include "cfgfile.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;
using kvtpeerstest::ProgramRun;
using kvtutiltest::datautilHas;
using kvtutiltest::firstToken;

using Files = std::map<std::string, std::string>;

class RollforwardLoadCopyNode : public kvtutiltest::UtilityInstanceTest {
protected:
    void SetUp() override {
        kvtutiltest::UtilityInstanceTest::SetUp();
        if (HasFatalFailure()) return;
        if (!datautilHas("kvtRollforwardTripletRouteIn")) GTEST_SKIP() << "this datautil has no roll-forward route-in";
        const ProgramRun made = sql("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                    "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n"
                                    "INSERT INTO APP.T VALUES (1, 'before 1');\n"
                                    "INSERT INTO APP.T VALUES (2, 'before 2');\n");
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
        stopNode();
        char retain[] = "1";
        sqlfupd item{kvt::inst::SQLF_DBTN_LOGRETAIN, retain};
        sqlca ca{};
        ASSERT_EQ(sqlfudb("SAMPLE", 1, &item, &ca), 0);
        ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
        startNode();
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
        char timestamp[SQLU_TIME_STAMP_SIZE] = "";
        uint32_t size = 0;
        ASSERT_EQ(backup(applicationId, timestamp, &size), 0) << firstToken(m_last);
        stamp_ = timestamp;
        ASSERT_EQ(stamp_.size(), 14u);
    }
    // The input: every 97th line bad; `good` the rows as the dump prints them.
    std::string input(int rows) {
        std::string text;
        for (int i = 0; i < rows; ++i) {
            const std::string c1 = i % 97 == 50 ? "x" + std::to_string(i) : std::to_string(1000 + i);
            const std::string c2 = "l" + std::to_string(i);
            text += c1 + ",\"" + c2 + "\"\n";
            if (i % 97 != 50) good_.push_back(c1 + ",\"" + c2 + "\"");
        }
        return m_scratch.write("input.del", text);
    }
    sqlca load(const std::string& file, const std::string& copyFolder) {
        const zqtest::LoadAnswer a =
            zqtest::LoadNodeClient("KVTT", "sample").run(zqtest::loadFrame("APP", "T", 'I', file, 0, copyFolder), 300000);
        EXPECT_TRUE(a.answered) << "the node answered the load";
        return a.ca;
    }
    std::vector<std::string> rows() {
        const ProgramRun out = run("kvteng", {"dump", folder(), "APP.T", "--canonical-csv"});
        EXPECT_EQ(out.status, 0) << out.errors;
        std::vector<std::string> lines;
        std::istringstream in(out.output);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    Files objects() {
        Files all;
        for (const auto& e : fs::recursive_directory_iterator(folder() + "/sms1"))
            if (e.is_regular_file() && e.path().extension() != ".lck") {
                std::ifstream in(e.path(), std::ios::binary);
                all[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
            }
        return all;
    }
    sqlca restore() {
        sqlu_media_entry source{};
        std::snprintf(source.media_entry, sizeof source.media_entry, "%s", images().c_str());
        sqlu_media_list media{};
        media.media_type = SQLU_LOCAL_MEDIA;
        media.sessions = 1;
        media.target.media = &source;
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "x";
        sqlca ca{};
        EXPECT_EQ(sqlurestore("SAMPLE", nullptr, 0, 0, 0, SQLUD_FULL, SQLUB_OFFLINE, SQLU_CALLER_NOINTERRUPT,
                              applicationId, stamp_.c_str(), nullptr, 2, nullptr, nullptr, &media, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr, &ca),
                  0);
        return ca;
    }
    sqlca rollforward(int32_t callerAction = SQLUM_ROLLFWD_STOP) {
        char stop[27] = SQLU_RFWD_END_OF_LOGS;
        char applicationId[33] = "";
        int32_t replies = -1;
        std::vector<sqlurf_info> info(SQLU_MAX_NODE_INFO);
        sqlurf_input in{};
        in.version = SQLU_RFWD_VERSION;
        in.dbAlias = "SAMPLE";
        in.callerAction = uint16_t(callerAction);
        in.stopTime = stop;
        in.allNodeFlag = 1;
        in.numNodeInfo = SQLU_MAX_NODE_INFO;
        sqlurf_output out{applicationId, &replies, info.data()};
        sqlca ca{};
        EXPECT_EQ(sqluroll_api(&in, &out, &ca), 0);
        return ca;
    }
    // The loaded table and its files, then the table space wiped and the
    // backup restored: the load is gone until the rollforward.
    void loadedThenRestored(const std::string& copyFolder) {
        const sqlca loaded = load(input(2000), copyFolder);
        ASSERT_GE(loaded.sqlcode, 0) << loaded.sqlcode << " " << firstToken(loaded);
        stopNode();
        loadedRows_ = rows();
        loadedFiles_ = objects();
        // The table space's object files go; the restore brings back those of the backup.
        for (const auto& e : fs::directory_iterator(folder() + "/sms1"))
            if (e.is_regular_file() && e.path().extension() != ".lck") fs::remove(e.path());
        startNode();
        const sqlca restored = restore();
        ASSERT_EQ(restored.sqlcode, 0) << restored.sqlcode << " " << firstToken(restored);
    }
    std::vector<std::string> oracle() const {
        std::vector<std::string> all = {"1,\"before 1\"", "2,\"before 2\""};
        all.insert(all.end(), good_.begin(), good_.end());
        return all;
    }

    std::string stamp_;
    std::vector<std::string> good_;
    std::vector<std::string> loadedRows_;
    Files loadedFiles_;
};

TEST_F(RollforwardLoadCopyNode, ACopyYesLoadThroughTheNodeCommitsItsRowsAndWritesItsCopy) {
    const std::string copies = m_scratch.folder("copies");
    const sqlca loaded = load(input(2000), copies);
    ASSERT_GE(loaded.sqlcode, 0) << loaded.sqlcode << " " << firstToken(loaded);
    stopNode();
    EXPECT_EQ(rows(), oracle());
    size_t images = 0;
    for (const auto& e : fs::recursive_directory_iterator(copies)) images += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(images, 1u) << "one copy image for the one copy folder";
    const ProgramRun check = run("kvteng", {"check", folder()});
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
}

}  // namespace
