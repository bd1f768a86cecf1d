// The INI files: the tolerant reader, the writer's refusals, the file's mode
// and changes from two processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "InstTestSupport.h"
#include "cfgfile.h"
#include "dirstore.h"
#include "nodefile.h"
#include "inifile.h"
#include "instlayout.h"
#include "kvtnumbers.h"

using namespace kvt::inst;

namespace {

TEST(KvtInstIni, TheReaderIsTolerant) {
    const std::string text =
        "key=before any section\r\n"
        "; a comment\r\n"
        "  [ Common ]  trailing text\r\n"
        "TRACE=1\r\n"
        "  TraceFileName =  /tmp/x y ;not a comment\n"
        "novalue\n"
        "=nokey\n"
        "   ;indented comment=1\n"
        "\n"
        "[SAMPLE]\n"
        "DBALIAS=SAMPLE\n"
        "PWD=a=b;c\n"
        "[broken\n"
        "lost=1\n"
        "[common]\n"
        "trace=2\n"
        "Extra=" + std::string(kMaxIniLine, 'x') + "\n"
        "Last=no line end";
    IniFile file = parseIni(text);
    ASSERT_EQ(file.sections().size(), 3u);
    EXPECT_EQ(file.sections()[0].name, "Common");
    EXPECT_EQ(file.value("COMMON", "trace"), "1");                  // the first match wins
    EXPECT_EQ(file.value("common", "TraceFileName"), "  /tmp/x y ;not a comment");  // as written
    EXPECT_EQ(file.value("sample", "pwd"), "a=b;c");
    EXPECT_EQ(file.value("common", "Last"), "no line end");
    EXPECT_FALSE(file.value("common", "Extra"));                    // too long: skipped whole
    EXPECT_FALSE(file.value("common", "novalue"));
    EXPECT_FALSE(file.value("", "key"));
    EXPECT_FALSE(file.value("broken", "lost"));
    EXPECT_FALSE(file.value("common", "lost"));
    EXPECT_EQ(file.sections()[0].entries.size(), 2u);
}

// A profile's reader has long entries cut: the key kept, the value cut on a
// character boundary to the line's room and the cut marked; an over-long
// header starts no section and keeps its keys out of the one above; a
// line with a NUL is still skipped whole.
TEST(KvtInstIni, ACutReadKeepsALongEntrysKeyWithItsValueCut) {
    std::string twoByte;
    while (twoByte.size() < 3000) twoByte += "\xC3\xA9";
    const std::string text = "[NODE>N1]\n"
                             "Hostname=" + twoByte + "\n"
                             "Portnumber=1\n"
                             "Plain=short\n"
                             "[" + std::string(kMaxIniLine, 'S') + "]\n"
                             "Orphan=1\n"
                             "[DB>N1:X]\n"
                             "DBName=" + std::string(kMaxIniLine, 'd') + std::string("\0tail", 5) + "\n";
    const IniFile skipped = parseIni(text);
    EXPECT_FALSE(skipped.value("NODE>N1", "Hostname"));
    EXPECT_EQ(skipped.value("NODE>N1", "Orphan"), "1");  // as the stores have always read it

    const IniFile cut = parseIni(text, LongEntries::Cut);
    ASSERT_EQ(cut.sections().size(), 2u);
    const IniEntry& host = cut.sections()[0].entries[0];
    EXPECT_EQ(host.key, "Hostname");
    EXPECT_EQ(host.writtenLength, twoByte.size());
    // 1024 - 9 bytes of room, an odd count: the last whole character ends at 1014.
    EXPECT_EQ(host.value, twoByte.substr(0, 1014));
    EXPECT_EQ(cut.sections()[0].entries[1].writtenLength, 0u);
    EXPECT_EQ(cut.value("NODE>N1", "Plain"), "short");
    EXPECT_FALSE(cut.value("NODE>N1", "Orphan"));
    EXPECT_FALSE(cut.value("DB>N1:X", "DBName"));
}

TEST(KvtInstIni, NamesAndValuesThatWouldForgeALineAreRefused) {
    IniFile file;
    struct Case {
        const char* section;
        std::string key;
        std::string value;
    };
    const Case refused[] = {
        {"S", "PWD", "x\r\n[Other]"},
        {"S", "PWD", "x\ny=1"},
        {"S", "PWD", std::string("x\0y", 3)},
        {"S", "A=B", "1"},
        {"S", "[X]", "1"},
        {"S", ";K", "1"},
        {"S", "", "1"},
        {"S", " K", "1"},
        {"S]", "K", "1"},
        {"S\n", "K", "1"},
        {"S", "K", std::string(kMaxIniLine, 'v')},
    };
    for (const Case& c : refused) EXPECT_EQ(file.set(c.section, c.key, c.value), SQLO_CALL_FAILED) << c.key;
    EXPECT_TRUE(file.sections().empty());

    ASSERT_EQ(file.set("S", "K", " value with = and ; "), 0);
    ASSERT_EQ(file.set("s", "k", "second"), 0);  // the same key
    ASSERT_EQ(file.set("T[1", "K", ""), 0);
    IniFile back = parseIni(formatIni(file));
    EXPECT_EQ(back.value("S", "K"), "second");
    EXPECT_EQ(back.value("T[1", "K"), "");
    EXPECT_TRUE(file.removeKey("S", "K"));
    EXPECT_FALSE(file.removeKey("S", "K"));
    EXPECT_TRUE(file.removeSection("t[1"));
    EXPECT_EQ(file.sections().size(), 1u);
}

class KvtInstIniFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(createInstance(layout_), 0); }
    kvtinsttest::InstanceRoot root_{"inst1"};
    InstanceLayout layout_ = *InstanceLayout::make(root_.path(), "inst1");
};

