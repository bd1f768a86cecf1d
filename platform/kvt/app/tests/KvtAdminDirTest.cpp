// The directory calls on a test instance: catalogue, scans with their
// bytes, duplicates, uncatalogue, missing directory files, the name rule,
// scan handles, indirect entries from the local database directory.
#include <filesystem>
#include <vector>

#include "AdminTesting.h"
#include "KvtTestInstall.h"
#include "dirstore.h"

namespace {

using namespace kvtapptest;

// Catalogues nodes, databases and DCS entries through the directory calls and reads them back
// through scans, checking the SQL codes as well as the bytes handed out. Each test gets a fixture
// object with an installation of its own, whose directories start empty. The scan helpers open a
// scan, fetch as many entries as the open counted, copy them and close the scan, because open
// scans are limited in number. Fields are mostly compared by offset and width, so the tests hold
// the record layout and its padding as well as the values.
class KvtAdminDir : public testing::Test {
protected:
    zqtest::KvtTestInstall m_install{1, {}, {}};

    // The node directory's entries as a scan hands them out.
    std::vector<sqleninfo_dx> nodes(uint16_t scope = SQLE_SCAN_INSTANCE_NODES) {
        std::vector<sqleninfo_dx> out;
        // The count starts at 0, so a failed open that leaves it alone fetches nothing. The helper
        // returns a value, which rules out ASSERT, so failures are recorded with EXPECT and it
        // runs on to the close.
        uint16_t handle = 0, count = 0;
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlenops_dx(&handle, scope, &count, ca); }), 0);
        for (uint16_t i = 0; i < count; ++i) {
            sqleninfo_dx* entry = nullptr;
            EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlengne_dx(handle, &entry, ca); }), 0);
            // The call only points `entry` at a record of the interface's, so the record is copied
            // before the scan is closed.
            out.push_back(*entry);
        }
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlencls_dx(handle, ca); }), 0);
        return out;
    }
    // With the default path this lists what the catalogue calls wrote; with a root it lists the
    // local database directory under that root.
    std::vector<sqledinfo_dx> databases(const char* path = "") {
        std::vector<sqledinfo_dx> out;
        uint16_t handle = 0, count = 0;
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd_dx(path, &handle, 8, &count, ca); }), 0);
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo_dx* entry = nullptr;
            EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledgne_dx(handle, &entry, ca); }), 0);
            out.push_back(*entry);
        }
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledcls_dx(handle, ca); }), 0);
        return out;
    }
    // The DCS scan has no handle: open, fetch and close all work on one implied scan, so two of
    // them cannot be told apart.
    std::vector<sql_dir_entry> dcsEntries() {
        std::vector<sql_dir_entry> out;
        int16_t count = 0;
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlegdsc_api(&count, ca); }), 0);
        for (int16_t i = 0; i < count; ++i) {
            // Unlike the other scans, this fetch fills a record of the caller's, which goes in
            // with its structure id set and the rest zero.
            sql_dir_entry entry = dcsRecord("");
            // Goes in as the number of entries wanted and comes back as the number delivered.
            int16_t one = 1;
            EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlegdgt_api(&one, &entry, ca); }), 0);
            EXPECT_EQ(one, 1);
            out.push_back(entry);
        }
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlegdcl_api(ca); }), 0);
        return out;
    }
    // The alias and the database name are the same here. NODE1 need not be catalogued first: the
    // test of an alias in a scan calls this with an empty node directory.
    int32_t catalogSales() {
        return sqlcodeOf([](sqlca* ca) {
            return sqlecadb_api("SALES", "SALES", SQLE_REMOTE, "NODE1", nullptr, nullptr, 2, nullptr, ca);
        });
    }
    // Uses the name SALES again; the DCS directory is separate, so it does not clash with the
    // database alias.
    int32_t catalogSalesDcs() {
        sql_dir_entry dcs = dcsRecord("SALES");
        return sqlcodeOf([&](sqlca* ca) { return sqlegdad_api(&dcs, ca); });
    }
    // Adds a database to the local database directory on the instance root.
    void addLocalDatabase(const std::string& name, const std::string& root) {
        // Writes the entry straight into the directory file through the directory store, with no
        // database made behind it. The indirect entries below need only the entry.
        const auto layout = kvt::inst::InstanceLayout::make(root, "KVTT");
        // The folder is made first so that the directory file has a place to go.
        std::filesystem::create_directories(layout->localDatabaseDirectory(0));
        ASSERT_EQ(kvt::inst::addEntry(layout->localDatabaseDirectoryFile(0), kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", name}, {"database", name}, {"internalName", "DB00001"},
                                       {"dbType", "KVT 8.1.5"}, {"catalogNode", "0"}, {"nodeNumber", "0"}}),
                  0);
    }
};

