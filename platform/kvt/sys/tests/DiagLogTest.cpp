/*
 * Drives the diagnostic log through its logging calls and reads the entries back in parsed form,
 * so that the header's fields and the body are checked apart. Most of the cases write into the
 * fixture's folder_ and read through entries(); the others redirect the log with sqltSetDiagPath
 * or capture standard error. A logging call answers 0 even when its entry is lost, so losses are
 * seen through sqltLostLogEntries, compared with a value taken beforehand. The tests with forks
 * depend on the order in which pipe ends are closed and on how the child exits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "catalogue.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqlt.h"
#include "sqlzkrcb.h"

namespace {

using kvttest::DiagEntry;

class KvtDiagLog : public kvttest::DiagFolderTest {};

// Uses lstat, so a link would show its own mode and not its target's. A failed call fails the
// test, and the zeroed st then answers 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(KvtDiagLog, EachCallWritesItsEntry) {
    // One 0xFF parts two tokens and two in a row end the list, which gives the two inserts T1 and
    // T2.
    const std::string tokens = std::string("T1\xFF") + "T2\xFF\xFF";
    const std::vector<std::string_view> inserts = {"T1", "T2"};
    const unsigned char data[] = {0x00, 0x41, 0x42, 0xFF};
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string body;
    };
    // The 26 blanks keep the text column in place: 24 for the digits of the 12 bytes missing from
    // a line of 16, and two as the gap. 0x00 and 0xFF print as dots.
    const std::string dump = "DATA: 4 bytes\n00000000  004142FF" + std::string(26, ' ') + ".AB.\n";
    // Bodies are given whole, with the newline that the log adds after a text. 0x870F0009 has a
    // named constant and an SQL code to show; 0x87EE0001 has neither, and its entry must say so.
    const Case cases[] = {
        {"text", [] { sqlt_logerr_str(95, 12, 30, "Failed to open", nullptr, 0, 2); }, "Failed to open\n"},
        {"text and data", [&] { sqlt_logerr_str(95, 12, 31, "Read", data, sizeof data, 2); }, "Read\n" + dump},
        {"message with tokens", [&] { sqlt_logerr(43, 5, 10, -204, tokens.c_str(), 0, 2); },
         "MESSAGE -204: " + kvt::formatMessage("kvtsql.mo", -204, inserts, 4096) + "\n"},
        {"labelled data", [&] { sqlt_logerr_data("Control block", data, sizeof data, 3); }, "Control block\n" + dump},
        {"reason code", [] { sqlt_logerr_zrc(21, 540, 5, SQLO_END_OF_FILE, 2, 0); },
         "ZRC: 0x870F0009 = -2029060087 = SQLO_END_OF_FILE: end of file: nothing more to read (SQL code -902)\n"},
        {"unknown reason code", [] { sqlt_logerr_zrc(21, 540, 6, static_cast<int32_t>(0x87EE0001), 2, 0); },
         "ZRC: 0x87EE0001 = -2014445567 (no named constant)\n"},
        {"title and text", [] { sqlt_logerr_string(95, 7, 1, "ProfileName", "PROF1", 3); }, "ProfileName: PROF1\n"},
        {"dump", [&] { sqlt_logerr_dump(21, 540, 9, "Page", data, sizeof data, 1); }, "Page\n" + dump},
        {"system error", [] { sqlt_system_error(33, 2, 4, ENOENT, "open of the queue file", 2); },
         std::string("open of the queue file\nSYSTEM ERROR 2: ") + std::strerror(ENOENT) + "\n"},
    };
    // Entries are matched to cases by position, so the calls run in table order, and the count is
    // asserted before the loop uses an entry's index on cases.
    for (const Case& c : cases) c.call();
    std::vector<DiagEntry> read = entries();
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(read[i].body, cases[i].body);
        EXPECT_EQ(read[i].pid, getpid());
    }
    // Entry 0 comes from sqlt_logerr_str(95, 12, 30, ...), which fixes the argument order:
    // component, function, probe. Entry 7 is the dump, the one case logged at level 1.
    EXPECT_EQ(read[0].component, 95);
    EXPECT_EQ(read[0].function, 12);
    EXPECT_EQ(read[0].probe, 30);
    EXPECT_EQ(read[0].level, 2);
    EXPECT_NE(read[0].header.find("LEVEL:2 Error"), std::string::npos);
    EXPECT_NE(read[7].header.find("LEVEL:1 Severe"), std::string::npos);
}

TEST_F(KvtDiagLog, EntriesAboveTheLevelAreDropped) {
    // The probe repeats the level. Before a level is set here, 1 to 3 are kept and 4 is dropped;
    // after SQLT_LEVEL_INFO a 4 is kept, and after SQLT_LEVEL_SEVERE a 2 is dropped.
    for (int level = 1; level <= 4; ++level) sqlt_logerr_str(1, 1, level, "at default", nullptr, 0, level);
    sqltSetDiagLevel(SQLT_LEVEL_INFO);
    sqlt_logerr_str(1, 1, 4, "info kept", nullptr, 0, SQLT_LEVEL_INFO);
    sqltSetDiagLevel(SQLT_LEVEL_SEVERE);
    sqlt_logerr_str(1, 1, 2, "error dropped", nullptr, 0, SQLT_LEVEL_ERROR);
    std::vector<std::string> kept;
    for (const DiagEntry& e : entries()) kept.push_back(std::to_string(e.level) + " " + e.body);
    EXPECT_EQ(kept, (std::vector<std::string>{"1 at default\n", "2 at default\n", "3 at default\n", "4 info kept\n"}));
}

TEST_F(KvtDiagLog, TextsAndDumpsAreBounded) {
    // 2,049 two-byte characters: the cut at 4,096 bytes falls between two.
    std::string text = "x";
    // The leading x puts the pairs at odd offsets: 1 + 2 * 2,048 = 4,097 bytes, with the last pair
    // at offsets 4,095 and 4,096. Keeping 4,096 bytes would split that pair, so 4,095 are kept.
    for (int i = 0; i < 2048; ++i) text += "\xC3\xA9";
    sqlt_logerr_string(1, 1, 1, "T", text.c_str(), 2);
    // The dump's limit is 8,192 bytes, and the 100 above it make the 8,292 that the cut line must
    // name.
    std::vector<unsigned char> big(SQLT_MAX_LOG_DUMP + 100, 0x41);
    sqlt_logerr_dump(1, 1, 2, "Big", big.data(), big.size(), 2);
    std::vector<DiagEntry> read = entries();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].body, "T: " + text.substr(0, 4095) + " (cut at 4095 of 4097 bytes)\n");
    EXPECT_NE(read[1].body.find("(dump cut at 8192 of 8292 bytes)\n"), std::string::npos);
    // The title, the length, 512 lines of 16 bytes and the cut.
    EXPECT_EQ(std::count(read[1].body.begin(), read[1].body.end(), '\n'), 3 + 8192 / 16);
}

TEST_F(KvtDiagLog, TokenTextEndsAtTheDoubleSeparator) {
    // More tokens follow the first double separator. If the reader went on to the last one, the
    // message would be formatted with more than the single insert "a".
    const std::string tokens = std::string("a\xFF") + "\xFF" + "ignored\xFF\xFF";
    sqlt_logerr(1, 1, 1, -204, tokens.c_str(), 0, 2);
    const std::vector<std::string_view> inserts = {"a"};
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].body, "MESSAGE -204: " + kvt::formatMessage("kvtsql.mo", -204, inserts, 4096) + "\n");
}

TEST_F(KvtDiagLog, LogIsCreatedWithoutFollowingALink) {
    sqlt_logerr_str(1, 1, 1, "first", nullptr, 0, 2);
    // The umask may take bits away, so only extra bits fail: 0600 passes, while 0644 would leave
    // 0004.
    EXPECT_EQ(modeOf(folder_.file("kvtdiag.log")) & ~0640u, 0u) << "at most 0640";

    // A folder whose log name is a planted link to another file.
    zqtest::ScratchFolder other{"kvtlink"};
    const std::string target = other.write("target", "untouched");
    zqtest::ScratchFolder planted{"kvtplanted"};
    ASSERT_EQ(symlink(target.c_str(), planted.file("kvtdiag.log").c_str()), 0);
    sqltSetDiagPath(planted.path().c_str());
    // The counter is read just before the call, as earlier losses stay in it. The call itself
    // answers 0, so the untouched target and the counter's step of one are the only signs of the
    // refusal.
    const uint64_t lost = sqltLostLogEntries();
    EXPECT_EQ(sqlt_logerr_str(1, 1, 2, "never through the link", nullptr, 0, 2), 0);
    EXPECT_EQ(other.read("target"), "untouched");
    EXPECT_EQ(sqltLostLogEntries(), lost + 1);
}

TEST_F(KvtDiagLog, WithoutAFolderEntriesGoToStandardError) {
    // An empty path means no folder at all; a null one means working the folder out from the
    // environment, as the next test does. The buffer starts as "x", so an answer that leaves it
    // untouched fails.
    sqltSetDiagPath("");
    char path[SQLT_DIAG_PATH_SIZE] = "x";
    EXPECT_EQ(sqltGetDiagPath(path, 1), 0);
    EXPECT_STREQ(path, "");
    testing::internal::CaptureStderr();
    sqlt_logerr_str(7, 8, 9, "to standard error", nullptr, 0, 2);
    std::string said = testing::internal::GetCapturedStderr();
    std::vector<DiagEntry> read;
    ASSERT_TRUE(kvttest::readEntries(said, read)) << said;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].body, "to standard error\n");
}

// The folder: set, else $KVT_DIAGPATH, else the instance's log/ folder.
TEST_F(KvtDiagLog, FolderComesFromTheSettingTheEnvironmentOrTheInstance) {
    // `was` tells an unset variable from an empty one, since both are saved as "". The value is
    // copied because later setenv calls may invalidate what getenv returned.
    struct Env {
        const char* name;
        std::string saved;
        bool was;
    };
    std::vector<Env> env;
    for (const char* name : {"KVT_DIAGPATH", "KVT_INSTROOT", "KVTINSTANCE"}) {
        const char* v = getenv(name);
        env.push_back({name, v ? v : "", v != nullptr});
    }
    // The null path drops the folder set before, so that it is worked out again from the variables
    // as they stand now. Without it a change made by setenv might not show.
    auto path = [] {
        sqltSetDiagPath(nullptr);
        char buffer[SQLT_DIAG_PATH_SIZE];
        EXPECT_EQ(sqltGetDiagPath(buffer, 1), 0);
        return std::string(buffer);
    };
    // KVT_DIAGPATH outranks the instance, so it has to be gone while the instance's folder is
    // tested. It is set again further down, with the instance name still unusable, and wins.
    unsetenv("KVT_DIAGPATH");
    setenv("KVT_INSTROOT", "/srv/kvt", 1);
    setenv("KVTINSTANCE", "inst_1", 1);
    EXPECT_EQ(path(), "/srv/kvt/inst_1/log");
    setenv("KVTINSTANCE", "bad/name", 1);
    EXPECT_EQ(path(), "") << "an instance name with a separator is no instance";
    setenv("KVTINSTANCE", "toolongname", 1);
    EXPECT_EQ(path(), "");
    setenv("KVT_DIAGPATH", "/var/diag", 1);
    EXPECT_EQ(path(), "/var/diag");
    // The checks above are EXPECTs, which go on after a failure, so this restore is reached and
    // later tests see the variables they started with.
    for (const Env& e : env) e.was ? setenv(e.name, e.saved.c_str(), 1) : unsetenv(e.name);

    // The longest folder that fits, and one byte more.
    char buffer[SQLT_DIAG_PATH_SIZE];
    // A slash and SQLT_DIAG_PATH_SIZE - 2 letters leave exactly one byte for the terminating NUL.
    // One letter more answers -2 with an empty buffer, and a null buffer answers -1.
    const std::string longest = "/" + std::string(SQLT_DIAG_PATH_SIZE - 2, 'd');
    sqltSetDiagPath(longest.c_str());
    EXPECT_EQ(sqltGetDiagPath(buffer, 1), 0);
    EXPECT_EQ(buffer, longest);
    sqltSetDiagPath((longest + "e").c_str());
    EXPECT_EQ(sqltGetDiagPath(buffer, 1), -2);
    EXPECT_STREQ(buffer, "") << "never a cut path";
    EXPECT_EQ(sqltGetDiagPath(nullptr, 1), -1);
}

// A writer's entries: a text naming the writer and the entry, and the same
// as data; the levels cycle through 2, 3 and 4, so that a third is dropped.
void writeEntries(int writer) {
    for (int n = 0; n < 1000; ++n) {
        std::string text = "writer " + std::to_string(writer) + " entry " + std::to_string(n);
        // The writer goes in as the component and n as the function, so a reader can rebuild the
        // expected text from the header alone. Entry 0 has level 2, entry 1 level 3 and entry 2
        // level 4.
        sqlt_logerr_str(writer, n, 1, text.c_str(), text.data(), text.size(), 2 + n % 3);
    }
}

TEST_F(KvtDiagLog, ThreadsAndProcessesWriteWholeEntries) {
    // The pipe is a starting gate: nothing is ever written to it, and the children's reads end
    // when the last copy of its write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int writer : {100, 101}) {
        // The children are forked before the threads start. A fork among running writers could
        // copy a lock held by a thread that does not exist in the child.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child that kept its own copy of the write end would wait on itself for ever.
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // until the parent's threads run too
            const uint64_t lost = sqltLostLogEntries();  // the parent's, inherited
            writeEntries(writer);
            // _exit skips the exit handlers, so the child does not run the end of a test program
            // that belongs to the parent. Its status tells whether it lost entries.
            _exit(sqltLostLogEntries() == lost ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(go[0]);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 8; ++writer) threads.emplace_back(writeEntries, writer);
    // Opens the gate, now that the parent's threads have been started. All writers are joined or
    // waited for before the log is read.
    close(go[1]);
    for (std::thread& t : threads) t.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    std::set<std::pair<int, int>> seen;
    // Parts of two entries mixed together would make the header disagree with the text or the
    // data's length. The set catches an entry written twice, and its final size an entry that is
    // missing.
    for (const DiagEntry& e : entries()) {
        std::string text = "writer " + std::to_string(e.component) + " entry " + std::to_string(e.function);
        ASSERT_LE(e.level, 3);
        ASSERT_EQ(e.level, 2 + e.function % 3);
        ASSERT_EQ(e.body.substr(0, text.size() + 1), text + "\n");
        ASSERT_NE(e.body.find("DATA: " + std::to_string(text.size()) + " bytes\n"), std::string::npos);
        ASSERT_TRUE(seen.insert({e.component, e.function}).second) << "entry twice: " << text;
    }
    // Of each writer's 1,000 entries, 667 have level 2 or 3.
    EXPECT_EQ(seen.size(), 10u * 667u);
}

TEST_F(KvtDiagLog, LostEntriesAreReportedOnceWhenTheProcessEnds) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        sqltSetDiagPath((folder_.path() / "missing").c_str());
        for (int i = 0; i < 3; ++i) sqlt_logerr_str(1, 1, 1, "lost", nullptr, 0, 2);
        // Unlike _exit, std::exit runs the exit handlers and static destructors, on which the
        // report depends.
        std::exit(0);  // the report comes with the library's end
    }
    // The read loop below ends only when no write end is left, so the parent gives up its copy
    // first. It reads before it waits, so a child with much to say cannot block on a full pipe.
    close(err[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One newline means one line for all three lost entries, not one for each.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("3 log entries could not be written"), std::string::npos) << said;
    EXPECT_NE(said.find("missing/kvtdiag.log"), std::string::npos) << said;
}

TEST_F(KvtDiagLog, AdministrationLogHasOneLinePerMessage) {
    const std::string tokens = std::string("TBSP1\xFF\xFF");
    const std::vector<std::string_view> inserts = {"TBSP1"};
    sqlt_logadmin(21, 646, -204, tokens.c_str(), SQLT_LEVEL_WARNING);
    sqlt_logadmin(21, 646, 8007, nullptr, SQLT_LEVEL_ERROR);
    std::string text = folder_.read("admin.log");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << text;
    std::string first = " Warning COMPONENT:21 FUNCTION:646 MESSAGE:-204 " +
                        kvt::formatMessage("kvtsql.mo", -204, inserts, 4096);
    // The first 26 characters are left out of the comparison. The rest must match to the end, so
    // nothing may follow the message text.
    EXPECT_EQ(lines[0].substr(26), first);
    EXPECT_NE(lines[1].find(" Error COMPONENT:21 FUNCTION:646 MESSAGE:8007 "), std::string::npos);
    EXPECT_EQ(modeOf(folder_.file("admin.log")) & ~0640u, 0u) << "at most 0640";
}

// The entry's header names the node of the writing thread: the one its
// kernel control block serves (node 0 for a plain process's threads).
using PlatformMendsDiagLog = KvtDiagLog;
TEST_F(PlatformMendsDiagLog, TheHeaderNamesTheWritersNode) {
    SQLZ_KRCB* block = new SQLZ_KRCB;  // large: not on a thread's stack
    kvtKrcbInit(block);
    ASSERT_EQ(kvtKrcbSetNode(block, 7), 0);
    // The block is served by a thread of its own, so the test's thread stays at node 0 for the
    // second entry. The join comes before the delete because the thread uses the block.
    std::thread([block] {
        kvtKrcbServe(block);
        sqlt_logerr_str(1, 2, 3, "from node 7", nullptr, 0, SQLT_LEVEL_ERROR);
    }).join();
    sqlt_logerr_str(1, 2, 4, "from the process's node", nullptr, 0, SQLT_LEVEL_ERROR);
    delete block;
    const std::vector<DiagEntry> log = entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].node, 7) << log[0].header;
    // The node is written with three digits, 7 as 007.
    EXPECT_NE(log[0].header.find(" NODE:007 "), std::string::npos) << log[0].header;
    EXPECT_EQ(log[1].node, 0) << log[1].header;
}

}  // namespace
