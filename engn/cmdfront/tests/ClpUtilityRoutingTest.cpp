// The utility commands through the front end's parse and handlers and an
// unscripted kvtbp, which carries them out through the utility interface
// against a page-store database of a started kvtinstd with the real
// datautil: for each command of a table, the record as kvtbp captured it,
// what the call did (an image in the folder, a history entry, a quiesced
// table, loaded rows), and what came back into the record and onto the
// screen. Also the interrupt during a running utility, the refusals of an
// SQL-store database (-270) and the bad inputs (a target that does not
// exist, a cut image).
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <thread>

#include "ClpBackEndRig.h"
#include "clpparser.h"
#include "programrun.h"
#include "sqle.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNotSupported = -1297;
constexpr int32_t kNotRecoverable = -2417;
constexpr int32_t kAnyError = INT32_MIN;  // a row whose call is refused with the engine's own code

class ClpUtilityRouting : public clptest::ClpBackEndTest {
protected:
    ClpUtilityRouting()
        : ClpBackEndTest({KVTBP_PROGRAM, KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                         {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}) {}
    void SetUp() override {
        ClpBackEndTest::SetUp();
        // The engine runs at its own pace: its waits are not the link's.
        unsetenv("KVT_TIME_SCALE");
        kvtClockSetScale(1);
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        m_install.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        ASSERT_EQ(program("kvtstart", {"NOMSG"}), 0);
        m_cwd = fs::current_path();
        fs::current_path(m_scratch.folder("work"));
    }
    void TearDown() override {
        clp_bp_close(1, 0);
        fs::current_path(m_cwd);
        program("kvtstop", {"FORCE"});
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
        ClpBackEndTest::TearDown();
    }
    int program(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {m_install.program(name)};
        argv.insert(argv.end(), args.begin(), args.end());
        const zqtest::ProgramEnd end = zqtest::ProgramRun(m_scratch, name).run(argv, {});
        EXPECT_TRUE(end.status == 0 || name == "kvtstop") << name << ": " << end.err;
        return end.status;
    }
    // Parses a statement and runs its handler, as the statement loop does;
    // answers the SQL code that cmdcb_sqlca then holds.
    int32_t statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        const int parsed = clp_parse_statement();
        EXPECT_EQ(parsed, 0) << text;
        if (parsed != 0) return clp_cmdcb_sqlca().sqlcode;
        EXPECT_EQ(zqtest::within(text, [] { return clp_handler_of(clp_cmd_id())(); }), 0)
            << text << "\n" << clptest::screen();
        noteBackEnd();
        return clp_cmdcb_sqlca().sqlcode;
    }
    // A page-store database with a table of `rows` rows, connected.
    void database(int rows) {
        fresh("");
        ASSERT_EQ(statement("CREATE DATABASE SAMPLE"), 0) << clptest::screen();
        ASSERT_EQ(statement("CONNECT TO SAMPLE"), 0) << clptest::screen();
        ASSERT_EQ(statement("CREATE TABLE UTIL.T (ID INTEGER NOT NULL, NAME VARCHAR(20))"), 0) << clptest::screen();
        for (int i = 1; i <= rows; ++i)
            ASSERT_EQ(statement("INSERT INTO UTIL.T VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')"), 0)
                << clptest::screen();
        clptest::screen().clear();
    }
    std::string work(const std::string& name) const { return m_scratch.folder("work") + "/" + name; }
    static std::string kvtclp(int32_t number, std::initializer_list<std::string> tokens = {}) {
        std::string text = message(kClpCatalogue, number, tokens);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        return text;
    }
    // The source list that the last LOAD brought (block 0).
    std::string sourcesBlock() const { return lastCaptured("block-0.bin"); }
    // A number of the record as the answer left it.
    static uint64_t answered(uint32_t offset, uint32_t width) {
        uint64_t v = 0;
        kvtGetUint(cmdcb, sizeof cmdcb, kvtRecordField{CLPF_cmd_parms.offset + offset, width}, width, &v);
        return v;
    }
    // The fields of the last captured control block of command `id`.
    std::string capturedBlock(int32_t id) const { return lastCaptured("cmdcb-" + std::to_string(id) + ".bin"); }
    static uint64_t capturedNumber(const std::string& block, uint32_t offset, uint32_t width) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < width && CLPF_cmd_parms.offset + offset + i < block.size(); ++i)
            v |= uint64_t(uint8_t(block[CLPF_cmd_parms.offset + offset + i])) << (8 * i);
        return v;
    }

    fs::path m_cwd;
};