// A byte range of a record as text.
template <typename Record>
std::string bytesAt(const Record& record, size_t offset, size_t width) {
    // The width is given, so zero bytes stay in the text: offset 37 and width 9 of a DCS entry
    // give SALES and four zero bytes.
    return std::string(reinterpret_cast<const char*>(&record) + offset, width);
}
template <typename Record>
int16_t i16At(const Record& record, size_t offset) {
    // Copied byte by byte into a variable, which works at an offset of any alignment and reads the
    // number in the machine's own byte order.
    int16_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    return value;
}

TEST_F(KvtAdminDir, CataloguedEntriesScanFieldByField) {
    ASSERT_EQ(catalogTcpip("NODE1", "SRVHOST01", "50000"), 0);
    ASSERT_EQ(catalogSales(), 0);
    ASSERT_EQ(catalogSalesDcs(), 0);

    const std::vector<sqleninfo_dx> node = nodes();
    ASSERT_EQ(node.size(), 1u);
    // Text in node and database entries is filled with blanks to its full width and has no
    // terminating zero, so the five letters of NODE1 are followed by three blanks.
    EXPECT_EQ(bytesAt(node[0], 0, 8), "NODE1   ");
    EXPECT_EQ(node[0].protocol, SQLE_PROTOCOL_TCPIP);
    EXPECT_EQ(bytesAt(node[0], offsetof(sqleninfo_dx, hostname), 255), padded("SRVHOST01", 255));
    EXPECT_EQ(bytesAt(node[0], offsetof(sqleninfo_dx, service_name), 14), padded("50000", 14));
    EXPECT_EQ(bytesAt(node[0], offsetof(sqleninfo_dx, comment), 30), std::string(30, ' '));

    const std::vector<sqledinfo_dx> db = databases();
    ASSERT_EQ(db.size(), 1u);
    EXPECT_EQ(bytesAt(db[0], 0, 8), "SALES   ");
    EXPECT_EQ(bytesAt(db[0], 8, 8), "SALES   ");
    // This entry names a node, at offset 36, and no path, so the 12-byte path field is blank.
    EXPECT_EQ(bytesAt(db[0], 16, 12), std::string(12, ' '));
    EXPECT_EQ(bytesAt(db[0], 36, 8), "NODE1   ");
    EXPECT_EQ(bytesAt(db[0], 64, 30), std::string(30, ' '));
    // The entry type is a character, not a number: "1" for this remote entry, "0" for the indirect
    // one in a later test.
    EXPECT_EQ(bytesAt(db[0], 96, 1), "1");
    EXPECT_EQ(i16At(db[0], 98), 2);
    EXPECT_EQ(bytesAt(db[0], 100, 255), std::string(255, ' '));
    EXPECT_EQ(bytesAt(db[0], 355, 1024), std::string(1024, ' '));
    // This remote entry has -1 here, while the indirect entry of a later test has 0. From offset
    // 1384 on, unused bytes are zero instead of blank, and the next check covers all 580 of them.
    EXPECT_EQ(i16At(db[0], 1380), -1);
    // The extended part: no long name and no path, zero to the end.
    EXPECT_EQ(bytesAt(db[0], 1384, 1964 - 1384), std::string(1964 - 1384, '\0'));
    // The short entry is the extended one's first 1384 bytes.
    uint16_t handle = 0, count = 0;
    sqledinfo* shortEntry = nullptr;
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd(nullptr, &handle, &count, ca); }), 0);
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledgne(handle, &shortEntry, ca); }), 0);
    // Compares whole records, including any bytes between the fields, so both kinds of scan must
    // fill those alike. The close comes after it because the entry belongs to the open scan.
    EXPECT_EQ(std::memcmp(shortEntry, &db[0], sizeof(sqledinfo)), 0);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledcls(handle, ca); }), 0);

    const std::vector<sql_dir_entry> dcs = dcsEntries();
    ASSERT_EQ(dcs.size(), 1u);
    EXPECT_EQ(i16At(dcs[0], 0), 0x0100);
    // DCS records are padded with zeros, not blanks. The length of 9 is passed because a string
    // made from the literal alone would stop at the first zero.
    EXPECT_EQ(bytesAt(dcs[0], 37, 9), std::string("SALES\0\0\0\0", 9));
    // The three widths add up to 541 bytes, offsets 46 to 586, all zero as only the name was
    // given.
    EXPECT_EQ(bytesAt(dcs[0], 46, 19 + 9 + 513), std::string(19 + 9 + 513, '\0'));
}

