// Table spaces, containers and buffer pools of the SQL store, on SQLite
// and on PostgreSQL: containers are made for real where the path rule
// allows, listed by the container query sqlbtcq, grown, and removed with
// their table space; what the store refuses makes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "SqlStoreTesting.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqle.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

// Sizes in the statements below count pages, so an expected file size is the page count times
// this: 320 pages are 1310720 bytes.
constexpr int64_t kPage = 4096;

// Everything under a folder, as paths relative to it.
std::set<std::string> treeOf(const std::string& folder) {
    std::set<std::string> out;
    // The iterator lists a link to a folder but does not enter it, so what lies behind the link
    // needs a walk of its own. fs::relative resolves links, so such an entry is recorded by its
    // target's path. The set holds paths and no contents: a file overwritten in place compares
    // equal.
    for (const auto& e : fs::recursive_directory_iterator(folder)) out.insert(fs::relative(e.path(), folder).string());
    return out;
}

// Reads four bytes, lowest first, starting from the highest so that each step shifts the earlier
// ones up: bytes 00 01 00 00 give 256. Going byte by byte, it needs neither an aligned offset nor
// a particular byte order of the host.
uint32_t word(const uint8_t* record, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | record[offset + i];
    return v;
}

// One container as the query hands it out, read at the record's offsets.
struct Listed {
    // listed() fills these by position, so their order must match its braces; two swapped fields
    // of the same type would still compile.
    uint32_t id, tableSpace, type, total, usable, accessible;
    std::string name;
};

// Adds to the store database a reader of the container query and a summary of the storage catalog,
// which the tests hold against the real files in databaseFolder().
class SqlFrontStorage : public StoreDatabase {
protected:
    int64_t tableSpaceId(const std::string& name) {
        // The leading "0" lets an empty text parse as 0 where stoll would throw; it does not
        // change a real id, since stoll reads base 10: "05" is 5.
        return std::stoll("0" + joined(m_session.rows("SELECT TBSPACEID FROM SYSCAT.TABLESPACES WHERE TBSPACE = '" + name + "'")));
    }
    // The containers of a table space by sqlbtcq; its code in `code`.
    std::vector<Listed> listed(int64_t id, int32_t* code = nullptr) {
        sqlca ca{};
        // The count of 99 and the pointer of 1 are values that a successful call must overwrite,
        // so an output left untouched shows up in the checks below.
        uint32_t count = 99;
        void* array = reinterpret_cast<void*>(1);
        const int rc = sqlbtcq(&ca, static_cast<uint32_t>(id), &count, &array);
        if (code) *code = ca.sqlcode;
        EXPECT_EQ(rc, ca.sqlcode);
        std::vector<Listed> out;
        // After a refused call, count and array may still hold their starting values, so the loop
        // must not run unless rc is 0.
        for (uint32_t i = 0; rc == 0 && i < count; ++i) {
            // The records lie one after another at a fixed stride; the second one begins
            // SQLB_CONTAINER_RECORD_SIZE bytes into the array.
            const uint8_t* r = static_cast<const uint8_t*>(array) + i * SQLB_CONTAINER_RECORD_SIZE;
            // The name sits at offset 16 in at most 256 bytes. strnlen stops there, so a name that
            // fills the field without a closing zero does not run on into the numbers from offset
            // 276.
            out.push_back({word(r, 0), word(r, 4), word(r, 276), word(r, 280), word(r, 284), word(r, 288),
                           std::string(reinterpret_cast<const char*>(r + 16), strnlen(reinterpret_cast<const char*>(r + 16), 256))});
        }
        // An empty list must come back as a null pointer, not as the 1 put there before the call.
        if (rc == 0 && count == 0) {
            EXPECT_EQ(array, nullptr);
        }
        sqlca freed{};
        // The records are copied into out by now, so the array can go. After a refused call null
        // is passed instead, because array may still be the made-up pointer, and freeing null must
        // also answer 0.
        EXPECT_EQ(sqlefmem_api(&freed, rc == 0 ? array : nullptr), 0);
        return out;
    }
    std::string catalogCounts() {
        // Gives one line of text such as "TABLESPACES=3 CONTAINERS=2 ...", so that a single
        // comparison before and after a refused statement covers the five tables. It counts rows
        // and would not notice a changed value inside one.
        std::string out;
        for (const char* table : {"TABLESPACES", "CONTAINERS", "TBSPACEAUTH", "BUFFERPOOLS", "BUFFERPOOLNODES"})
            out += std::string(table) + "=" + joined(m_session.rows(std::string("SELECT COUNT(*) FROM SYSCAT.") + table)) + " ";
        return out;
    }
};