TEST_F(KvtInstIniFile, TheWriterKeepsTheFileTheOwnersAndLosesNoChange) {
    const std::string ini = layout_.cliIni();
    auto setter = [&](const char* section) {
        return [&ini, section] {
            for (int i = 0; i < 30; ++i)
                if (updateIni(ini, [&](IniFile& f) { return f.set(section, "N" + std::to_string(i), "v"); }) != 0)
                    return 1;
            return 0;
        };
    };
    pid_t first = fork();
    if (first == 0) _exit(setter("ONE")());
    EXPECT_EQ(kvtinsttest::inChild(setter("TWO")), 0);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    IniFile file;
    ASSERT_EQ(readIni(ini, file), 0);
    for (const char* section : {"ONE", "TWO"}) {
        ASSERT_NE(file.section(section), nullptr) << section;
        EXPECT_EQ(file.section(section)->entries.size(), 30u) << section;
    }
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A change that fails leaves the file as it was; so does a refused write.
    std::string before = root_.folder().read("inst1/cfg/kvtcli.ini");
    EXPECT_EQ(updateIni(ini, [](IniFile& f) { return f.set("X", "K\n", "v"); }), SQLO_CALL_FAILED);
    IniFile bad;
    bad.addSection("A]B");
    EXPECT_EQ(writeIni(ini, bad), SQLO_CALL_FAILED);
    EXPECT_EQ(root_.folder().read("inst1/cfg/kvtcli.ini"), before);
    EXPECT_EQ(readIni(root_.folder().file("none.ini"), file), SQLO_NOT_FOUND);
}

TEST_F(KvtInstIniFile, NoWriterFollowsALinkPlantedAtItsFile) {
    // A link where a file of the instance belongs is replaced, never written
    // through: the file it points to stays as it was.
    zqtest::ScratchFolder elsewhere{"kvtinstlink"};
    const std::string outside = elsewhere.write("victim", "");
    struct Target {
        std::string path;
        std::function<int32_t()> write;
    };
    const Target targets[] = {
        {layout_.cliIni(), [&] { return updateIni(layout_.cliIni(), [](IniFile& f) { return f.set("S", "K", "v"); }); }},
        {layout_.nodeDirectory(),
         [&] { return addEntry(layout_.nodeDirectory(), DirectoryKind::Node, {{"name", "N1"}}); }},
        {layout_.nodesCfg(), [&] { return writeKvtnodes(layout_.nodesCfg(), {{0, "h", "c", 0, "", 3, ""}}); }},
        {layout_.dbmCfg(), [&] { return writeDefaultConfig(layout_.dbmCfg(), ConfigScope::DatabaseManager); }},
    };
    for (const Target& target : targets) {
        std::filesystem::remove(target.path);
        std::filesystem::create_symlink(outside, target.path);
        EXPECT_EQ(target.write(), 0) << target.path;
        EXPECT_EQ(elsewhere.read("victim"), "") << target.path;
        EXPECT_FALSE(std::filesystem::is_symlink(target.path)) << target.path;
    }
}

}  // namespace
