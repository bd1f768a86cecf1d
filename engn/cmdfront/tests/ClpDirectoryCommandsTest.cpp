// The directory commands on a test instance's directory files: catalogued
// entries as the listings show them beside the directory store's own scan,
// the uncatalogues that empty the directories, the directory cache notice,
// and the listings of entries that the test writes into the files itself.
#include "ClpDirectoryRig.h"
#include "cfgfile.h"
#include "clpactions.h"
#include "dirstore.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace {

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

// Gives the tests a second way to read a directory: the store scans the file itself, so a listing
// on the screen can be compared with entries that never passed through the command front end.
class ClpDirectoryCommands : public clptest::ClpDirectoryRig {
protected:
    // Uses EXPECT because a gtest ASSERT cannot leave a function that returns a value. A failed
    // scan is recorded and the caller still gets a vector, so callers check its size before they
    // index it.
    std::vector<DirEntry> scan(const std::string& path, DirectoryKind kind) {
        std::vector<DirEntry> entries;
        EXPECT_EQ(kvt::inst::scanDirectory(path, kind, entries), 0) << path;
        return entries;
    }
    // Runs before the script whose notices the test checks. The ASSERT leaves only this helper, so
    // after a failed update the test is marked failed but carries on.
    void setDirCache(const char* value) {
        ASSERT_EQ(kvt::inst::updateConfig(m_install.layout().dbmCfg(), kvt::inst::ConfigScope::DatabaseManager,
                                          [&](kvt::inst::ConfigBlock& b) { return b.set("DIR_CACHE", value); }),
                  0);
    }
    // The text must not be longer than the width: the subtraction is unsigned and would wrap to a
    // huge count.
    static std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }
};

TEST_F(ClpDirectoryCommands, CataloguedEntriesAreListedAsTheStoreHoldsThem) {
    useLabelCatalogue();
    setDirCache("0");
    // One script holds all six statements, so a single screen carries every result. The node comes
    // first because the database entry names it.
    ASSERT_EQ(runScript("CATALOG TCPIP NODE n1 REMOTE h SERVER 50000\n"
                        "CATALOG DATABASE d1 AS a1 AT NODE n1 WITH \"c\"\n"
                        "CATALOG DCS DATABASE d1 AS t1\n"
                        "LIST NODE DIRECTORY SHOW DETAIL\n"
                        "LIST DATABASE DIRECTORY\n"
                        "LIST DCS DIRECTORY\n"),
              0)
        << clptest::screen();
    EXPECT_EQ(m_result.sqlcode, 0) << clptest::screen();
    const auto lines = labels();
    // Each command reported its success with its name text.
    EXPECT_EQ(count(lines, 1000), 3u) << clptest::screen();
    EXPECT_EQ(value(lines, 1000), "CATALOG TCPIP NODE");

    const std::vector<DirEntry> nodes = scan(m_install.layout().nodeDirectory(), DirectoryKind::Node);
    // An ASSERT here, as the next checks read nodes[0] and must not run on an empty vector.
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(value(lines, 4523), "1");
    // The expected text comes from the stored entry and not from the typed n1, so the check does
    // not depend on the case in which the name is kept. The name fills eight columns, while the
    // comment below has no padding.
    EXPECT_EQ(value(lines, 4562), padded(nodes[0].get("name"), 8));
    EXPECT_EQ(value(lines, 4563), nodes[0].get("comment"));
    EXPECT_EQ(value(lines, 4564), "T4508");  // TCP/IP
    EXPECT_EQ(value(lines, 4588), "T4513");
    EXPECT_EQ(value(lines, 4571), nodes[0].get("host"));
    EXPECT_EQ(value(lines, 4572), padded(nodes[0].get("service"), 14));
    EXPECT_EQ(value(lines, 4584), "T802");  // no operating-system type given
    EXPECT_EQ(count(lines, 4574), 0u);

    const std::vector<DirEntry> databases = scan(m_install.layout().databaseDirectory(), DirectoryKind::Database);
    ASSERT_EQ(databases.size(), 1u);
    EXPECT_EQ(value(lines, 4528), padded(databases[0].get("alias"), 8));
    EXPECT_EQ(value(lines, 4529), padded(databases[0].get("database"), 8));
    EXPECT_EQ(value(lines, 4532), padded(databases[0].get("node"), 8));
    EXPECT_EQ(value(lines, 4534), databases[0].get("comment"));
    // The literal pins down the typed comment; the comparison above would also hold if the store
    // and the listing were both empty.
    EXPECT_EQ(value(lines, 4534), "c");
    EXPECT_EQ(value(lines, 4535), "T4501");  // remote
    EXPECT_EQ(count(lines, 4536), 0u);       // no authentication given

    const std::vector<DirEntry> dcs = scan(m_install.layout().dcsDirectory(), DirectoryKind::Dcs);
    ASSERT_EQ(dcs.size(), 1u);
    EXPECT_EQ(value(lines, 4543), dcs[0].get("name"));
    EXPECT_EQ(value(lines, 4544), dcs[0].get("targetDatabase"));
    // The statement typed no release, yet the listing shows one, as four hexadecimal digits:
    // 0x0100 is 256.
    EXPECT_EQ(value(lines, 4548), "0x0100");

    // Without this the three success lines of the catalogues would be counted again below, giving
    // six.
    clptest::screen().clear();
    // The DCS entry is removed by its database name d1, but the database by its alias a1.
    ASSERT_EQ(runScript("UNCATALOG DCS DATABASE d1\nUNCATALOG DATABASE a1\nUNCATALOG NODE n1\n"), 0);
    EXPECT_EQ(count(labels(), 1000), 3u) << clptest::screen();
    EXPECT_EQ(clptest::screen().find("H1056"), std::string::npos) << "the cache is off";
    // scan() also expects a zero return, so an emptied directory file must still open and scan
    // without error.
    EXPECT_TRUE(scan(m_install.layout().nodeDirectory(), DirectoryKind::Node).empty());
    EXPECT_TRUE(scan(m_install.layout().databaseDirectory(), DirectoryKind::Database).empty());
    EXPECT_TRUE(scan(m_install.layout().dcsDirectory(), DirectoryKind::Dcs).empty());
}