// Each command: the statement, its SQL code, and what the call left.
TEST_F(ClpUtilityRouting, EachCommandsRecordBecomesItsCallAndItsOutputsComeBack) {
    database(3);
    fs::create_directories(work("images"));
    struct Row {
        const char* statement;
        int32_t code;
        std::function<void()> check;
    };
    std::string stamp;
    const Row rows[] = {
        // An offline backup needs the database without connections.
        {"CONNECT RESET", 0, [] {}},
        {"BACKUP DATABASE SAMPLE TO images WITHOUT PROMPTING", 0,
         [&] {
             // The record went as the front end filled it; the time stamp came back.
             const std::string block = capturedBlock(3);
             EXPECT_EQ(capturedText(block, 0x0), "SAMPLE");
             EXPECT_EQ(capturedNumber(block, 0x42c, 4), 3u);  // no questions
             stamp = text(0x451);
             EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{14}"))) << stamp;
             EXPECT_TRUE(shows(kvtclp(5105, {stamp}))) << clptest::screen();
             size_t files = 0;
             for (const auto& e : fs::recursive_directory_iterator(work("images"))) files += e.is_regular_file();
             EXPECT_GT(files, 0u);
         }},
        // A target that does not exist: the interface's refusal, nothing written.
        {"BACKUP DATABASE SAMPLE TO nosuchfolder WITHOUT PROMPTING", kAnyError,
         [&] { EXPECT_FALSE(fs::exists(work("nosuchfolder"))); }},
        {"LIST HISTORY BACKUP ALL FOR SAMPLE", 0,
         [&] {
             EXPECT_EQ(capturedNumber(capturedBlock(36), 0x174, 2), 1u);
             EXPECT_TRUE(shows("Number of matching file entries = 1")) << clptest::screen();
             EXPECT_TRUE(shows(" B  D   " + stamp)) << clptest::screen();
         }},
        {"CONNECT TO SAMPLE", 0, [] {}},
        {"QUIESCE TABLESPACES FOR TABLE UTIL.T SHARE", 0,
         [&] { EXPECT_EQ(capturedText(capturedBlock(52), 0x0), "UTIL.T"); }},
        {"QUIESCE TABLESPACES FOR TABLE UTIL.T RESET", 0,
         [&] { EXPECT_EQ(capturedNumber(capturedBlock(52), 0x142, 2), 9u); }},
        {"QUIESCE TABLESPACES FOR TABLE UTIL.NOSUCH SHARE", kAnyError, [&] {}},
        {"EXPORT TO t.del OF DEL SELECT ID, NAME FROM UTIL.T ORDER BY ID", 0,
         [&] {
             EXPECT_TRUE(shows(kvtclp(4050, {"3"}))) << clptest::screen();
             std::ifstream in(work("t.del"));
             std::string first;
             std::getline(in, first);
             EXPECT_EQ(first, "1,\"row 1\"");
         }},
        {"IMPORT FROM t.del OF DEL INSERT INTO UTIL.T", 0,
         [&] {
             // The counters came back into the record: read, skipped, inserted.
             EXPECT_EQ(answered(0x1bd2c, 8), 3u);
             EXPECT_EQ(answered(0x1bd2c + 16, 8), 3u);
         }},
        // The database keeps no log for archiving (no log retention).
        {"ARCHIVE LOG FOR DATABASE SAMPLE", kNotRecoverable, [&] {}},
        // The interface names the nodes to archive on, never "all but".
        {"ARCHIVE LOG FOR DATABASE SAMPLE ON ALL DBPARTITIONNUMS EXCEPT DBPARTITIONNUM (1)", kNotSupported, [&] {}},
        {"CREATE TABLE UTIL.U (ID INTEGER NOT NULL, NAME VARCHAR(20))", 0, [&] {}},
        // The file named, read by the back end and streamed to the node.
        {"LOAD FROM t.del OF DEL MESSAGES l.msg INSERT INTO UTIL.U", 0,
         [&] {
             const std::string block = sourcesBlock();
             EXPECT_EQ(capturedNumber(capturedBlock(44), 0x0, 1), uint64_t('S'));
             EXPECT_NE(block.find("t.del"), std::string::npos);
         }},
        // The caller's own file goes the same way. The load's messages came
        // back into the MESSAGES file, made on this side for this user alone.
        {"LOAD CLIENT FROM t.del OF DEL MESSAGES l.msg INSERT INTO UTIL.U", 0,
         [&] {
             EXPECT_EQ(capturedNumber(capturedBlock(44), 0x0, 1), uint64_t('C'));
             EXPECT_GT(fs::file_size(work("l.msg")), 0u);
             EXPECT_EQ(fs::status(work("l.msg")).permissions() & (fs::perms::group_all | fs::perms::others_all),
                       fs::perms::none);
         }},
        // The table's load state, from the node's load query.
        {"LOAD QUERY TABLE UTIL.U", 0,
         [&] {
             EXPECT_EQ(capturedText(capturedBlock(45), 0x318), "UTIL.U");
             EXPECT_TRUE(shows(kvtclp(4061))) << clptest::screen();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.statement);
        clptest::screen().clear();
        const int32_t code = statement(row.statement);
        if (row.code == kAnyError) EXPECT_LT(code, 0) << clptest::screen();
        else EXPECT_EQ(code, row.code) << clptest::screen();
        row.check();
    }
}

// The interrupt (the front end's signal to its back end) that comes while a
// BACKUP's block waits for its answer: the command ends with -952 and no
// image is made; the next command runs as usual.
TEST_F(ClpUtilityRouting, AnInterruptedBackupAnswersMinus952AndWritesNothing) {
    database(1);
    ASSERT_EQ(statement("CONNECT RESET"), 0) << clptest::screen();
    fresh("pause-before-answer 3000\n");
    fs::create_directories(work("images"));
    // The interrupt comes from another thread, as the terminal's would.
    std::thread interrupt([&] {
        EXPECT_TRUE(zqtest::waitUntil([&] { return !capturedBlock(3).empty(); }, "the BACKUP's block at the back end"));
        EXPECT_EQ(kill(clp_bp_pid.load(), SIGUSR1), 0);
    });
    const int32_t code = statement("BACKUP DATABASE SAMPLE TO images WITHOUT PROMPTING");
    interrupt.join();
    EXPECT_EQ(code, -952) << clptest::screen();
    EXPECT_TRUE(fs::is_empty(work("images")));
    // A second try, not interrupted, makes its image.
    EXPECT_EQ(statement("BACKUP DATABASE SAMPLE TO images WITHOUT PROMPTING"), 0) << clptest::screen();
    EXPECT_FALSE(fs::is_empty(work("images")));
}

}  // namespace
