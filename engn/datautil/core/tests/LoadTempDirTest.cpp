// The load's working folder and its removal, on files and folders on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DatautilTestSupport.h"
#include "sqluint.h"

namespace {

namespace fs = std::filesystem;
using datautiltest::DiagCapture;
using datautiltest::FakeAgent;
using datautiltest::ThreadStaticData;

// Builds load working folders in a scratch database folder, then checks which files and folders
// exist after path building, creation and removal. A load is set up in two steps: the path call
// makes the folders, then the location file is written to record where the working folder is.
// Removal either follows that file or works without it. The tests vary the user path, leftover
// files and neighbouring tables to show what stops it.
class LoadTempDir : public ::testing::Test {
protected:
    zqtest::ScratchFolder dir{"loadtempdir"};
    // The trailing slash is needed because names are appended directly, as in db + "load/".
    // Members are initialised in this order: the folder needs dir, and the agent needs db.
    std::string db = dir.folder("DB00001") + "/";
    FakeAgent agent{db};

    // Wraps the path call. Without an rc pointer a non-zero result fails the test; with one the
    // caller judges the code itself.
    std::string path(const char* user, int32_t create, int32_t* created, uint16_t pool, uint16_t table,
                     int32_t directoryOnly = 0, int* rc = nullptr) {
        char out[SQLU_TEMP_PATH_SIZE];
        // Leaves no terminator in the buffer, so the returned string is right only if the call
        // ends its output, on failure too.
        std::memset(out, 'x', sizeof out);
        const char* u = user;
        // The user path goes in as a pointer to a pointer; a null outer pointer means that none
        // was given.
        const int r = sqluGetLoadTempPath(user ? &u : nullptr, create, created, agent.get(), out, pool, table,
                                          directoryOnly);
        if (rc) *rc = r;
        else EXPECT_EQ(r, 0);
        return out;
    }
    // Makes the working folder (create flag 1) and its location file.
    std::string startLoad(const char* user, uint16_t pool, uint16_t table) {
        int32_t created = -1;
        const std::string base = path(user, 1, &created, pool, table);
        sqlca ca{};
        // The folders must exist by now, because the location file lies in the working folder on
        // the database path even when the load works on a user path.
        EXPECT_EQ(sqluWriteLocFile(base.c_str(), pool, table, agent.get(), &ca), 0);
        return base;
    }
    // The stream is a temporary, so the file is written and closed when the statement ends.
    static void touch(const std::string& file) { std::ofstream(file) << "x"; }
};

TEST_F(LoadTempDir, SchemeOnTheDatabaseOrAnAbsoluteUserPath) {
    // Pool and table numbers become five upper-case hex digits after KVT: 10 gives 0000A and 31
    // gives 0001F.
    EXPECT_EQ(path(nullptr, 0, nullptr, 10, 31), db + "load/KVT0000A.PID/KVT0001F.OID/load");
    EXPECT_EQ(path("", 0, nullptr, 10, 31), db + "load/KVT0000A.PID/KVT0001F.OID/load");
    EXPECT_EQ(path("tmp", 0, nullptr, 10, 31), db + "load/KVT0000A.PID/KVT0001F.OID/load");  // relative: ignored
    // The last argument asks for the folder alone, so the closing "/load" is absent.
    EXPECT_EQ(path("/d/tmp", 0, nullptr, 10, 31, 1), "/d/tmp/KVT0000A.PID/KVT0001F.OID");
    EXPECT_EQ(path(nullptr, 0, nullptr, 65534, 10, 1), db + "load/KVT0FFFE.PID/KVT0000A.OID");
    EXPECT_FALSE(fs::exists(db + "load"));  // create flag 0 makes nothing
}

TEST_F(LoadTempDir, CreateMakesBothCopiesPrivately) {
    const std::string user = dir.folder("usertmp");
    int32_t created = -1;
    EXPECT_EQ(path(user.c_str(), 1, &created, 10, 31), user + "/KVT0000A.PID/KVT0001F.OID/load");
    EXPECT_EQ(created, 0);  // the user's folder existed
    EXPECT_TRUE(fs::is_directory(user + "/KVT0000A.PID/KVT0001F.OID"));
    // The database path gets its own copy even though the load works in the user's folder.
    EXPECT_TRUE(fs::is_directory(db + "load/KVT0000A.PID/KVT0001F.OID"));
    struct stat st;
    ASSERT_EQ(stat((user + "/KVT0000A.PID").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string fresh = dir.file("fresh");
    EXPECT_EQ(path(fresh.c_str(), 1, &created, 10, 31, 1), fresh + "/KVT0000A.PID/KVT0001F.OID");
    EXPECT_EQ(created, 1);
}

TEST_F(LoadTempDir, PlantedLinkInASharedFolderIsRefused) {
    DiagCapture diag;
    const std::string user = dir.folder("shared");
    const std::string elsewhere = dir.folder("elsewhere");
    // The link takes the name the pool folder would get; following it would create the table
    // folder inside elsewhere.
    fs::create_directory_symlink(elsewhere, user + "/KVT0000A.PID");
    char out[SQLU_TEMP_PATH_SIZE];
    const char* u = user.c_str();
    EXPECT_EQ(sqluGetLoadTempPath(&u, 1, nullptr, agent.get(), out, 10, 31, 0), -3508);
    EXPECT_FALSE(fs::exists(elsewhere + "/KVT0001F.OID"));
    // On refusal the output is an empty string, so no half-built path is left for the caller.
    EXPECT_EQ(out[0], '\0');
}

TEST_F(LoadTempDir, OverlongNameMakesNothing) {
    // 1 + 230 characters plus the 31 of the scheme make 262, over the limit of 252.
    const std::string user = "/" + std::string(230, 'u');
    int rc = 0;
    const std::string name = path(user.c_str(), 1, nullptr, 1, 2, 0, &rc);
    EXPECT_EQ(rc, SQLU_TEMP_PATH_TOO_LONG);
    EXPECT_EQ(name, "");
    // The length is checked before any folder is made, so a refused name leaves nothing to clean
    // up.
    EXPECT_FALSE(fs::exists(db + "load"));
    // 252 characters fit; on a partitioned instance 248.
    const std::string tail = "/KVT00001.PID/KVT00002.OID/load";
    // 252 - 31 - 1 = 220 letters; with the leading slash and the tail the name is exactly 252
    // long.
    const std::string fits = "/" + std::string(252 - tail.size() - 1, 'f');
    EXPECT_EQ(path(fits.c_str(), 0, nullptr, 1, 2, 0, &rc), fits + tail);
    EXPECT_EQ(rc, 0);
    ThreadStaticData thread;
    thread.get()->nodeNumber = 1;
    FakeAgent partitioned(db, true);
    char out[SQLU_TEMP_PATH_SIZE];
    const char* u = fits.c_str();
    // The name that just fitted fails here, because a partitioned instance needs four more
    // characters for the node suffix.
    EXPECT_EQ(sqluGetLoadTempPath(&u, 0, nullptr, partitioned.get(), out, 1, 2, 0), SQLU_TEMP_PATH_TOO_LONG);
    // 248 - 31 - 4 - 1 = 212 letters: slash, letters and tail make 244, and the suffix 0001 brings
    // the name to 248.
    const std::string fitsPart = "/" + std::string(248 - tail.size() - 4 - 1, 'f');
    u = fitsPart.c_str();
    EXPECT_EQ(sqluGetLoadTempPath(&u, 0, nullptr, partitioned.get(), out, 1, 2, 0), 0);
    EXPECT_EQ(std::string(out), fitsPart + tail + "0001");
}

TEST_F(LoadTempDir, RemovalWithoutLocationStopsAtALocFile) {
    const std::string base = startLoad(nullptr, 10, 31);
    touch(base + ".msg");
    // The working folder on the database path holds the location file itself.
    EXPECT_EQ(sqluRemoveTempDirs(0, 0, agent.get(), 10, 31), 0);
    EXPECT_TRUE(fs::exists(base + ".msg"));
    EXPECT_TRUE(fs::exists(base + ".loc"));
    // On the user's path a ".LOC" in any letter case stops it too.
    const std::string user = dir.folder("user");
    const std::string userBase = startLoad(user.c_str(), 10, 32);
    touch(userBase + ".LOC");
    EXPECT_EQ(sqluRemoveTempDirs(0, 0, agent.get(), 10, 32), 0);
    EXPECT_TRUE(fs::exists(userBase + ".LOC"));
    fs::remove(userBase + ".LOC");
    // With the blocking file gone the same call goes through and takes the table folder and the
    // emptied pool folder.
    EXPECT_EQ(sqluRemoveTempDirs(0, 0, agent.get(), 10, 32), 0);
    EXPECT_FALSE(fs::exists(user + "/KVT0000A.PID"));
    EXPECT_TRUE(fs::exists(user));  // remove-all 0 keeps the user's folder
}

TEST_F(LoadTempDir, RemoveAllAndLocationTakeEverythingEmpty) {
    const std::string user = dir.folder("user2");
    const std::string base = startLoad(user.c_str(), 10, 31);
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 10, 31), 0);
    EXPECT_FALSE(fs::exists(user));  // emptied, and remove-all removes it
    EXPECT_FALSE(fs::exists(db + "load/KVT0000A.PID"));
    // The common load folder stays even when its last pool folder is removed.
    EXPECT_TRUE(fs::exists(db + "load"));
}

TEST_F(LoadTempDir, FilesLeftStopTheRemoval) {
    const std::string base = startLoad(nullptr, 10, 31);
    touch(base + ".msg");
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 10, 31), 0);
    EXPECT_TRUE(fs::exists(base + ".msg"));
    // Keeping the location file means a later removal can still find the working folder.
    EXPECT_TRUE(fs::exists(base + ".loc"));  // other files left: the location file stays
}

