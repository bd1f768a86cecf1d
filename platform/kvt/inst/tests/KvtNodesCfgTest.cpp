// The node file: its parser through sqloReadKvtnodes and sqlfReadKvtnodes,
// the lines it refuses with their number, and its writer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "InstTestSupport.h"
#include "instlayout.h"
#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "nodefile.h"
#include "sqlofile.h"
#include "sqlomem.h"
#include "sqlotime.h"
#include "sqlt.h"

using namespace kvt::inst;

namespace {

// Each test starts with a created instance, whose node file it then replaces, removes or rewrites.
class KvtNodesCfg : public ::testing::Test {
protected:
    // The refused lines' entries go to the instance's own log.
    void SetUp() override {
        // Must come first: the log folder named in the next step is made by createInstance.
        ASSERT_EQ(createInstance(layout_), 0);
        sqltSetDiagPath(layout_.logFolder().c_str());
    }
    // gtest runs TearDown before the fixture is destroyed, so the log path is changed while root_
    // still exists.
    void TearDown() override { sqltSetDiagPath(""); }
    std::string writeNodes(const std::string& text) {
        // This is the same file as layout_.nodesCfg(), so a reader given the returned path and one
        // given only the instance see the same text.
        return root_.folder().write("inst1/kvtnodes.cfg", text);
    }