TEST_F(KvtAdminDir, SecondCatalogueIsADuplicateAndUncatalogueTwiceIsNotFound) {
    ASSERT_EQ(catalogTcpip("NODE1", "SRVHOST01", "50000"), 0);
    ASSERT_EQ(catalogSales(), 0);
    ASSERT_EQ(catalogSalesDcs(), 0);
    // The name alone decides, whatever its case: another host and service do not make node1 a
    // different node from NODE1.
    EXPECT_EQ(catalogTcpip("node1", "OTHER", "1"), SQLE_RC_DUPLICATE_NODE);
    EXPECT_EQ(catalogSales(), SQLE_RC_DUPLICATE_ALIAS);
    EXPECT_EQ(catalogSalesDcs(), SQLE_RC_DUPLICATE_DCS);

    // The three uncatalogue calls share one signature, so a single loop runs the same steps on
    // each directory.
    struct Case {
        int (*uncatalog)(const char*, sqlca*);
        const char* name;
        int32_t absent;
    };
    for (const Case& c : {Case{sqleuncn_api, "node1", SQLE_RC_NODE_NOT_FOUND},
                          Case{sqleuncd_api, "SALES", SQLE_RC_ALIAS_NOT_FOUND},
                          Case{sqlegdel_api, "sales", SQLE_RC_DCS_NOT_FOUND}}) {
        sqlca ca;
        EXPECT_EQ(sqlcodeOf([&](sqlca* a) { return c.uncatalog(c.name, a); }), 0) << c.name;
        // Called directly because sqlcodeOf keeps its sqlca to itself and the message token is
        // needed here. The call returns 0 although the name is gone: the failure is reported in
        // sqlcode.
        ASSERT_EQ(c.uncatalog(c.name, &ca), 0);
        // The token is expected in upper case even where the call was given node1 or sales, and is
        // read by its length, sqlerrml.
        EXPECT_EQ(ca.sqlcode, c.absent) << c.name;
        // The name is the code's token.
        EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), std::string(c.name) == "node1" ? "NODE1" : "SALES");
    }
    EXPECT_TRUE(nodes().empty());
    EXPECT_TRUE(databases().empty());
    EXPECT_TRUE(dcsEntries().empty());
}

// A missing directory file is an error with a code for each directory, unlike an empty one, which
// opens with a count of 0.
TEST_F(KvtAdminDir, ScansOfRemovedDirectoryFilesFail) {
    const auto& layout = m_install.layout();
    for (const std::string& file : {layout.nodeDirectory(), layout.databaseDirectory(), layout.dcsDirectory()})
        std::filesystem::remove(file);
    uint16_t handle = 0, count = 0;
    int16_t dcsCount = 0;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlenops_dx(&handle, SQLE_SCAN_INSTANCE_NODES, &count, ca); }),
              SQLE_RC_NODE_DIR_MISSING);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd_dx(nullptr, &handle, 8, &count, ca); }), SQLE_RC_DB_DIR_MISSING);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlegdsc_api(&dcsCount, ca); }), SQLE_RC_DCS_DIR_MISSING);
    // Uncatalogue finds no directory either; a catalogue makes the file anew.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqleuncd_api("SALES", ca); }), SQLE_RC_DB_DIR_MISSING);
    // Only the node directory comes back with this; the other two files stay removed.
    ASSERT_EQ(catalogTcpip("NODE1", "SRVHOST01", "50000"), 0);
    EXPECT_EQ(nodes().size(), 1u);
}