TEST_F(SqlFrontStorage, DatabaseManagedFilesAreMadeListedGrownAndRemoved) {
    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS1 MANAGED BY DATABASE USING (FILE 'ts1a.dat' 256, FILE 'ts1b.dat' 1 M) "
                            "EXTENTSIZE 16 PREFETCHSIZE 32 OVERHEAD 10.5 TRANSFERRATE 0.2"),
              0)
        << m_session.lastMessage();
    for (const char* file : {"ts1a.dat", "ts1b.dat"}) {
        struct stat st {};
        // lstat does not follow a link, so a link standing in for the file would fail the
        // regular-file check.
        ASSERT_EQ(lstat((databaseFolder() + "/" + file).c_str(), &st), 0) << file;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Both files have the same size although they are declared differently: 256 pages of 4096
        // bytes and 1 M are both 1048576 bytes.
        EXPECT_EQ(st.st_size, 1048576) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        EXPECT_EQ(st.st_uid, geteuid());
    }
    EXPECT_EQ(m_session.rows("SELECT TBSPACETYPE, DATATYPE, EXTENTSIZE, PREFETCHSIZE, PAGESIZE, BUFFERPOOLID FROM "
                             "SYSCAT.TABLESPACES WHERE TBSPACE = 'TS1'"),
              "D|A|16|32|4096|1\n");
    const int64_t id = tableSpaceId("TS1");
    // A lookup that found nothing could give 0, so this also stops the test before it queries the
    // containers of a wrong table space.
    ASSERT_GE(id, 3);
    std::vector<Listed> containers = listed(id);
    // This has to be an ASSERT: the loop indexes two entries and would read past a shorter list.
    ASSERT_EQ(containers.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(containers[i].id, i);
        EXPECT_EQ(containers[i].tableSpace, uint32_t(id));
        EXPECT_EQ(containers[i].type, 2u);
        EXPECT_EQ(containers[i].total, 256u);
        // Usable is 16 pages below the total of 256, the same number as the EXTENTSIZE in the
        // CREATE statement.
        EXPECT_EQ(containers[i].usable, 240u);
        EXPECT_EQ(containers[i].accessible, 1u);
    }
    EXPECT_EQ(containers[0].name, "ts1a.dat");
    EXPECT_EQ(containers[1].name, "ts1b.dat");

    // EXTEND adds to the present size: 256 and 64 make 320 pages. The same statement also changes
    // the prefetch size, which is read back further down.
    ASSERT_EQ(m_session.run("ALTER TABLESPACE TS1 EXTEND (FILE 'ts1a.dat' 64) PREFETCHSIZE 64"), 0) << m_session.lastMessage();
    EXPECT_EQ(fs::file_size(databaseFolder() + "/ts1a.dat"), uint64_t(320 * kPage));
    // RESIZE names the final size, so 512 replaces the 256 and is not added to it.
    ASSERT_EQ(m_session.run("ALTER TABLESPACE TS1 RESIZE (FILE 'ts1b.dat' 512)"), 0) << m_session.lastMessage();
    EXPECT_EQ(fs::file_size(databaseFolder() + "/ts1b.dat"), uint64_t(512 * kPage));
    // 100 pages would shrink the file from 512, which is refused; the totals read below still show
    // 512.
    EXPECT_EQ(m_session.run("ALTER TABLESPACE TS1 RESIZE (FILE 'ts1b.dat' 100)"), KVT_STORE_NOT_SUPPORTED);
    EXPECT_EQ(m_session.run("ALTER TABLESPACE TS1 EXTEND (FILE 'nope.dat' 10)"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("ALTER TABLESPACE TS1 ADD (FILE 'ts1c.dat' 128)"), 0) << m_session.lastMessage();
    containers = listed(id);
    ASSERT_EQ(containers.size(), 3u);
    EXPECT_EQ(containers[0].total, 320u);
    EXPECT_EQ(containers[1].total, 512u);
    EXPECT_EQ(containers[2].total, 128u);
    EXPECT_EQ(m_session.rows("SELECT PREFETCHSIZE FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'TS1'"), "64\n");

    // A table space is not dropped under a table.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T (A INTEGER) IN TS1"), 0) << m_session.lastMessage();
    // The table must really be recorded in TS1, or the refused drop after it would prove nothing
    // about tables in use.
    EXPECT_EQ(m_session.rows("SELECT TBSPACEID FROM SYSCAT.TABLES WHERE TABNAME = 'T'"), std::to_string(id) + "\n");
    EXPECT_EQ(m_session.run("DROP TABLESPACE TS1"), KVT_STORE_TABLESPACE_IN_USE);
    ASSERT_EQ(m_session.run("DROP TABLE ADM.T"), 0);
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS1"), 0) << m_session.lastMessage();
    // The file that ALTER added later goes as well, not just the two from the CREATE.
    for (const char* file : {"ts1a.dat", "ts1b.dat", "ts1c.dat"}) EXPECT_FALSE(fs::exists(databaseFolder() + "/" + file));
    int32_t code = 0;
    // The id was read before the drop, so the query is asked about a table space that no longer
    // exists.
    EXPECT_TRUE(listed(id, &code).empty());
    EXPECT_EQ(code, KVT_STORE_NO_TABLESPACE);
}

