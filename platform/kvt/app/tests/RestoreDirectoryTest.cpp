// The database directory calls of a restore's end: the database checked on
// its path, the local database directory read, an update opened, the entry
// fetched and changed, then written at the close or cancelled; bad modes,
// handles and names; an entry whose identity changed is refused; a
// catalogue of another process during the update lands as well.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "AdminTesting.h"
#include "KvtTestInstall.h"
#include "cfgfile.h"
#include "dirstore.h"
#include "forkedchildren.h"

namespace {

using namespace kvtapptest;

// Reads in binary, so two texts compare byte for byte; a file that cannot be opened gives an empty
// string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with one catalogued database, SALES with the internal name DB00001, and a
// folder that holds its configuration. The helpers wrap the calls in the order a restore makes
// them: open gives a handle, fetch and update work on an entry under it, close writes or cancels.
// stored() and fileText() read the directory file without the handle, so they show what is on disk
// at that moment.
class EngineRestoreServicesDirectory : public testing::Test {
protected:
    void SetUp() override {
        // The entry alone does not make a database: the check on the path also wants the folder
        // and configuration made below. EMPTY, catalogued later without them, is answered as not
        // found.
        addLocalDatabase("SALES", "DB00001");
        const auto layout = kvt::inst::InstanceLayout::make(root(), "KVTT");
        std::filesystem::create_directories(layout->databaseFolder(0, 1));
        ASSERT_EQ(kvt::inst::writeDefaultConfig(layout->dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
    }
    std::string root() const { return m_install.root(); }
    std::string directoryFile() const { return kvt::inst::InstanceLayout::make(root(), "KVTT")->localDatabaseDirectoryFile(0); }
    // Can be called again for a further entry, as create_directories accepts a folder that exists.
    // The comment "before" is the value that later shows whether an update reached the file.
    void addLocalDatabase(const std::string& name, const std::string& internal) {
        std::filesystem::create_directories(std::filesystem::path(directoryFile()).parent_path());
        ASSERT_EQ(kvt::inst::addEntry(directoryFile(), kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", name}, {"database", name}, {"internalName", internal},
                                       {"dbType", "PAGE STORE"}, {"comment", "before"}, {"authentication", "0"},
                                       {"catalogNode", "0"}, {"nodeNumber", "0"}}),
                  0);
    }
    kvt::inst::DirEntry stored(const std::string& name) {
        kvt::inst::DirEntry entry;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. If the entry is missing the test fails here and goes on with an empty
        // entry.
        EXPECT_EQ(kvt::inst::findEntry(directoryFile(), kvt::inst::DirectoryKind::LocalDatabase, name, entry), 0);
        return entry;
    }
    uint16_t open(char mode = SQLE_DIROPEN_UPDATE) {
        uint16_t handle = 0;
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledeop(root().c_str(), mode, &handle, ca); }), 0);
        return handle;
    }
    // fetch, update and close hand back the sqlcode unchecked, so that a test can expect a refusal
    // as well as success.
    int32_t fetch(uint16_t handle, const char* name, sqledinfo& entry) {
        return sqlcodeOf([&](sqlca* ca) { return sqledhsh(handle, SQLE_DIRENTRY_FETCH, name, &entry, ca); });
    }
    int32_t update(uint16_t handle, const char* name, sqledinfo& entry) {
        return sqlcodeOf([&](sqlca* ca) { return sqledhsh(handle, SQLE_DIRENTRY_UPDATE, name, &entry, ca); });
    }
    int32_t close(uint16_t handle, char mode) {
        return sqlcodeOf([&](sqlca* ca) { return sqledecl(handle, mode, ca); });
    }
    // A restore's change of the fetched entry.
    static void change(sqledinfo& entry) {
        putText(entry.comment, sizeof entry.comment, "restored");
        // As an unsigned 16-bit value -2 is 65534, and that is the text expected in the directory
        // after the close.
        entry.authentication = uint16_t(-2);
        entry.com_codepage = 1208;
        entry.cat_nodenum = 0;
        entry.nodenum = 0;
    }
    // The fields have a fixed width, are padded with blanks and carry no terminator: "SALES" in
    // the eight characters of an alias becomes "SALES" and three blanks. Longer text is cut at the
    // width.
    static void putText(char* field, size_t width, const std::string& text) {
        std::memset(field, ' ', width);
        std::memcpy(field, text.data(), std::min(width, text.size()));
    }

    zqtest::KvtTestInstall m_install{1, {}, {}};
};

