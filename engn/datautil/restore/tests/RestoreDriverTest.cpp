// The restore run through its driver (`ctest -R RestoreDriver`): a real
// backup of a page-store database (buffer manipulators on subagents, the
// image on disk), its image put where a restore finds it, and sqludrsa on
// a harness agent starting real media readers and restore buffer
// manipulators as EDUs; the database's object files come back to what they
// were at the backup.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "imagenames.h"
#include "readerrig.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;
using readtest::Backup;
using readtest::BackupOptions;
using readtest::BackupRun;

constexpr const char* kTables =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n";

// The bytes of every file under a folder, by path below it.
std::map<std::string, std::vector<uint8_t>> filesOf(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = readtest::fileBytes(e.path().string());
    return out;
}

// The request of a restore from one image folder.
struct RestoreRequest {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    std::vector<sqlu_media_entry> local;
    RestoreRequest(const std::string& folder, const char* timestamp, uint32_t sessions = 1) : local(sessions) {
        std::memcpy(request.eyecatcher, "SQLURACB", 8);
        std::snprintf(request.dbAlias, sizeof request.dbAlias, "SAMPLE");
        std::snprintf(request.targetAlias, sizeof request.targetAlias, "SAMPLE");
        std::snprintf(request.sourceAlias, sizeof request.sourceAlias, "SAMPLE");
        std::snprintf(request.imageTimestamp, sizeof request.imageTimestamp, "%s", timestamp);
        request.bufferCount = 4;
        request.bufferPages = 16;
        media.media_type = 'L';
        media.sessions = int32_t(sessions);
        for (auto& e : local) std::snprintf(e.media_entry, sizeof e.media_entry, "%s", folder.c_str());
        media.target.media = local.data();
    }
};

class RestoreDriver : public readtest::Database {
protected:
    // Backs the database up and puts the image where a restore of the
    // folder `images_` finds it; the image's time stamp.
    std::string backUp() {
        BackupRun run;
        const std::string file = scratch_.file("image.001");
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, BackupOptions{}, file);
            run = b.run();
        });
        EXPECT_TRUE(run.tail) << "the backup wrote no whole image";
        const std::vector<uint8_t> bytes = readtest::fileBytes(file);
        SQLU_MEDIA_HEADER header{};
        EXPECT_EQ(sqluReadMediaHeader(bytes.data(), bytes.size(), header), 0);
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(header, f);
        images_ = scratch_.folder("images");
        char path[600] = {};
        EXPECT_EQ(sqluBuildImagePath(images_.c_str(), f.alias, 0, f.instance, f.node, f.catalogNode, f.timestamp, 1, 6,
                                     path, sizeof path),
                  0);
        fs::create_directories(fs::path(path).parent_path());
        fs::rename(file, path);
        return f.timestamp;
    }
    // One call of the driver on a harness agent.
    uint32_t call(int32_t action, RestoreRequest& r, int32_t* status, int32_t* flags, sqlca* ca, int32_t parallelism = 1) {
        uint32_t result = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            (void)agent;
            char id[32] = {};
            result = sqludrsa(action, nullptr, id, parallelism, nullptr, status, flags, &r.request, nullptr, &r.media,
                              false, ca);
        });
        return result;
    }
    std::string images_;
};

TEST_F(RestoreDriver, ARestoreOverTheDatabaseBringsItsObjectFilesBack) {
    ddl(kTables);
    rows("APP.T", 300);
    open();
    const std::string timestamp = backUp();
    const std::string sms = folder_ + "/sms1";
    const auto before = filesOf(sms);
    ASSERT_FALSE(before.empty());
    // The table's data file changed after the backup.
    const std::string data = objectFile("sms1", 1, ".DAT");
    ASSERT_TRUE(fs::exists(data)) << data;
    {
        std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string zeros(4096, '\0');
        f.write(zeros.data(), long(zeros.size()));
    }
    ASSERT_NE(filesOf(sms), before);
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0x80;
    sqlca ca{};
    const uint32_t result = call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode << " " << diagLog();
    EXPECT_GE(ca.sqlcode, 0);
    EXPECT_NE(result & SQLUD_RESULT_ENDED, 0u);
    EXPECT_EQ(filesOf(sms), before);
    EXPECT_NE(diagLog().find("Restore Complete."), std::string::npos);
    // Done: no restore-in-progress file, and the latch is free for the next.
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u);
    EXPECT_NE(call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca) & SQLUD_RESULT_ENDED, 0u) << ca.sqlcode;
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE);
}

}  // namespace