    kvtinsttest::InstanceRoot root_{"inst1"};
    InstanceLayout layout_ = *InstanceLayout::make(root_.path(), "inst1");
};

TEST_F(KvtNodesCfg, BothReadersGiveTheSameValues) {
    std::string path = writeNodes(
        "0 hosta.example.com COMPA 0\n"
        "1 hosta COMPA 1 netA1\r\n"
        "  7\thostb   COMPB\n");

    SQLO_KVTNODES* block = nullptr;
    // Filled with 99 so that a word the reader fails to write is noticed.
    uint32_t words[2] = {99, 99};
    ASSERT_EQ(sqloReadKvtnodes(path.c_str(), 4, &block, 5, words, 1, "inst1"), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(words[0], 3u);
    // After a good read this word is a node number, 7 here; after a refused line it holds that
    // line's number instead.
    EXPECT_EQ(words[1], 7u);
    ASSERT_EQ(block->count, 3u);
    const SQLO_KVTNODE& first = block->lines[0];
    EXPECT_EQ(first.node, 0);
    EXPECT_STREQ(first.host, "hosta.example.com");
    EXPECT_STREQ(first.computer, "COMPA");
    EXPECT_EQ(first.port, 0);
    EXPECT_EQ(first.fieldCount, 4);
    EXPECT_STREQ(first.text, "0 hosta.example.com COMPA 0");
    EXPECT_EQ(first.textLength, std::strlen(first.text));
    const SQLO_KVTNODE* crlf = sqloKvtnodesLine(block, 1);
    ASSERT_NE(crlf, nullptr);
    EXPECT_STREQ(crlf->text, "1 hosta COMPA 1 netA1");  // without the CR
    EXPECT_EQ(crlf->port, 1);
    EXPECT_EQ(crlf->hasNetname, 1);
    EXPECT_STREQ(crlf->netname, "netA1");
    // The lookup goes by node number, not by position: node 7 is the third line, and asking for 2
    // finds nothing although lines[2] exists.
    const SQLO_KVTNODE* three = sqloKvtnodesLine(block, 7);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->fieldCount, 3);
    // A line of three fields has no port, and the port then reads as 0; only fieldCount tells it
    // from a port written as 0.
    EXPECT_EQ(three->port, 0);
    EXPECT_STREQ(three->computer, "COMPB");
    EXPECT_STREQ(three->text, "  7\thostb   COMPB");
    EXPECT_EQ(sqloKvtnodesLine(block, 2), nullptr);
    EXPECT_EQ(sqloKvtnodesLine(block, -1), nullptr);
    EXPECT_EQ(sqloKvtnodesLine(block, 1000), nullptr);

    // The partitioned load's view: the same parser, the instance's own file.
    SQLF_KVTNODES* list = nullptr;
    sqlca ca{};
    ASSERT_EQ(sqlfReadKvtnodes("inst1", &list, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, block->count);
    for (uint32_t i = 0; i < list->count; ++i) {
        EXPECT_EQ(list->nodes[i].node, block->lines[i].node);
        EXPECT_EQ(list->nodes[i].port, block->lines[i].port);
        EXPECT_STREQ(list->nodes[i].host, block->lines[i].host);
        EXPECT_STREQ(list->nodes[i].netname, block->lines[i].netname);
        EXPECT_EQ(list->nodes[i].hasNetname, block->lines[i].hasNetname);
    }
    // Both results belong to the caller and are released with sqlofmblkEx, which has to wait until
    // the loop above has compared them.
    EXPECT_EQ(sqlofmblkEx(list), 0);
    EXPECT_EQ(sqlofmblkEx(block), 0);

    // The current instance's file when neither a path nor an instance is named.
    ASSERT_EQ(sqloReadKvtnodes(nullptr, 4, &block, 5, nullptr, 1, nullptr), 0);
    // The words pointer was null in this call, so a caller that does not need the counts can leave
    // them out.
    EXPECT_EQ(block->count, 3u);
    sqlofmblkEx(block);
}

TEST_F(KvtNodesCfg, LinesThatAreNotValidAreReportedWithTheirNumber) {
    const std::string good = "0 h c 0\n";
    struct Case {
        const char* what;
        std::string text;
        uint32_t line;
    };
    const Case cases[] = {
        {"too long", good + "1 h " + std::string(506, 'c') + "\n", 2},
        {"two fields", good + "\n1 h\n", 3},
        {"six fields", "1 h c 1 n extra\n", 1},
        {"node above 999", "1000 h c\n", 1},
        {"negative node", "-1 h c\n", 1},
        {"node not a number", "x1 h c\n", 1},
        {"port above 65535", "1 h c 65536\n", 1},
        {"port not a number", "1 h c 1x\n", 1},
        {"node given twice", good + "2 h c\n0 h2 c2\n", 3},
        {"NUL in a line", good + std::string("1 h\0 c\n", 7), 2},
    };
    for (const Case& c : cases) {
        std::string path = writeNodes(c.text);
        // A pointer that is not null on entry, so the check below proves that the reader clears it
        // on failure.
        SQLO_KVTNODES* block = reinterpret_cast<SQLO_KVTNODES*>(1);
        uint32_t words[2] = {};
        EXPECT_EQ(sqloReadKvtnodes(path.c_str(), 4, &block, 5, words, 1, nullptr), SQLF_NODES_LINE_NOT_VALID) << c.what;
        EXPECT_EQ(block, nullptr) << c.what;
        EXPECT_EQ(words[1], c.line) << c.what;

        SQLF_KVTNODES* list = nullptr;
        sqlca ca{};
        // With no instance named, this reads the current instance's file, the one writeNodes has
        // just replaced.
        EXPECT_EQ(sqlfReadKvtnodes(nullptr, &list, &ca), SQLF_NODES_LINE_NOT_VALID) << c.what;
        EXPECT_NE(ca.sqlcode, 0) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
    }
}

TEST_F(KvtNodesCfg, ALineThatIsNotValidIsNamedInTheDiagnosticLog) {
    std::string path = writeNodes("0 h c\n1 h c 1\n2 h\n");
    std::vector<KvtNodeLine> lines;
    uint32_t bad = 0;
    EXPECT_EQ(readKvtnodes(path, lines, bad), SQLF_NODES_LINE_NOT_VALID);
    // The number of the refused line, not a count of bad lines: only the third one lacks a field.
    EXPECT_EQ(bad, 3u);
    std::string log = root_.folder().read("inst1/log/kvtdiag.log");
    EXPECT_NE(log.find("kvtnodes.cfg has a line that is not valid: line 3"), std::string::npos) << log;
}

TEST_F(KvtNodesCfg, LinesAtTheLimitsAreRead) {
    // 509 characters is the longest line; blank lines are skipped; the last
    // line needs no end; the highest node and port are taken.
    std::string longest = "1 " + std::string(250, 'h') + " " + std::string(254, 'c') + " 2";
    // 2 + 250 + 1 + 254 + 2 = 509. The check keeps the test at the limit if one of the parts is
    // changed.
    ASSERT_EQ(longest.size(), 509u);
    std::string path = writeNodes("\n   \r\n" + longest + "\r\n999 h c 65535 n");
    std::vector<KvtNodeLine> lines;
    uint32_t bad = 0;
    ASSERT_EQ(readKvtnodes(path, lines, bad), 0);
    // Four lines are in the file, but the empty one and the one of blanks give no entry. The CR
    // after the longest line is not counted in its 509 characters.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, longest);
    EXPECT_EQ(lines[0].port, 2);
    EXPECT_EQ(lines[1].node, 999);
    EXPECT_EQ(lines[1].port, 65535);
    EXPECT_EQ(lines[1].netname, "n");

    EXPECT_EQ(readKvtnodes(root_.folder().file("missing.cfg"), lines, bad), SQLO_NOT_FOUND);
    EXPECT_EQ(writeNodes(""), path);
    ASSERT_EQ(readKvtnodes(path, lines, bad), 0);
    // A file without node lines is no error, and the two entries read earlier must not remain in
    // the vector.
    EXPECT_TRUE(lines.empty());
}

TEST_F(KvtNodesCfg, TheWriterWritesCrLfLinesThatReadBack) {
    // The member after the netname says how many fields to write: 4 adds the port, 5 the port and
    // the netname, and 3 ends the line after the computer, so node 2 is written without its port
    // of 0.
    std::vector<KvtNodeLine> lines{{0, "hosta", "COMPA", 0, "", 4, ""},
                                   {1, "hosta", "COMPA", 1, "netA", 5, ""},
                                   {2, "hostb", "COMPB", 0, "", 3, ""}};
    ASSERT_EQ(writeKvtnodes(layout_.nodesCfg(), lines), 0);
    EXPECT_EQ(root_.folder().read("inst1/kvtnodes.cfg"),
              "0 hosta COMPA 0\r\n1 hosta COMPA 1 netA\r\n2 hostb COMPB\r\n");
    std::vector<KvtNodeLine> back;
    uint32_t bad = 0;
    ASSERT_EQ(readKvtnodes(layout_.nodesCfg(), back, bad), 0);
    ASSERT_EQ(back.size(), 3u);
    // The text member is not compared, because the reader fills it with the line as it stands in
    // the file.
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].node, lines[i].node);
        EXPECT_EQ(back[i].host, lines[i].host);
        EXPECT_EQ(back[i].computer, lines[i].computer);
        EXPECT_EQ(back[i].port, lines[i].port);
        EXPECT_EQ(back[i].netname, lines[i].netname);
        EXPECT_EQ(back[i].fields, lines[i].fields);
    }

    // Lines that would read back as something else are refused; the file stays.
    const std::vector<KvtNodeLine> refused[] = {
        {{0, "host a", "C", 0, "", 3, ""}},
        {{0, "h", "C\r\n1 x y", 0, "", 3, ""}},
        {{0, "", "C", 0, "", 3, ""}},
        {{0, "h", "C", 0, "", 3, ""}, {0, "h2", "C", 0, "", 3, ""}},
        {{1000, "h", "C", 0, "", 3, ""}},
        {{0, "h", "C", 70000, "", 4, ""}},
        {{0, "h", "C", 0, "", 2, ""}},
        {{0, "h", std::string(300, 'c'), 0, std::string(250, 'n'), 5, ""}},
    };
    // The last of these would make a line of 4 + 300 + 3 + 250 = 557 characters, more than the 509
    // that the reader takes.
    for (const auto& bad_lines : refused) EXPECT_EQ(writeKvtnodes(layout_.nodesCfg(), bad_lines), SQLO_CALL_FAILED);
    ASSERT_EQ(readKvtnodes(layout_.nodesCfg(), back, bad), 0);
    EXPECT_EQ(back.size(), 3u);
}