TEST_F(EngineRestoreServicesDirectory, TheDatabaseIsCheckedOnItsPathAndItsDirectoryRead) {
    // The name is given in lower case and still finds the entry SALES.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleUCckdb("sales", root().c_str(), ca); }), 0);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleUCckdb("OTHER", root().c_str(), ca); }), SQLE_RC_ALIAS_NOT_FOUND);
    // An entry whose folder holds no database is none.
    addLocalDatabase("EMPTY", "DB00002");
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleUCckdb("EMPTY", root().c_str(), ca); }), SQLE_RC_ALIAS_NOT_FOUND);
    // A name that begins with a digit is refused as a name, with a code of its own, and not
    // reported as a missing alias.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleUCckdb("9BAD", root().c_str(), ca); }), SQLE_RC_INVALID_NAME);
    uint16_t count = 0;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlederd(root().c_str(), SQLE_DIRREAD_SHARED, &count, ca); }), 0);
    // The read counts entries, not usable databases: SALES and EMPTY make two, although EMPTY has
    // no database folder.
    EXPECT_EQ(count, 2u);
    const std::string elsewhere = m_install.root() + "/../nowhere";
    std::filesystem::create_directories(elsewhere);
    // On a folder without a database directory the two calls differ: the read says that the
    // directory is missing, while the check below says only that the alias is not found.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlederd(elsewhere.c_str(), SQLE_DIRREAD_SHARED, &count, ca); }),
              SQLE_RC_DB_DIR_MISSING);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleUCckdb("SALES", elsewhere.c_str(), ca); }), SQLE_RC_ALIAS_NOT_FOUND);
}

TEST_F(EngineRestoreServicesDirectory, BothPassesWriteTheRestoredFieldsAtTheClose) {
    // Both modes run on the same file in turn, so the second pass starts from what the first one
    // wrote.
    for (char mode : {SQLE_DIROPEN_UPDATE, SQLE_DIROPEN_SECOND}) {
        SCOPED_TRACE(mode);
        const uint16_t handle = open(mode);
        sqledinfo entry{};
        ASSERT_EQ(fetch(handle, "SALES", entry), 0);
        EXPECT_EQ(std::string(entry.alias, 8), "SALES   ");
        EXPECT_EQ(std::string(entry.intname, 8), "DB00001 ");
        change(entry);
        ASSERT_EQ(update(handle, "SALES", entry), 0);
        // Before its close the first pass still finds "before" on disk. The second finds
        // "restored", left there by the first, so only the first pass proves that the update
        // itself writes nothing.
        EXPECT_EQ(stored("SALES").get("comment"), mode == SQLE_DIROPEN_UPDATE ? "before" : "restored")
            << "nothing is written before the close";
        ASSERT_EQ(close(handle, SQLE_DIRCLOSE_NORMAL), 0);
        const kvt::inst::DirEntry after = stored("SALES");
        EXPECT_EQ(after.get("comment"), "restored");
        EXPECT_EQ(after.get("authentication"), "65534");
        EXPECT_EQ(after.get("codepage"), "1208");
        EXPECT_EQ(after.get("internalName"), "DB00001");
        EXPECT_EQ(close(handle, SQLE_DIRCLOSE_NORMAL), SQLE_RC_BAD_SCAN_HANDLE) << "closed once";
    }
}

// A restore that gives the fetched entry back unchanged (as it does when the
// image's database is the one catalogued) leaves the file alone; a change
// made in either pass is written.
TEST_F(EngineRestoreServicesDirectory, AnEntryGivenBackUnchangedIsNotWrittenAgain) {
    // The directory is written by replacing the file, which gives it a new inode. Comparing inodes
    // therefore also notices a rewrite with identical bytes, which a comparison of the text would
    // miss.
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(directoryFile().c_str(), &st), 0);
        return st.st_ino;
    };
    struct Case {
        char mode;
        bool changes;
    };
    // The two changing passes write different comments, "first" and "second". With the same text
    // the second would give back an unchanged entry and the file would rightly stay as it is.
    for (const Case c : {Case{SQLE_DIROPEN_UPDATE, false}, Case{SQLE_DIROPEN_SECOND, false},
                         Case{SQLE_DIROPEN_UPDATE, true}, Case{SQLE_DIROPEN_SECOND, true}}) {
        SCOPED_TRACE(std::string(1, c.mode) + (c.changes ? " changed" : " unchanged"));
        const auto before = inode();
        const std::string text = fileText(directoryFile());
        const uint16_t handle = open(c.mode);
        sqledinfo entry{};
        ASSERT_EQ(fetch(handle, "SALES", entry), 0);
        if (c.changes) putText(entry.comment, sizeof entry.comment, c.mode == SQLE_DIROPEN_UPDATE ? "first" : "second");
        ASSERT_EQ(update(handle, "SALES", entry), 0);
        ASSERT_EQ(close(handle, SQLE_DIRCLOSE_NORMAL), 0);
        if (c.changes) {
            EXPECT_NE(inode(), before) << "the file is replaced";
            EXPECT_EQ(stored("SALES").get("comment"), c.mode == SQLE_DIROPEN_UPDATE ? "first" : "second");
        } else {
            EXPECT_EQ(inode(), before) << "the file is not written";
            EXPECT_EQ(fileText(directoryFile()), text);
        }
    }
}

