// The directory files: add, replace, remove and scan in file order, the
// entries refused by the schema, files that cannot be read, and two
// processes cataloguing into one directory at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "InstTestSupport.h"
#include "dirstore.h"
#include "instlayout.h"
#include "kvtnumbers.h"

using namespace kvt::inst;

namespace {

// Drives the directory files of a new instance through add, replace, remove, find and scan, and
// checks both the entries returned and the bytes on disk. The fixture creates the instance first,
// since the tests work on the files in its folders; root_ is declared ahead of layout_, which is
// built from its path. Refused entries and damaged files must leave the directory as it was. The
// last test lets two processes add to one file and checks that no entry is lost, doubled or out of
// order.
class KvtDirStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(createInstance(layout_), 0); }
    // Scans the file anew at each call, so the tests compare what is on disk, in file order.
    std::vector<std::string> aliases() {
        std::vector<DirEntry> entries;
        EXPECT_EQ(scanDirectory(layout_.databaseDirectory(), DirectoryKind::Database, entries), 0);
        std::vector<std::string> names;
        for (const DirEntry& entry : entries) names.push_back(entry.get("alias"));
        return names;
    }

    kvtinsttest::InstanceRoot root_{"inst1"};
    InstanceLayout layout_ = *InstanceLayout::make(root_.path(), "inst1");
};