TEST_F(KvtAdminDir, EmptyDirectoriesOpenWithNoEntries) {
    EXPECT_TRUE(nodes().empty());
    // The administration nodes are a directory of their own with a scan scope of their own, so it
    // is checked apart.
    EXPECT_TRUE(nodes(SQLE_SCAN_ADMIN_NODES).empty());
    EXPECT_TRUE(databases().empty());
    EXPECT_TRUE(dcsEntries().empty());
}

TEST_F(KvtAdminDir, NamesFollowTheRuleAndAreStoredUpperCase) {
    // In order: empty, a digit first, nine characters where eight fit, a blank, a line end, and
    // two with characters outside the allowed set.
    for (const char* bad : {"", "1NODE", "NODE12345", "NO DE", "NO\nDE", "NODE;X=1", "N%41"})
        EXPECT_EQ(catalogTcpip(bad, "SRVHOST01", "50000"), SQLE_RC_INVALID_NAME) << bad;
    // The alias follows the same rule. SALES_TOO_LONG has only allowed characters and fails by its
    // length of 14.
    for (const char* bad : {"", "9SALES", "SALES_TOO_LONG", "../X"})
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) {
                      return sqlecadb_api(bad, nullptr, SQLE_REMOTE, "NODE1", nullptr, nullptr, 0, nullptr, ca);
                  }),
                  SQLE_RC_INVALID_NAME)
            << bad;
    // The name is checked before it is looked up, so the answer is an invalid name and not a node
    // that was not found.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqleuncn_api("a/b", ca); }), SQLE_RC_INVALID_NAME);
    // Shows what the rule lets through: a letter first, then @, #, $, _ and digits. The six
    // characters are stored as N@#$_1 and two blanks.
    ASSERT_EQ(catalogTcpip("n@#$_1", "host", "1"), 0);
    ASSERT_EQ(nodes().size(), 1u);
    EXPECT_EQ(bytesAt(nodes()[0], 0, 8), "N@#$_1  ");
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqleuncn_api("N@#$_1", ca); }), 0);
}