TEST_F(LoadTempDir, PoolFolderKeptWhileAnotherTableIsInIt) {
    const std::string first = startLoad(nullptr, 10, 31);
    const std::string second = startLoad(nullptr, 10, 32);
    // Table 31's folder goes, but table 32 (hex 20) still has one in the same pool folder, so that
    // must stay until the second removal.
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 10, 31), 0);
    EXPECT_FALSE(fs::exists(db + "load/KVT0000A.PID/KVT0001F.OID"));
    EXPECT_TRUE(fs::exists(db + "load/KVT0000A.PID/KVT00020.OID"));
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 10, 32), 0);
    EXPECT_FALSE(fs::exists(db + "load/KVT0000A.PID"));
}

TEST_F(LoadTempDir, LocationOutsideTheSchemeDeletesNothing) {
    DiagCapture diag;
    startLoad(nullptr, 10, 31);
    const std::string victim = dir.folder("victim");
    touch(victim + "/keep");
    char loc[SQLU_NAME_SIZE];
    sqluBuildLocFileName(loc, 10, 31, agent.get());
    // Replaces the recorded path with an existing folder whose name does not follow the KVT
    // scheme. The temporary stream closes at the end of the statement, so the removal reads the
    // new content.
    std::ofstream(loc, std::ios::binary | std::ios::trunc) << victim << '\0';
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 10, 31), -3508);
    EXPECT_TRUE(fs::exists(victim + "/keep"));
    EXPECT_TRUE(fs::exists(loc));
    bool reported = false;
    // Other messages may be reported as well, so one entry with this prefix is enough.
    for (const auto& e : diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG))
        reported |= e.body.rfind("sqluRemoveTempDirs: could not read loc file properly!", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST_F(LoadTempDir, MissingLocationFileIsItsCode) {
    // No load was started for pool 4 and table 4, so there is no location file; the code equals
    // the one for a location outside the scheme.
    EXPECT_EQ(sqluRemoveTempDirs(1, 1, agent.get(), 4, 4), -3508);
}

}  // namespace
