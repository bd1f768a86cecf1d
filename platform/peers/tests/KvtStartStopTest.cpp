// The instance start and stop commands on test instances of one and two
// nodes: services per node, the result file, the SQL codes of a second
// start or stop, a single partition, the words, and programs that run from
// the install folder only.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "KvtCommandRun.h"
#include "instancecommand.h"
#include "sqlomsg.h"

namespace {

using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;

// The result file of a command run, read field by field: the word and,
// after 0, the sqlca.
struct ResultFile {
    bool found = false;
    int32_t word = 0;
    sqlca ca{};
    unsigned mode = 0;
};

// Runs the real commands through the base fixture's run() and reads back what each left in the
// install's tmp folder; result() and sqlcodeOf() do the reading for the tests below.
class KvtStartStop : public InstanceTest {
protected:
    // The base reaches the install only through this override, so not in its constructor, when
    // m_install does not exist yet.
    zqtest::KvtTestInstall& install() override { return m_install; }
    ResultFile result(const std::string& command, int pid) {
        std::ostringstream name;
        // The pid is written in lower-case hex: pid 4660 of kvtstart gives kvtstart.1234.
        name << m_install.layout().tmpFolder() << "/" << command << "." << std::hex << pid;
        ResultFile r;
        struct stat st {};
        // No file is an answer, not a failure: found stays false, and callers check it before they
        // trust the other fields.
        if (stat(name.str().c_str(), &st) != 0) return r;
        r.found = true;
        r.mode = st.st_mode & 0777;
        const std::string bytes = kvtpeerstest::fileText(name.str());
        EXPECT_GE(bytes.size(), 4u);
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
        // The word is stored low byte first, so FF FF FF FF reads as -1. The top byte is widened
        // to unsigned before its shift, as 255 << 24 does not fit an int.
        r.word = static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
        // An sqlca follows only a word of 0. After another word, ca stays zeroed and its sqlcode
        // of 0 does not mean success.
        if (r.word == 0) {
            EXPECT_EQ(bytes.size(), 4u + KVT_SQLCA_SIZE);
            kvtSqlcaFromBytes(at + 4, &r.ca);
        }
        return r;
    }
    // Runs the command with DATA and answers the SQL code of its result file.
    int32_t sqlcodeOf(const std::string& command, std::vector<std::string> words) {
        // Put in front so that a pair such as DBPARTITIONNUM 1 stays together.
        words.insert(words.begin(), "DATA");
        const ProgramRun r = run(command, words);
        const ResultFile file = result(command, r.pid);
        EXPECT_TRUE(file.found) << command << r.errors;
        EXPECT_EQ(file.word, 0);
        EXPECT_EQ(file.mode, 0600u);
        // The exit status has to agree with the file: sqlcode 0 goes with status 0, and another
        // code, such as -1026, with status 2.
        EXPECT_EQ(r.status, file.ca.sqlcode == 0 ? 0 : 2) << r.errors;
        EXPECT_EQ(r.code, file.ca.sqlcode) << r.errors;
        return file.ca.sqlcode;
    }
    // Tells only that the path exists, not that a node answers on it; node 1 is looked up as
    // node0001.sock in the run folder.
    bool socketOf(int node) {
        char name[32];
        std::snprintf(name, sizeof name, "/node%04d.sock", node);
        return std::filesystem::exists(m_install.layout().runFolder() + name);
    }

    zqtest::KvtTestInstall m_install = kvtpeerstest::makeInstall(2);
};

// The steps build on one another: each start or stop finds the instance as the step before left
// it, so their order matters.
TEST_F(KvtStartStop, TwoNodesStartAndStopAsServices) {
    const ProgramRun started = run("kvtstart", {"DATA", "NOMSG"});
    EXPECT_EQ(started.status, 0) << started.errors;
    EXPECT_EQ(started.output, "");
    const ResultFile file = result("kvtstart", started.pid);
    ASSERT_TRUE(file.found);
    EXPECT_EQ(file.word, 0);
    EXPECT_EQ(std::memcmp(file.ca.sqlcaid, "SQLCA   ", 8), 0);
    EXPECT_EQ(file.ca.sqlcabc, 136);
    EXPECT_EQ(file.ca.sqlcode, 0);
    // The state is five characters taken by length, without relying on a terminator.
    EXPECT_EQ(std::string(file.ca.sqlstate, 5), "00000");
    EXPECT_EQ(file.mode, 0600u);
    const int first = nodePid("KVTT-0"), second = nodePid("KVTT-1");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(socketOf(0) && socketOf(1));

    EXPECT_EQ(sqlcodeOf("kvtstart", {}), kvt::inst::kSqlAlreadyStarted);
    EXPECT_EQ(sqlcodeOf("kvtstop", {"NOMSG"}), 0);
    // nodePid answers 0 for a node that is not running.
    EXPECT_EQ(nodePid("KVTT-0"), 0);
    EXPECT_FALSE(socketOf(0) || socketOf(1));
    EXPECT_EQ(sqlcodeOf("kvtstop", {}), kvt::inst::kSqlNotStarted);

    // Brings up node 1 alone, which leaves the two-node instance partly running; the lower-case
    // word is accepted too.
    EXPECT_EQ(sqlcodeOf("kvtstart", {"dbpartitionnum", "1"}), 0);
    EXPECT_EQ(nodePid("KVTT-0"), 0);
    EXPECT_GT(nodePid("KVTT-1"), 0);
    uint32_t state = 0;
    ASSERT_EQ(kvt::inst::instanceState(m_install.layout(), state), 0);
    EXPECT_EQ(state, kvt::inst::kInstancePartlyRunning);
    // "Not started" is judged for the node that is named: node 0 is refused although node 1 is up.
    EXPECT_EQ(sqlcodeOf("kvtstop", {"DBPARTITIONNUM", "0"}), kvt::inst::kSqlNotStarted);
    EXPECT_EQ(sqlcodeOf("kvtstop", {"DBPARTITIONNUM", "1"}), 0);
}

TEST_F(KvtStartStop, MessageIsPrintedWithoutNomsg) {
    ASSERT_EQ(run("kvtstart", {"NOMSG"}).status, 0);
    const ProgramRun again = run("kvtstart", {});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.code, kvt::inst::kSqlAlreadyStarted);
    sqlca ca;
    sqloinca(&ca);
    // The expected text is made by the message call itself from the same code, so the test holds
    // no copy of the wording.
    sqlegsca(kvt::inst::kSqlAlreadyStarted, 0, nullptr, nullptr, &ca);
    char text[2048];
    ASSERT_GT(sqlaintp_api(text, sizeof text, 79, "kvtsql.mo", &ca), 0);
    EXPECT_EQ(again.output, text);
    // The exit-code line is the last line on standard error.
    EXPECT_EQ(again.errors.substr(again.errors.rfind("kvtstart:")), "kvtstart: exit code -1026\n");
}

