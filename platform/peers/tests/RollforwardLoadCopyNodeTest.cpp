// A COPY YES load and its copy, as processes (`ctest -R
// RollforwardLoadCopyNode`): a started kvtinstd with the real datautil and
// a recoverable page-store database with a full backup; a LOAD ... COPY
// YES through the node's channel commits the input's good rows after the
// rows before the load and writes its copy image into the copy folder.
// Then the table's pages wiped, the backup restored (the database waits for
// its roll-forward) and ROLLFORWARD TO END OF LOGS AND STOP through the
// node: the load comes back from its copy, found where the load put it, or
// through the copy location file after it moved, or read back from the
// vendor library the load wrote it to; a copy missing from its medium
// answers 3799 and the next roll-forward, once it is back, completes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        // The test vendor library's objects, for a copy written to it: the
        // load and its restore hand the library no options of their own.
        setenv("KVT_TESTVENDOR_OPTIONS", ("dir=" + vendorStore()).c_str(), 1);
        m_install.linkLibrary(TEST_VENDOR_LIBRARY, "libkvttestvendor.so");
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
    void TearDown() override {
        unsetenv("KVT_TESTVENDOR_OPTIONS");
        kvtutiltest::UtilityInstanceTest::TearDown();
    }
    std::string vendorStore() { return m_scratch.folder("vendor") + "/store"; }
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
    // The load through the application interface on a CLI connection: the
    // server file into APP.T, COPY YES to `copyTarget` (a list of 'L' folders).
    sqlca loadThroughTheInterface(const std::string& file, sqlu_media_list* copyTarget) {
        kvtutiltest::CliConnection connection("SAMPLE");
        EXPECT_TRUE(connection.connected());
        sqlu_location_entry entry{};
        std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", file.c_str());
        sqlu_media_list source{};
        source.media_type = SQLU_SERVER_LOCATION;
        source.sessions = 1;
        source.target.location = &entry;
        const std::string text = "INSERT INTO APP.T";
        std::vector<char> action(sizeof(uint16_t) + text.size() + 1);
        auto* a = reinterpret_cast<sqlchar*>(action.data());
        a->length = uint16_t(text.size());
        std::memcpy(a->data, text.data(), text.size());
        sqluload_out out{};
        out.sizeOfStruct = sizeof out;
        sqlca ca{};
        EXPECT_EQ(sqluload_api(&source, nullptr, nullptr, a, "DEL", nullptr, nullptr, nullptr, 0, nullptr, &out,
                               nullptr, copyTarget, nullptr, nullptr, &ca),
                  0);
        return ca;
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
    // The table space's objects: the object files whole, the object table
    // past its checksum and write sequence (a restore writes it anew).
    Files objects() {
        constexpr size_t kObjectTableContent = 24;
        Files all;
        for (const auto& e : fs::directory_iterator(folder() + "/sms1")) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || (!name.starts_with("O") && name != "objects.tbl")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            all[name] = name == "objects.tbl" ? bytes.substr(std::min(bytes.size(), kObjectTableContent)) : bytes;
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
    // The copy images the load wrote into a folder.
    std::vector<fs::path> copyImages(const std::string& copies) {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(copies))
            if (e.is_regular_file()) found.push_back(e.path());
        return found;
    }
    // The loaded table and its files, then the table space wiped and the
    // backup restored: the load is gone until the rollforward.
    void loadedThenRestored(const std::string& copyFolder, sqlu_media_list* copyTarget = nullptr) {
        const sqlca loaded = copyTarget ? loadThroughTheInterface(input(2000), copyTarget) : load(input(2000), copyFolder);
        ASSERT_GE(loaded.sqlcode, 0) << loaded.sqlcode << " " << firstToken(loaded);
        stopNode();
        loadedRows_ = rows();
        loadedFiles_ = objects();
        // The table space's object files lose their pages; the restore brings back those of the backup.
        for (const auto& e : fs::directory_iterator(folder() + "/sms1"))
            if (e.is_regular_file() && e.path().filename().string().starts_with("O")) fs::resize_file(e.path(), 0);
        startNode();
        const sqlca restored = restore();
        ASSERT_EQ(restored.sqlcode, 0) << restored.sqlcode << " " << firstToken(restored);
    }
    // After the roll-forward: the loaded table as the load left it.
    void expectTheLoadBack() {
        stopNode();
        EXPECT_EQ(rows(), oracle());
        EXPECT_EQ(rows(), loadedRows_);
        EXPECT_TRUE(objects() == loadedFiles_) << "the table's objects as after the load";
        const ProgramRun check = run("kvteng", {"check", folder()});
        EXPECT_EQ(check.status, 0) << check.output << check.errors;
        startNode();
        EXPECT_EQ(sms1State(), "normal");
    }
    // The state of table space SMS1 as kvteng shows it ("normal", or its state word).
    std::string sms1State() {
        stopNode();
        const ProgramRun out = run("kvteng", {"pools", folder()});
        startNode();
        EXPECT_EQ(out.status, 0) << out.errors;
        std::istringstream in(out.output);
        for (std::string line; std::getline(in, line);)
            if (line.find(" SMS1 ") != std::string::npos) {
                std::istringstream fields(line);
                std::string id, name, kind, page, extent, state;
                fields >> id >> name >> kind >> page >> extent >> state;
                return state;
            }
        return "none";
    }
    // The table space waits for the roll-forward: SQLB_POOL_ROLLFORWARD_PENDING.
    void expectPending() { EXPECT_EQ(sms1State(), "0x00000080"); }
    // The time stamp of a copy image: its folder "yyyymmdd", its name "hhmmss.nnn".
    static std::string stampOf(const fs::path& image) {
        return image.parent_path().filename().string() + image.filename().string().substr(0, 6);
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

// The restore of a recoverable database's image leaves it waiting for
// its roll-forward: the image records the database's log retention, the
// restored log begins at the image's position and the pools wait.
TEST_F(RollforwardLoadCopyNode, ARestoreOfARecoverableDatabaseWaitsForItsRollForward) {
    loadedThenRestored(m_scratch.folder("copies"));
    stopNode();
    const ProgramRun head = run("kvteng", {"loghead", folder()});
    ASSERT_EQ(head.status, 0) << head.errors;
    EXPECT_NE(head.output.find("database state 8"), std::string::npos) << head.output;
    EXPECT_EQ(head.output.find("base position 0\n"), std::string::npos)
        << "the restored log begins where the image was taken: " << head.output;
    // The image said the database keeps its logs: the restore's history entry asks for the roll-forward.
    std::ifstream in(folder() + "/kvtrhist.asc", std::ios::binary);
    const std::string history{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(history.find("WITH RF"), std::string::npos) << history;
    startNode();
    expectPending();
}

TEST_F(RollforwardLoadCopyNode, TheRollForwardReappliesTheLoadFromItsCopy) {
    loadedThenRestored(m_scratch.folder("copies"));
    const sqlca rolled = rollforward();
    EXPECT_EQ(rolled.sqlcode, 0) << firstToken(rolled) << " " << std::string(rolled.sqlerrp, 8);
    expectTheLoadBack();
    // Nothing waits any more: the database takes the table's rows.
    stopNode();
    const ProgramRun head = run("kvteng", {"loghead", folder()});
    EXPECT_NE(head.output.find("database state 0"), std::string::npos) << head.output;
    startNode();
}

TEST_F(RollforwardLoadCopyNode, ACopyMovedIsFoundThroughTheLocationFile) {
    const std::string copies = m_scratch.folder("copies");
    loadedThenRestored(copies);
    const std::vector<fs::path> images = copyImages(copies);
    ASSERT_EQ(images.size(), 1u);
    const std::string stamp = stampOf(images[0]);
    ASSERT_EQ(stamp.size(), 14u) << images[0];
    // The copy's folder moves: the log record names a folder that is gone.
    const std::string moved = m_scratch.file("moved");
    fs::rename(copies, moved);
    const std::string rec = m_scratch.write("loadrec.txt", "* the copy moved\nTIM " + stamp +
                                                              "\nSCH APP\nTAB T\nDAT SAMPLE\nKVT KVTT\nBUF NULL\n"
                                                              "SES NULL\nTYP L\nLOC 1\nENT " + moved + "\n");
    stopNode();
    setenv("KVTLOADREC", rec.c_str(), 1);
    startNode();
    const sqlca rolled = rollforward();
    unsetenv("KVTLOADREC");
    EXPECT_EQ(rolled.sqlcode, 0) << firstToken(rolled) << " " << std::string(rolled.sqlerrp, 8);
    expectTheLoadBack();
}

TEST_F(RollforwardLoadCopyNode, AMissingCopyAnswers3799AndTheNextRollForwardCompletes) {
    const std::string copies = m_scratch.folder("copies");
    loadedThenRestored(copies);
    const std::vector<fs::path> images = copyImages(copies);
    ASSERT_EQ(images.size(), 1u);
    const std::string aside = m_scratch.folder("aside") + "/" + images[0].filename().string();
    fs::rename(images[0], aside);
    const sqlca waiting = rollforward();
    EXPECT_EQ(waiting.sqlcode, 3799) << firstToken(waiting) << " " << std::string(waiting.sqlerrp, 8);
    expectPending();
    // The file corrected: the next request replays to the copy again and restores it.
    fs::rename(aside, images[0]);
    const sqlca rolled = rollforward();
    EXPECT_EQ(rolled.sqlcode, 0) << firstToken(rolled) << " " << std::string(rolled.sqlerrp, 8);
    expectTheLoadBack();
}

// The application interface's load passes its copy target (local folders,
// each an absolute path) to the node: the copy it writes brings the load
// back in the roll-forward. A copy target it cannot send is refused by
// name before anything travels.
TEST_F(RollforwardLoadCopyNode, TheInterfacesLoadPassesItsCopyTargetToTheNode) {
    const std::string file = input(10);
    good_.clear();
    {
        kvtutiltest::CliConnection connection("SAMPLE");
        ASSERT_TRUE(connection.connected());
        struct Case {
            char type;
            const char* path;
            int32_t code;
            const char* token;
        } const cases[] = {
            {SQLU_LOCAL_MEDIA, "relative/copies", SQLE_RC_PARAMETER_NOT_VALID, "media_entry"},
            {'A', "/copies", SQLU_RC_NOT_SUPPORTED, "copyTarget"},  // a vendor library's
        };
        for (const Case& c : cases) {
            sqlu_media_entry entry{};
            std::snprintf(entry.media_entry, sizeof entry.media_entry, "%s", c.path);
            sqlu_media_list copy{};
            copy.media_type = c.type;
            copy.sessions = 1;
            copy.target.media = &entry;
            const sqlca ca = loadThroughTheInterface(file, &copy);
            EXPECT_EQ(ca.sqlcode, c.code) << c.path;
            EXPECT_EQ(firstToken(ca), c.token) << c.path;
        }
    }
    const std::string copies = m_scratch.folder("copies");
    sqlu_media_entry entry{};
    std::snprintf(entry.media_entry, sizeof entry.media_entry, "%s", copies.c_str());
    sqlu_media_list copy{};
    copy.media_type = SQLU_LOCAL_MEDIA;
    copy.sessions = 1;
    copy.target.media = &entry;
    loadedThenRestored(copies, &copy);
    EXPECT_EQ(copyImages(copies).size(), 1u) << "one copy image for the one copy folder";
    const sqlca rolled = rollforward();
    EXPECT_EQ(rolled.sqlcode, 0) << firstToken(rolled) << " " << std::string(rolled.sqlerrp, 8);
    expectTheLoadBack();
}

// COPY YES to a vendor library: the load writes its copy as the library's
// object, the commit records the library's session, and the roll-forward
// after the restore reads the copy back through the library: the table's
// objects are again those of the database before the wipe.
TEST_F(RollforwardLoadCopyNode, TheRollForwardReappliesTheLoadFromItsVendorLibraryCopy) {
    std::vector<unsigned char> entry(520, 0);
    std::snprintf(reinterpret_cast<char*>(entry.data()) + 4, 256, "kvttestvendor.dll");
    sqlu_media_list copy{};
    copy.media_type = SQLU_VENDOR_MEDIA;
    copy.sessions = 1;
    copy.target.other = entry.data();
    loadedThenRestored("", &copy);
    std::vector<fs::path> objects;
    for (const fs::path& f : copyImages(vendorStore()))
        if (f.filename() != "calls.log") objects.push_back(f);
    ASSERT_EQ(objects.size(), 1u) << "one object for the copy's one session";
    EXPECT_NE(objects[0].filename().string().find("SAMPLE."), std::string::npos) << objects[0];
    const sqlca rolled = rollforward();
    EXPECT_EQ(rolled.sqlcode, 0) << firstToken(rolled) << " " << std::string(rolled.sqlerrp, 8);
    expectTheLoadBack();
    std::ifstream in(vendorStore() + "/calls.log");
    const std::string calls{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(calls.find("sqluvget obj=" + objects[0].filename().string()), std::string::npos)
        << "the roll-forward read the library's object: " << calls;
}

}  // namespace