TEST_F(KvtAdminDir, RecordsThatAreNotValidChangeNothing) {
    // Protocol 9 is the only wrong value in this first record, and the token names the field that
    // was refused.
    sqle_node_struct node = nodeRecord("NODE2", 9);
    sqle_node_tcpip tcpip = tcpipRecord("SRVHOST01", "50000");
    sqlca ca;
    ASSERT_EQ(sqlectnd_api(&node, &tcpip, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "protocol");
    // The protocol is put right so that the next refusal can come only from the host name.
    node.protocol = SQLE_PROTOCOL_TCPIP;
    // A host name that fills its field without an end, a line end in a comment.
    std::memset(tcpip.hostname, 'h', sizeof tcpip.hostname);
    EXPECT_EQ(sqlcodeOf([&](sqlca* a) { return sqlectnd_api(&node, &tcpip, a); }), SQLE_RC_PARAMETER_NOT_VALID);
    // The host name is restored before the comment is spoiled, so that each case has one wrong
    // field.
    tcpip = tcpipRecord("SRVHOST01", "50000");
    copyText(node.comment, sizeof node.comment, "one\nname=X");
    EXPECT_EQ(sqlcodeOf([&](sqlca* a) { return sqlectnd_api(&node, &tcpip, a); }), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(sqlcodeOf([](sqlca* a) {
                  return sqlecadb_api("SALES", nullptr, SQLE_REMOTE, "NODE1", nullptr, "a\rb", 0, nullptr, a);
              }),
              SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(sqlcodeOf([](sqlca* a) {
                  return sqlecadb_api("SALES", nullptr, '7', "NODE1", nullptr, nullptr, 0, nullptr, a);
              }),
              SQLE_RC_PARAMETER_NOT_VALID);
    // Without an sqlca there is nowhere to put a code, so the return value itself reports the
    // failure.
    EXPECT_EQ(sqlectnd_api(&node, &tcpip, nullptr), -1);
    // Looks at both directories once all the refusals are done: none of them may have left an
    // entry behind.
    EXPECT_TRUE(nodes().empty());
    EXPECT_TRUE(databases().empty());
}

TEST_F(KvtAdminDir, ProtocolAndExtensionRecordsReachTheScanEntry) {
    // Sends one node through the extended call, which takes a protocol record and an extension
    // record, and follows the fields of both into the scan entry.
    sqle_node_struct node = nodeRecord("NB1", SQLE_PROTOCOL_NETBIOS);
    sqle_node_netb netbios{};
    netbios.adapter = 3;
    copyText(netbios.remote_nname, sizeof netbios.remote_nname, "SERVER1");
    sqle_node_ext ext{};
    copyText(ext.remote_instance, sizeof ext.remote_instance, "REMI");
    copyText(ext.system_name, sizeof ext.system_name, "SYSTEM9");
    ext.os_type = 18;
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlectnd_dx(&node, &netbios, SQLE_NODE_DIR_ADMIN, &ext, ca); }), 0);
    // The node went to the administration directory alone, so the instance's scan must not show
    // it.
    EXPECT_TRUE(nodes().empty());
    const std::vector<sqleninfo_dx> admin = nodes(SQLE_SCAN_ADMIN_NODES);
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_EQ(admin[0].adapter_number, 3);
    // The entry has one field for partner names: the NetBIOS record's remote_nname comes out as
    // partner_lu.
    EXPECT_EQ(bytesAt(admin[0], offsetof(sqleninfo_dx, partner_lu), 8), "SERVER1 ");
    EXPECT_EQ(bytesAt(admin[0], offsetof(sqleninfo_dx, remote_instname), 8), "REMI    ");
    EXPECT_EQ(bytesAt(admin[0], offsetof(sqleninfo_dx, system_name), 21), padded("SYSTEM9", 21));
    EXPECT_EQ(admin[0].os_type, 18);
    ASSERT_EQ(catalogLocal("LOC1", "KVTT"), 0);
    // The first entry is the local node, the only one in this directory, since the NetBIOS node is
    // in the other.
    EXPECT_EQ(bytesAt(nodes()[0], offsetof(sqleninfo_dx, instance_name), 8), "KVTT    ");
    // The records are the ones accepted above, so the refusal is for the directory number 3.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlectnd_dx(&node, &netbios, 3, &ext, ca); }),
              SQLE_RC_PARAMETER_NOT_VALID);
}

TEST_F(KvtAdminDir, ScanHandlesAreCheckedAndLimited) {
    ASSERT_EQ(catalogTcpip("NODE1", "SRVHOST01", "50000"), 0);
    std::vector<uint16_t> handles;
    uint16_t handle = 0, count = 0;
    // Takes up every node scan there is, so the open after the loop must be refused. It also
    // relies on no earlier test having left one open.
    for (int i = 0; i < SQLE_MAX_SCANS; ++i) {
        ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlenops_dx(&handle, SQLE_SCAN_INSTANCE_NODES, &count, ca); }), 0);
        handles.push_back(handle);
    }
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlenops_dx(&handle, SQLE_SCAN_INSTANCE_NODES, &count, ca); }),
              SQLE_RC_TOO_MANY_SCANS);
    // The database scans are a kind of their own.
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd(nullptr, &handle, &count, ca); }), 0);
    // This scan could be opened while all node scans were in use, which shows that the limit is
    // counted for each kind.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledcls(handle, ca); }), 0);
    sqleninfo_dx* entry = nullptr;
    // One node is catalogued, so the first fetch delivers it and the second reports the end. The
    // position belongs to this scan, whatever the others have read.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlengne_dx(handles[3], &entry, ca); }), 0);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlengne_dx(handles[3], &entry, ca); }), SQLE_RC_NO_MORE_ENTRIES);
    for (uint16_t h : handles) EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlencls_dx(h, ca); }), 0);
    // A handle that has been closed gets the same code as numbers that name no open scan.
    for (uint16_t h : {handles[0], uint16_t{0}, uint16_t{17}, uint16_t{0xFFFF}})
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlengne_dx(h, &entry, ca); }), SQLE_RC_BAD_SCAN_HANDLE) << h;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlencls_dx(handles[0], ca); }), SQLE_RC_BAD_SCAN_HANDLE);
    // The DCS close takes no handle, and with no scan open it gives the bad-handle code too.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlegdcl_api(ca); }), SQLE_RC_BAD_SCAN_HANDLE);
}