TEST_F(ClpDirectoryCommands, TheDirectoryCacheNoticeFollowsOnlySuccessfulChanges) {
    useLabelCatalogue();
    setDirCache("1");
    // The failing statement stands before the last one, so the final uncatalogue also shows that a
    // script goes on after an error and still returns 0.
    ASSERT_EQ(runScript("CATALOG LOCAL NODE l1\n"
                        "CATALOG DATABASE d1 AS a1 AT NODE l1\n"
                        "CHANGE DATABASE a1 COMMENT WITH \"new\"\n"
                        "UNCATALOG NODE nosuch\n"
                        "UNCATALOG NODE l1\n"),
              0);
    const auto lines = labels();
    // Catalogue node, catalogue database, then the uncatalogue: each with the
    // notice after its success line; the comment change and the failure none.
    std::vector<int> order;
    const std::string& s = clptest::screen();
    // Stops at each '1' or 'H' and tests for a full marker there, which keeps the two kinds in
    // screen order. The '1' inside H1056 is visited too, but does not start "1000=[", so no notice
    // is counted twice.
    for (size_t at = 0; (at = s.find_first_of("1H", at)) != std::string::npos; ++at) {
        if (s.compare(at, 6, "1000=[") == 0) order.push_back(1000);
        if (s.compare(at, 5, "H1056") == 0) order.push_back(1056);
    }
    EXPECT_EQ(order, (std::vector<int>{1000, 1056, 1000, 1056, 1000, 1000, 1056})) << s;
    EXPECT_NE(s.find("NOSUCH"), std::string::npos) << "the failure is reported";
    // The flag outlasts the successful statement that follows the failure. The mask lets other
    // exit flags be set as well.
    EXPECT_EQ(clp_exit_flags.load() & CLP_EXIT_ERROR, CLP_EXIT_ERROR);
}

TEST_F(ClpDirectoryCommands, ALocalNodeTakesItsInstanceAndTheAdminFlagIsCleared) {
    useLabelCatalogue();
    setDirCache("0");
    setVariable(SQLO_ENV_LOCAL_INSTANCE, "");
    // The ADMIN statement is last, so the flag read at the end of the test is the one that this
    // statement left behind.
    ASSERT_EQ(runScript("CATALOG LOCAL NODE l1\nCATALOG LOCAL NODE l3 INSTANCE other\nCATALOG ADMIN LOCAL NODE l2\n"), 0);
    EXPECT_EQ(m_result.sqlcode, 0) << clptest::screen();
    DirEntry entry;
    ASSERT_EQ(kvt::inst::findEntry(m_install.layout().nodeDirectory(), DirectoryKind::Node, "L1", entry), 0);
    EXPECT_EQ(entry.get("instance"), "KVTT");  // the current instance, from the parse
    // An admin node is kept in a directory file of its own, with its own kind, so it is not looked
    // up among the ordinary nodes.
    ASSERT_EQ(kvt::inst::findEntry(m_install.layout().adminNodeDirectory(), DirectoryKind::AdminNode, "L2", entry), 0);
    EXPECT_EQ(entry.get("instance"), "LOCAL");  // none given, none set
    ASSERT_EQ(kvt::inst::findEntry(m_install.layout().nodeDirectory(), DirectoryKind::Node, "L3", entry), 0);
    EXPECT_EQ(entry.get("instance"), "other");  // as typed
    EXPECT_EQ(clp_get_number(clp_parm(0x0, 4)), 0u) << "the ADMIN flag is cleared after the call";
}

}  // namespace