TEST_F(KvtStartStop, WordsOfTheCommandLine) {
    using kvtpeers::InstanceCommand;
    struct Case {
        InstanceCommand command;
        std::vector<const char*> words;
        bool valid;
        // -1 stands for no partition named on the command line.
        int partition;
        bool force;
    };
    const Case cases[] = {
        {InstanceCommand::Start, {}, true, -1, false},
        {InstanceCommand::Start, {"data", "NoMsg", "DBPARTITIONNUM", "7"}, true, 7, false},
        {InstanceCommand::Stop, {"force", "DATA"}, true, -1, true},
        {InstanceCommand::Start, {"FORCE"}, false, -1, false},
        {InstanceCommand::Start, {"DBPARTITIONNUM"}, false, -1, false},
        {InstanceCommand::Stop, {"DBPARTITIONNUM", "1000"}, false, -1, false},
        {InstanceCommand::Stop, {"DBPARTITIONNUM", "x1"}, false, -1, false},
        {InstanceCommand::Start, {"DATA", "NOMSG", "extra"}, false, -1, false},
    };
    for (const Case& c : cases) {
        // The first entry is the program name, which is not a command word; it stays kvtstart for
        // the Stop cases too, since the command is passed separately.
        std::vector<const char*> argv = {"kvtstart"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const auto words = kvtpeers::parseCommandWords(c.command, static_cast<int>(argv.size()), argv.data());
        // Has to be an ASSERT, because the lines below dereference words.
        ASSERT_EQ(words.has_value(), c.valid) << argv.size();
        if (!words) continue;
        EXPECT_EQ(words->partition, c.partition);
        EXPECT_EQ(words->force, c.force);
    }
    // Words that do not parse end the program with status 1, unlike the 2 of a command that was
    // understood but failed.
    EXPECT_EQ(run("kvtstart", {"bogus"}).status, 1);
    EXPECT_EQ(run("kvtstop", {"DBPARTITIONNUM"}).status, 1);
}

TEST_F(KvtStartStop, MissingInstanceFailsWithoutAnSqlca) {
    setenv("KVTINSTANCE", "NOSUCH", 1);
    const ProgramRun r = run("kvtstart", {"DATA", "NOMSG"});
    // Put back before the checks, as the later run has to find the KVTT instance again.
    setenv("KVTINSTANCE", "KVTT", 1);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.code, kvt::inst::kSqlServiceFailed);
    // The instance that is named has a tmp/ folder: its -1 word.
    std::filesystem::remove(m_install.layout().dbmCfg());
    const ProgramRun broken = run("kvtstop", {"DATA", "NOMSG"});
    EXPECT_EQ(broken.status, 2);
    const ResultFile file = result("kvtstop", broken.pid);
    ASSERT_TRUE(file.found);
    EXPECT_EQ(file.word, -1);
}

// A planted zqservice earlier on PATH, or in the working folder, is never run.
TEST_F(KvtStartStop, ProgramsRunFromTheInstallFolderOnly) {
    const std::string planted = m_scratch.folder("planted");
    const std::string marker = m_scratch.file("planted-ran");
    // The script exits with 0, so a planted program could pass for a working one; the marker file
    // gives it away.
    const std::string script = "#!/bin/sh\ntouch " + marker + "\nexit 0\n";
    for (const char* name : {"zqservice", "kvtinstd"}) {
        m_scratch.write(std::string("planted/") + name, script);
        // Without the execute permission a PATH search would pass the scripts over, and the test
        // would prove nothing.
        std::filesystem::permissions(planted + "/" + name, std::filesystem::perms::owner_all);
    }
    // Copied into a string first, because setenv may invalidate the pointer getenv gave.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (planted + ":" + path).c_str(), 1);
    const ProgramRun r = run("kvtstart", {"NOMSG"});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A missing marker could also mean that nothing ran; a live node shows that the real programs
    // did.
    EXPECT_GT(nodePid("KVTT-0"), 0);
}

}  // namespace