TEST_F(KvtAdminDir, IndirectEntriesNameADatabaseOfTheLocalDirectory) {
    // An indirect entry refers to a database in the local directory, so it is refused while that
    // directory does not list TKLTBC.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlectdd_api("TKLTBC", nullptr, SQLE_INDIRECT, nullptr, nullptr, "x", 0, ca); }),
              SQLE_RC_ALIAS_NOT_FOUND);
    addLocalDatabase("TKLTBC", m_install.root());
    // The same kind of entry is accepted now. No path is passed, yet the database is found under
    // the installation's root.
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlectdd("TKLTBC", "tk", SQLE_INDIRECT, nullptr, nullptr, "sample", 0, ca); }),
              0);
    std::vector<sqledinfo_dx> db = databases();
    ASSERT_EQ(db.size(), 1u);
    EXPECT_EQ(bytesAt(db[0], 0, 8), "TK      ");
    // The internal name was not passed to the catalogue call; it comes from the local directory's
    // entry.
    EXPECT_EQ(bytesAt(db[0], 28, 8), "DB00001 ");
    EXPECT_EQ(bytesAt(db[0], 64, 30), padded("sample", 30));
    EXPECT_EQ(bytesAt(db[0], 96, 1), "0");
    EXPECT_EQ(i16At(db[0], 1380), 0);
    // The root is longer than the 12-byte field: that stays blank, the whole path is at 1412.
    EXPECT_EQ(bytesAt(db[0], 16, 12), std::string(12, ' '));
    // This field ends with a zero, so it is read as a plain C string, unlike the blank-padded
    // ones.
    EXPECT_EQ(std::string(db[0].path), m_install.root());
    // The comment changes; a scan of the local directory on the path lists the database.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqledcgd_api("tk", "", "new", ca); }), 0);
    EXPECT_EQ(bytesAt(databases()[0], 64, 30), padded("new", 30));
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqledcgd_api("NONE", nullptr, "new", ca); }), SQLE_RC_ALIAS_NOT_FOUND);
    const std::vector<sqledinfo_dx> local = databases(m_install.root().c_str());
    ASSERT_EQ(local.size(), 1u);
    // The local directory lists the database under its own name; the alias TK exists only in the
    // directory scanned before.
    EXPECT_EQ(bytesAt(local[0], 0, 8), "TKLTBC  ");
    uint16_t handle = 0, count = 0;
    // A path with no database directory is an error, not a scan with no entries.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd("/no/such/root", &handle, &count, ca); }),
              SQLE_RC_DB_DIR_MISSING);
}

TEST_F(KvtAdminDir, EntryOfAnAliasInAScan) {
    // NODE1 is not catalogued here, and the database entry is accepted all the same.
    ASSERT_EQ(catalogSales(), 0);
    uint16_t handle = 0, count = 0;
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd(nullptr, &handle, &count, ca); }), 0);
    sqledinfo* entry = nullptr;
    // Finds the entry by alias instead of by position, and the lower-case name matches SALES.
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledgde(handle, "sales", &entry, ca); }), 0);
    EXPECT_EQ(bytesAt(*entry, 36, 8), "NODE1   ");
    // An alias that is not there is reported without ending the scan: the close after it still
    // succeeds.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledgde(handle, "OTHER", &entry, ca); }), SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledcls(handle, ca); }), 0);
}

}  // namespace