TEST_F(KvtNodesCfg, TheWriterWaitsForTheNodeFilesLock) {
    // A rewrite of the node file holds kvtnodes.lck; the writer waits for it.
    SQLO_FHANDLE held = -1;
    // Opened before the thread starts, so the lock is surely held when the writer asks for it.
    // Both opens are in one process, so the lock has to belong to the open file and not to the
    // process, as classic fcntl record locks do.
    int rc = sqloopenp(layout_.nodesLock().c_str(), SQLO_OPEN_LOCK, 0600, &held);
    // SQLO_FILE_EXISTED is a success as well: createInstance has already made the lock file.
    ASSERT_TRUE(rc == 0 || rc == SQLO_FILE_EXISTED);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        sqlorest(200);
        // Set before the close. A writer that waited can go on only after the close and so must
        // see true; in the other order it could finish before the flag was set.
        released = true;
        sqloclose(held);
    });
    EXPECT_EQ(writeKvtnodes(layout_.nodesCfg(), {{5, "h", "c", 0, "", 3, ""}}), 0);
    // A writer that ignored the lock would be done during the holder's pause and find this still
    // false.
    EXPECT_TRUE(released);
    holder.join();
    EXPECT_EQ(root_.folder().read("inst1/kvtnodes.cfg"), "5 h c\r\n");
}

TEST_F(KvtNodesCfg, AMissingFileIsItsCodeInTheSqlca) {
    std::remove(layout_.nodesCfg().c_str());
    SQLF_KVTNODES* list = nullptr;
    sqlca ca{};
    EXPECT_EQ(sqlfReadKvtnodes("inst1", &list, &ca), SQLO_NOT_FOUND);
    EXPECT_NE(ca.sqlcode, 0);
    EXPECT_EQ(list, nullptr);
    // A name that is not valid has its own code, distinct from that of the missing file.
    EXPECT_EQ(sqlfReadKvtnodes("../x", &list, &ca), SQLO_INSTANCE_NOT_VALID);
    // The file is still missing here, so this code shows that the null result pointer is refused
    // before the file is looked for.
    EXPECT_EQ(sqloReadKvtnodes(nullptr, 4, nullptr, 5, nullptr, 1, nullptr), SQLO_CALL_FAILED);
}

}  // namespace