TEST_F(SqlFrontStorage, SystemManagedPathsAreFoldersThatGoWithTheirTableSpace) {
    // The test makes the parent folder itself, since the store does not create missing parents:
    // 'nofolder/x' is refused as a bad path in a later test.
    fs::create_directory(databaseFolder() + "/mine");
    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS2 MANAGED BY SYSTEM USING ('ts2a', 'mine/ts2b')"), 0)
        << m_session.lastMessage();
    for (const char* path : {"ts2a", "mine/ts2b"}) {
        struct stat st {};
        ASSERT_EQ(lstat((databaseFolder() + "/" + path).c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    const std::vector<Listed> containers = listed(tableSpaceId("TS2"));
    ASSERT_EQ(containers.size(), 2u);
    // A folder container is listed as type 0, where the file containers of the test before are
    // type 2.
    EXPECT_EQ(containers[0].type, 0u);
    EXPECT_EQ(containers[1].name, "mine/ts2b");
    EXPECT_EQ(m_session.run("ALTER TABLESPACE TS2 ADD ('ts2c')"), KVT_STORE_NOT_SUPPORTED);
    ASSERT_EQ(m_session.run("RENAME TABLESPACE TS2 TO TS3"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run("RENAME TABLESPACE TS3 TO USERSPACE1"), KVT_STORE_EXISTS);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'TS3'"), "1\n");
    // The authorization row must carry the new name too, or it would be left pointing at a table
    // space that is gone.
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TBSPACEAUTH WHERE TBSPACE = 'TS3'"), "1\n");
    // What the folder holds goes with it; the folder it was made in stays.
    std::ofstream(databaseFolder() + "/ts2a/data") << "x";
    // With a file inside ts2a, removing just an empty folder would not be enough for this drop.
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS3"), 0) << m_session.lastMessage();
    EXPECT_FALSE(fs::exists(databaseFolder() + "/ts2a"));
    EXPECT_FALSE(fs::exists(databaseFolder() + "/mine/ts2b"));
    EXPECT_TRUE(fs::exists(databaseFolder() + "/mine"));
    EXPECT_EQ(m_session.run("DROP TABLESPACE TS3"), KVT_STORE_NOT_FOUND);
    EXPECT_EQ(m_session.run("DROP TABLESPACE SYSCATSPACE"), KVT_STORE_TABLESPACE_IN_USE);
}

// Inside the caller's unit of work the files follow the unit: a dropped
// table space's containers stay until its COMMIT (a ROLLBACK brings the
// table space back, with them), and a table space made in a unit that
// rolls back takes its containers with it. COMMIT and ROLLBACK as calls
// and as statements.
TEST_F(SqlFrontStorage, ContainersFollowTheCallersUnitOfWork) {
    const std::string file = databaseFolder() + "/ts9.dat";
    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS9 MANAGED BY DATABASE USING (FILE 'ts9.dat' 64)"), 0)
        << m_session.lastMessage();
    // From here to the end of the test the connection stays in manual commit; each drop and create
    // below belongs to a unit that a COMMIT or ROLLBACK must end.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS9"), 0) << m_session.lastMessage();
    EXPECT_TRUE(fs::exists(file)) << "removed before the unit of work ended";
    ASSERT_TRUE(SQL_SUCCEEDED(m_session.rollback()));
    EXPECT_TRUE(fs::exists(file)) << "removed by a rolled-back drop";
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.CONTAINERS WHERE NAME = 'ts9.dat'"), "1\n");
    // The same drop can succeed a second time only because the rollback restored the catalog rows
    // along with the file.
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS9"), 0) << m_session.lastMessage();
    ASSERT_TRUE(SQL_SUCCEEDED(m_session.commit()));
    EXPECT_FALSE(fs::exists(file));

    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS10 MANAGED BY SYSTEM USING ('ts10')"), 0) << m_session.lastMessage();
    // The folder is made when the statement runs, not at COMMIT, so the ROLLBACK has something
    // real to remove.
    ASSERT_TRUE(fs::exists(databaseFolder() + "/ts10"));
    ASSERT_EQ(m_session.run("ROLLBACK"), 0) << m_session.lastMessage();
    EXPECT_FALSE(fs::exists(databaseFolder() + "/ts10")) << "a container left without its table space";
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'TS10'"), "0\n");

    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS11 MANAGED BY SYSTEM USING ('ts11')"), 0) << m_session.lastMessage();
    // This COMMIT ends the unit that made TS11. The drop then starts a new one, and its folder has
    // to last until the next COMMIT.
    ASSERT_EQ(m_session.run("COMMIT"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS11"), 0) << m_session.lastMessage();
    EXPECT_TRUE(fs::exists(databaseFolder() + "/ts11"));
    ASSERT_EQ(m_session.run("COMMIT"), 0) << m_session.lastMessage();
    EXPECT_FALSE(fs::exists(databaseFolder() + "/ts11"));
    // What the unit of work did is done: a later ROLLBACK undoes nothing more.
    ASSERT_TRUE(SQL_SUCCEEDED(m_session.rollback()));
    EXPECT_FALSE(fs::exists(databaseFolder() + "/ts11"));
}

// A container outside the rule, over an existing path or through a link
// gets its code; a failure after some containers were made removes them.
TEST_F(SqlFrontStorage, ContainersOutsideThePathRuleMakeNothing) {
    const std::string outside = m_store.scratch().folder("outside");
    fs::create_directory_symlink(outside, databaseFolder() + "/link");
    std::ofstream(databaseFolder() + "/taken.dat") << "mine";
    // Taken after the link and taken.dat are in place, so the test's own preparations do not count
    // as a difference.
    const std::set<std::string> files = treeOf(databaseFolder());
    const std::set<std::string> outsideFiles = treeOf(outside);
    const std::string before = catalogCounts();
    // 'link' as the container itself is an existing path, while a path that passes through it is a
    // bad one. In the two-container cases the first is acceptable and the second is not, so
    // anything made for the first must be gone again. The 8K cases fail with and without a named
    // buffer pool.
    const struct {
        std::string sql;
        int32_t code;
    } cases[] = {
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE '../escape.dat' 16)", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE 'a/../../escape.dat' 16)", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE 'link/through.dat' 16)", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('link/folder')", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('" + databaseFolder() + "/link/abs')", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('nofolder/x')", KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE 'taken.dat' 16)", KVT_STORE_PATH_EXISTS},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE 'link' 16)", KVT_STORE_PATH_EXISTS},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (FILE 'first.dat' 16, FILE '../second.dat' 16)",
         KVT_STORE_BAD_PATH},
        {"CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('firstdir', 'taken.dat')", KVT_STORE_PATH_EXISTS},
        {"CREATE TABLESPACE B1 MANAGED BY DATABASE USING (DEVICE '/dev/null' 16)", KVT_STORE_NOT_SUPPORTED},
        {"CREATE TABLESPACE USERSPACE1 MANAGED BY SYSTEM USING ('again')", KVT_STORE_EXISTS},
        {"CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('b1') BUFFERPOOL NOPE", KVT_STORE_NOT_FOUND},
        {"CREATE TABLESPACE B1 PAGESIZE 8K MANAGED BY SYSTEM USING ('b1')", KVT_STORE_PAGESIZE_MISMATCH},
        {"CREATE TABLESPACE B1 PAGESIZE 8K MANAGED BY SYSTEM USING ('b1') BUFFERPOOL KVTDEFAULTBP",
         KVT_STORE_PAGESIZE_MISMATCH},
    };
    // The cases reuse the name B1, which works as long as a refused statement leaves no table
    // space behind; the three comparisons after each run check that.
    for (const auto& c : cases) {
        EXPECT_EQ(m_session.run(c.sql), c.code) << c.sql << ": " << m_session.lastMessage();
        EXPECT_EQ(treeOf(databaseFolder()), files) << c.sql;
        EXPECT_EQ(treeOf(outside), outsideFiles) << c.sql;
        EXPECT_EQ(catalogCounts(), before) << c.sql;
    }
    // An absolute path under a folder that another user owns.
    if (geteuid() != 0) {
        // Skipped for root, for whom /tmp would not be another user's folder.
        EXPECT_EQ(m_session.run("CREATE TABLESPACE B1 MANAGED BY SYSTEM USING ('/tmp/kvt_not_mine')"), KVT_STORE_BAD_PATH);
        EXPECT_FALSE(fs::exists("/tmp/kvt_not_mine"));
    }
    // The path sets would not show an overwritten file, so the content is compared as well.
    EXPECT_EQ(fileText(databaseFolder() + "/taken.dat"), "mine");
}

TEST_F(SqlFrontStorage, BufferPoolsAreCatalogStateThatTableSpacesUse) {
    ASSERT_EQ(m_session.run("CREATE BUFFERPOOL BP8 IMMEDIATE SIZE 500 EXCEPT ON DBPARTITIONNUMS (1 SIZE 100) "
                            "NUMBLOCKPAGES 32 BLOCKSIZE 8 PAGESIZE 8K"),
              0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT BPNAME, BUFFERPOOLID, NPAGES, PAGESIZE, NUMBLOCKPAGES, BLOCKSIZE FROM "
                             "SYSCAT.BUFFERPOOLS WHERE BPNAME = 'BP8'"),
              "BP8|2|500|8192|32|8\n");
    // The node table holds the exception alone: partition 1 has 100 pages while the pool's general
    // size is 500.
    EXPECT_EQ(m_session.rows("SELECT BUFFERPOOLID, NODENUM, NPAGES FROM SYSCAT.BUFFERPOOLNODES"), "2|1|100\n");
    EXPECT_EQ(m_session.run("CREATE BUFFERPOOL BP8 SIZE 10"), KVT_STORE_EXISTS);
    EXPECT_EQ(m_session.run("CREATE BUFFERPOOL KVTDEFAULTBP SIZE 10"), KVT_STORE_EXISTS);
    ASSERT_EQ(m_session.run("CREATE TABLESPACE TS8 PAGESIZE 8K MANAGED BY SYSTEM USING ('ts8') BUFFERPOOL BP8"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT PAGESIZE, BUFFERPOOLID FROM SYSCAT.TABLESPACES WHERE TBSPACE = 'TS8'"), "8192|2\n");
    // TS8 has pages of 8192 bytes, and the pool it is moved to must have the same page size, on
    // ALTER as on CREATE.
    EXPECT_EQ(m_session.run("ALTER TABLESPACE TS8 BUFFERPOOL KVTDEFAULTBP"), KVT_STORE_PAGESIZE_MISMATCH);
    ASSERT_EQ(m_session.run("ALTER BUFFERPOOL BP8 SIZE 800"), 0) << m_session.lastMessage();
    // The two sizes change independently: the ALTER before sets the pool to 800, this one sets
    // partition 1 to 150, and neither touches the other's value.
    ASSERT_EQ(m_session.run("ALTER BUFFERPOOL BP8 DBPARTITIONNUM 1 SIZE 150"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT NPAGES FROM SYSCAT.BUFFERPOOLS WHERE BPNAME = 'BP8'"), "800\n");
    EXPECT_EQ(m_session.rows("SELECT NPAGES FROM SYSCAT.BUFFERPOOLNODES"), "150\n");
    EXPECT_EQ(m_session.run("ALTER BUFFERPOOL NOPE SIZE 800"), KVT_STORE_NOT_FOUND);
    EXPECT_EQ(m_session.run("DROP BUFFERPOOL BP8"), KVT_STORE_BUFFERPOOL_IN_USE);
    // The order matters: the pool is refused while TS8 uses it, so the table space has to go
    // first.
    ASSERT_EQ(m_session.run("DROP TABLESPACE TS8"), 0) << m_session.lastMessage();
    ASSERT_EQ(m_session.run("DROP BUFFERPOOL BP8"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.BUFFERPOOLNODES"), "0\n");
    EXPECT_EQ(m_session.run("DROP BUFFERPOOL BP8"), KVT_STORE_NOT_FOUND);
}

using ContainerQuery = SqlFrontStorage;

// The alias gives these checks a suite name of their own while they run on the same fixture.
TEST_F(ContainerQuery, AnswersItsCodesAndFreesWhatItHandedOut) {
    int32_t code = 0;
    const std::vector<Listed> seeded = listed(tableSpaceId("USERSPACE1"), &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(seeded.size(), 1u);
    EXPECT_EQ(seeded[0].type, 0u);
    EXPECT_EQ(seeded[0].accessible, 1u);
    EXPECT_TRUE(listed(4711, &code).empty());
    EXPECT_EQ(code, KVT_STORE_NO_TABLESPACE);
    sqlca ca{};
    EXPECT_EQ(sqlefmem_api(&ca, nullptr), 0);
    uint32_t count = 0;
    // Without a place to store the array the call must refuse by its return value; it is made
    // directly because listed() always passes a valid pointer.
    EXPECT_EQ(sqlbtcq(&ca, 0, &count, nullptr), SQLE_RC_PARAMETER_NOT_VALID);
    // A thread without a current connection.
    int32_t without = 0;
    // The connection made by the fixture is current for its own thread, not for this new one. The
    // join comes before without is read, so the write through the captured reference is finished
    // by then.
    std::thread([&] {
        sqlca other{};
        void* array = nullptr;
        without = sqlbtcq(&other, 2, &count, &array);
    }).join();
    EXPECT_EQ(without, KVT_STORE_NO_CONNECTION);
}

}  // namespace