TEST_F(KvtDirStore, EntriesKeepTheirFieldsAndTheirOrder) {
    const std::string dbs = layout_.databaseDirectory();
    // The comment holds the characters the file format itself uses, ';', '=' and '%', plus a text
    // that looks like an escape, "%41"; it must come back as written and not as "A".
    DirEntry sample{{"alias", "SAMPLE"},   {"database", "SAMPLE"},  {"path", layout_.nodeFolder(0)},
                    {"type", "0"},         {"authentication", "10"}, {"comment", "a; tricky=comment %41"},
                    {"catalogNode", "-1"}, {"nodeNumber", "0"},     {"principal", std::string(1024, 'p')}};
    ASSERT_EQ(addEntry(dbs, DirectoryKind::Database, sample), 0);
    ASSERT_EQ(addEntry(dbs, DirectoryKind::Database, {{"alias", "ZED"}, {"node", "NODE1"}, {"type", "1"}}), 0);
    // ABC is added after ZED, so a store that sorted its entries would fail the next check.
    ASSERT_EQ(addEntry(dbs, DirectoryKind::Database, {{"alias", "ABC"}}), 0);
    EXPECT_EQ(aliases(), (std::vector<std::string>{"SAMPLE", "ZED", "ABC"}));

    DirEntry back;
    ASSERT_EQ(findEntry(dbs, DirectoryKind::Database, "sample", back), 0);  // names without regard to case
    EXPECT_EQ(back.fields(), sample.fields());

    // A second entry of the same name is refused, whatever its case.
    EXPECT_EQ(addEntry(dbs, DirectoryKind::Database, {{"alias", "Sample"}}), SQLE_DIR_ENTRY_EXISTS);

    DirEntry changed{{"alias", "ZED"}, {"node", "NODE2"}, {"type", "1"}, {"comment", "moved"}};
    ASSERT_EQ(replaceEntry(dbs, DirectoryKind::Database, changed), 0);
    EXPECT_EQ(aliases(), (std::vector<std::string>{"SAMPLE", "ZED", "ABC"}));  // in place
    ASSERT_EQ(findEntry(dbs, DirectoryKind::Database, "ZED", back), 0);
    EXPECT_EQ(back.get("node"), "NODE2");

    ASSERT_EQ(removeEntry(dbs, DirectoryKind::Database, "SAMPLE"), 0);
    EXPECT_EQ(aliases(), (std::vector<std::string>{"ZED", "ABC"}));
    EXPECT_EQ(removeEntry(dbs, DirectoryKind::Database, "SAMPLE"), SQLE_DIR_ENTRY_NOT_FOUND);
    // Replacing an entry that is gone reports it as missing and does not add it again.
    EXPECT_EQ(replaceEntry(dbs, DirectoryKind::Database, sample), SQLE_DIR_ENTRY_NOT_FOUND);
    EXPECT_EQ(findEntry(dbs, DirectoryKind::Database, "SAMPLE", back), SQLE_DIR_ENTRY_NOT_FOUND);

    struct stat st {};
    ASSERT_EQ(stat(dbs.c_str(), &st), 0);
    // The mask drops the file type bits. The mode is read after several rewrites, so they must
    // keep the file closed to group and others too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KvtDirStore, TheFileIsOursAndReadsWithEitherLineEnd) {
    ASSERT_EQ(addEntry(layout_.dcsDirectory(), DirectoryKind::Dcs, {{"name", "DB1"}, {"comment", "a=b;c%"}}), 0);
    // The separators inside a value are written as escapes: '=' becomes %3D, ';' becomes %3B and
    // '%' becomes %25, so "a=b;c%" is stored as "a%3Db%3Bc%25".
    EXPECT_EQ(root_.folder().read("inst1/dir/dcs.dir"), "# kvt directory 1\nname=DB1;comment=a%3Db%3Bc%25\n");
    std::string path = root_.folder().write("inst1/dir/dcs.dir", "# kvt directory 1\r\nname=DB1\r\n# a note\r\nname=DBB\r\n");
    std::vector<DirEntry> entries;
    ASSERT_EQ(scanDirectory(path, DirectoryKind::Dcs, entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    // If the carriage return were kept, this name would read "DBB\r". The header and the note are
    // not counted as entries.
    EXPECT_EQ(entries[1].get("name"), "DBB");
}

TEST_F(KvtDirStore, EachDirectoryHasItsOwnSchema) {
    DirEntry tcpip{{"name", "NODE1"},  {"protocol", "3"},   {"host", "db.example.com"}, {"service", "50000"},
                   {"security", "0"},  {"system", "SYS1"},  {"osType", "18"},           {"nodeType", "U"}};
    ASSERT_EQ(addEntry(layout_.nodeDirectory(), DirectoryKind::Node, tcpip), 0);
    DirEntry admin{{"name", "ADM1"}, {"protocol", "7"}, {"computer", "COMPA"}, {"instance", "inst1"}, {"nodeType", "7"}};
    ASSERT_EQ(addEntry(layout_.adminNodeDirectory(), DirectoryKind::AdminNode, admin), 0);
    DirEntry dcs{{"name", "HOSTDB"}, {"targetDatabase", "TARGETDB"}, {"ar", "arlib"}, {"parameters", ",,,,,LOCALDATE"}};
    ASSERT_EQ(addEntry(layout_.dcsDirectory(), DirectoryKind::Dcs, dcs), 0);

    std::vector<DirEntry> entries;
    ASSERT_EQ(scanDirectory(layout_.nodeDirectory(), DirectoryKind::Node, entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fields(), tcpip.fields());
    // The vector still holds the node entry from the scan before; a size of 1 afterwards shows
    // that a scan replaces the content and does not append.
    ASSERT_EQ(scanDirectory(layout_.dcsDirectory(), DirectoryKind::Dcs, entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].get("parameters"), ",,,,,LOCALDATE");
    // A node entry's fields are not a database entry's.
    EXPECT_EQ(addEntry(layout_.databaseDirectory(), DirectoryKind::Database, tcpip), SQLO_CALL_FAILED);
}

// An entry is one line, so a line end inside a value would start another entry: the first case
// would add one named EVIL. Each case must be refused by the check, which also names the offending
// field, and by addEntry itself.
TEST_F(KvtDirStore, EntriesThatCouldForgeAnotherAreRefused) {
    const std::string nodes = layout_.nodeDirectory();
    struct Case {
        const char* what;
        DirEntry entry;
        const char* field;
    };
    const Case cases[] = {
        {"CR LF in a value", {{"name", "N1"}, {"comment", "x\r\nname=EVIL"}}, "comment"},
        {"LF in the name", {{"name", "N\n1"}}, "name"},
        {"NUL in a value", {{"name", "N1"}, {"host", std::string("h\0x", 3)}}, "host"},
        {"name too long", {{"name", "NINECHARS"}}, "name"},
        {"no name", {{"comment", "x"}}, "name"},
        {"unknown field", {{"name", "N1"}, {"password", "x"}}, "password"},
        {"number not a number", {{"name", "N1"}, {"protocol", "tcp"}}, "protocol"},
        {"number out of range", {{"name", "N1"}, {"adapter", "65536"}}, "adapter"},
        {"host too long", {{"name", "N1"}, {"host", std::string(256, 'h')}}, "host"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(checkEntry(DirectoryKind::Node, c.entry, &why), SQLO_CALL_FAILED) << c.what;
        EXPECT_EQ(why, c.field) << c.what;
        EXPECT_EQ(addEntry(nodes, DirectoryKind::Node, c.entry), SQLO_CALL_FAILED) << c.what;
    }
    std::vector<DirEntry> entries;
    // A scan of a missing file returns SQLO_NOT_FOUND, so the 0 here shows that the instance
    // starts with a node directory, and the refused entries left it empty.
    ASSERT_EQ(scanDirectory(nodes, DirectoryKind::Node, entries), 0);
    EXPECT_TRUE(entries.empty());
}

TEST_F(KvtDirStore, AFileThatCannotBeReadIsRefusedAndNotRewritten) {
    const std::string damaged[] = {
        "name=N1;comment=%4\n",        // a cut escape
        "name=N1;comment=%G1\n",       // not hex
        "name=N1;name=N2\n",           // a field twice
        "name=N1;bogus=1\n",           // not in the schema
        "comment=no name\n",           // no key
        "name=N1;protocol\n",          // no '='
        "name=N1;comment=%0A\n",       // an escaped line end
        "# kvt directory 2\nname=N1\n",  // another format version
    };
    for (const std::string& text : damaged) {
        std::string path = root_.folder().write("inst1/dir/nodes.dir", text);
        std::vector<DirEntry> entries;
        EXPECT_EQ(scanDirectory(path, DirectoryKind::Node, entries), SQLE_DIR_FILE_NOT_VALID) << text;
        // An add has to read the old entries first, so a damaged file stops it before anything is
        // written, and the damaged text remains for inspection.
        EXPECT_EQ(addEntry(path, DirectoryKind::Node, {{"name", "N9"}}), SQLE_DIR_FILE_NOT_VALID) << text;
        EXPECT_EQ(root_.folder().read("inst1/dir/nodes.dir"), text);
    }
    std::vector<DirEntry> entries;
    EXPECT_EQ(scanDirectory(root_.folder().file("inst1/dir/none.dir"), DirectoryKind::Node, entries), SQLO_NOT_FOUND);
    // Removing from a missing directory counts as a missing entry, unlike the scan above, and
    // creates no file.
    EXPECT_EQ(removeEntry(root_.folder().file("inst1/dir/none.dir"), DirectoryKind::Node, "N1"),
              SQLE_DIR_ENTRY_NOT_FOUND);
    EXPECT_FALSE(root_.folder().exists("inst1/dir/none.dir"));
}

TEST_F(KvtDirStore, TwoProcessesCataloguingAtOnceBothLand) {
    // Returns the work of one process: a hundred entries named by its prefix and a number, such as
    // A0 to A99. The different prefixes keep the two processes from refusing each other's entries
    // as duplicates.
    auto catalogue = [this](char prefix) {
        return [this, prefix] {
            for (int i = 0; i < 100; ++i) {
                std::string alias = std::string(1, prefix) + std::to_string(i);
                if (addEntry(layout_.databaseDirectory(), DirectoryKind::Database,
                             {{"alias", alias}, {"database", alias}, {"type", "0"}}) != 0)
                    return 1;
            }
            return 0;
        };
    };
    pid_t first = fork();
    // Forked by hand so that it runs while inChild waits for the second process; _exit skips the
    // teardown of the fixture, which the parent still needs.
    if (first == 0) _exit(catalogue('A')());
    int second = kvtinsttest::inChild(catalogue('B'));
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::string> names = aliases();
    ASSERT_EQ(names.size(), 200u);
    std::sort(names.begin(), names.end());
    // In a sorted list equal names stand side by side, so finding no such pair means that all 200
    // aliases differ.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // Each process's entries in the order it added them.
    int nextA = 0, nextB = 0;
    // The directory is scanned again because names has been sorted and no longer shows the file's
    // order.
    for (const std::string& alias : aliases()) {
        // The entries of both processes may be mixed in any way, so each prefix has its own
        // counter: A0, B0, B1, A1 passes, while A1 before A0 fails.
        int& next = alias[0] == 'A' ? nextA : nextB;
        EXPECT_EQ(alias.substr(1), std::to_string(next++));
    }
}

}  // namespace