TEST_F(EngineRestoreServicesDirectory, ACancelledUpdateAndARefusedOneWriteNothing) {
    const std::string before = fileText(directoryFile());
    uint16_t handle = open();
    sqledinfo entry{};
    ASSERT_EQ(fetch(handle, "SALES", entry), 0);
    change(entry);
    ASSERT_EQ(update(handle, "SALES", entry), 0);
    ASSERT_EQ(close(handle, SQLE_DIRCLOSE_CANCEL), 0);
    EXPECT_EQ(fileText(directoryFile()), before);
    // The close ended the first handle even though it cancelled, so the refused updates need a new
    // open and a new fetch.
    handle = open();
    ASSERT_EQ(fetch(handle, "SALES", entry), 0);
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*spoil)(sqledinfo&);
        int32_t sqlcode;
    };
    const Case cases[] = {
        {"another internal name", [](sqledinfo& e) { putText(e.intname, sizeof e.intname, "DB00009"); }, SQLE_RC_PARAMETER_NOT_VALID},
        {"another alias", [](sqledinfo& e) { putText(e.alias, sizeof e.alias, "OTHER"); }, SQLE_RC_PARAMETER_NOT_VALID},
        {"a catalog node out of range", [](sqledinfo& e) { e.cat_nodenum = 5000; }, SQLE_RC_PARAMETER_NOT_VALID},
        {"a control character", [](sqledinfo& e) { e.comment[0] = '\n'; }, SQLE_RC_PARAMETER_NOT_VALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy of the fetched entry, so just one field is wrong at a time
        // and the refusal can be put down to it.
        sqledinfo spoilt = entry;
        c.spoil(spoilt);
        EXPECT_EQ(update(handle, "SALES", spoilt), c.sqlcode);
    }
    sqledinfo none{};
    EXPECT_EQ(update(handle, "OTHER", none), SQLE_RC_ALIAS_NOT_FOUND) << "an entry not fetched";
    EXPECT_EQ(fetch(handle, "OTHER", none), SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledhsh(handle, 'X', "SALES", &entry, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
    // A close with an unknown mode is refused but leaves the handle open: the normal close that
    // follows still succeeds.
    EXPECT_EQ(close(handle, 'X'), SQLE_RC_PARAMETER_NOT_VALID);
    // Closed normally and not cancelled, because only a close that would write can show that the
    // refused updates left nothing behind to be written.
    ASSERT_EQ(close(handle, SQLE_DIRCLOSE_NORMAL), 0);
    EXPECT_EQ(fileText(directoryFile()), before) << "refused updates change nothing";
    uint16_t other = 0;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledeop(root().c_str(), 'Z', &other, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(fetch(77, "SALES", entry), SQLE_RC_BAD_SCAN_HANDLE);
}

// Another process catalogues a database while the update is open: the
// close replaces the restored entry alone, and the other entry stays.
TEST_F(EngineRestoreServicesDirectory, ACatalogueOfAnotherProcessDuringTheUpdateLands) {
    const uint16_t handle = open();
    sqledinfo entry{};
    ASSERT_EQ(fetch(handle, "SALES", entry), 0);
    const std::string file = directoryFile();
    // The child adds its entry after the fetch and before the close, the stretch in which the
    // update holds an older view of the directory. It reports through its exit status, 0 when the
    // entry was added and 1 otherwise, which the parent checks.
    const std::vector<int> statuses = zqtest::inChildren({[&] {
        return kvt::inst::addEntry(file, kvt::inst::DirectoryKind::LocalDatabase,
                                   {{"alias", "PAYROLL"}, {"database", "PAYROLL"}, {"internalName", "DB00003"}}) == 0
                   ? 0
                   : 1;
    }});
    ASSERT_EQ(statuses, std::vector<int>{0});
    change(entry);
    ASSERT_EQ(update(handle, "SALES", entry), 0);
    ASSERT_EQ(close(handle, SQLE_DIRCLOSE_NORMAL), 0);
    EXPECT_EQ(stored("SALES").get("comment"), "restored");
    // Were the close to write back the whole directory as it stood at the open, PAYROLL would be
    // lost here.
    EXPECT_EQ(stored("PAYROLL").get("internalName"), "DB00003");
}

}  // namespace
