// The backup services as users meet them, kvteng run as a program over a
// database of a test instance: touch changes exactly the pages it names
// and the pool reads changed after a full backup's flags; checksum lists
// every file, sorted, the same twice; an image's log control installed by
// sqlprlfh reads back through loghead field by field, a kill at the
// install leaves the old control; a database whose restore has begun takes
// no connection.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "logpages.h"
#include "programrun.h"
#include "sqld.h"
#include "sqlp.h"
#include "targetpaths.h"

namespace {

constexpr const char* kDdl =
    "CREATE TABLESPACE DATA1 MANAGED BY SYSTEM USING ('data1');\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN DATA1;\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN USERSPACE1;\n";

// The database opened in this process as the engine opens it, closed at the end.
class OpenDatabase {
public:
    explicit OpenDatabase(const std::string& folder) {
        rc_ = kvtStorageOpen(folder.c_str(), &globals_);
        if (rc_ == 0) rc_ = sqldOpenDatabase(folder.c_str(), globals_, &dm_);
        if (rc_ == 0) rc_ = sqldInitAgent(agent(), dm_);
        if (rc_ == 0 && (rc_ = kvtLogOpen(dm_)) == 0) logOpen_ = true;
    }
    ~OpenDatabase() {
        if (logOpen_) kvtLogClose(dm_);
        if (dm_) {
            sqldTermAgent(agent());
            sqldCloseDatabase(dm_);
        }
        if (globals_) kvtStorageClose(globals_);
    }
    int rc() const { return rc_; }
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&token_); }
    SQLB_GLOBALS* globals() const { return globals_; }

private:
    char token_ = 0;
    int rc_ = 0;
    bool logOpen_ = false;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
};

// "path page n lsn L crc C" lines of checksum --pages: the LSN of each page.
std::map<std::pair<std::string, uint32_t>, std::string> pageLsns(const std::string& out) {
    std::map<std::pair<std::string, uint32_t>, std::string> lsns;
    std::istringstream in(out);
    std::string line, file;
    while (std::getline(in, line)) {
        if (line.rfind("  page ", 0) != 0) {
            file = line.substr(line.find("  ") + 2);
            continue;
        }
        std::istringstream fields(line);
        std::string word, lsn;
        uint32_t page = 0;
        fields >> word >> page >> word >> lsn;
        lsns[{file, page}] = lsn;
    }
    return lsns;
}

class EngineBackupServicesTool : public ::testing::Test {
protected:
    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    void ok(const std::vector<std::string>& args) {
        const zqtest::ProgramEnd end = kvteng(args);
        ASSERT_EQ(end.status, 0) << end.err;
    }
    void makeDatabase(const std::string& db) {
        ok({"create", db});
        const std::string ddl = scratch_.file("ddl"), rows = scratch_.file("rows");
        std::ofstream(ddl) << kDdl;
        std::ofstream out(rows);
        for (int i = 0; i < 300; ++i) out << i << ",\"" << std::string(150, char('a' + i % 26)) << "\"\n";
        out.close();
        ok({"ddl", db, ddl});
        ok({"load-rows", db, "APP.T", rows});
        ok({"load-rows", db, "APP.D", rows});
    }
    std::string loghead(const std::string& db) {
        const zqtest::ProgramEnd end = kvteng({"loghead", db});
        EXPECT_EQ(end.status, 0) << end.err;
        return end.out;
    }

    zqtest::ScratchFolder scratch_{"enginebackuptool"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    std::string db_ = install_.layout().databaseFolder(0, 1);
};

TEST_F(EngineBackupServicesTool, TouchChangesExactlyTheListedPagesAndThePoolReadsChanged) {
    makeDatabase(db_);
    constexpr uint16_t kData1 = 4;
    {
        // A full backup's flags: begun, ended with no write between.
        OpenDatabase db(db_);
        ASSERT_EQ(db.rc(), 0);
        ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db.globals(), kData1, 256), 0);
        ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db.globals(), kData1, 0), 0);
    }
    zqtest::ProgramEnd pools = kvteng({"pools", db_, "--backup"});
    ASSERT_EQ(pools.status, 0) << pools.err;
    EXPECT_NE(pools.out.find("4    tracking 0x000"), std::string::npos) << pools.out;

    const zqtest::ProgramEnd before = kvteng({"checksum", db_, "--pages"});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(kvteng({"checksum", db_, "--pages"}).out, before.out);  // the same database, the same lines
    const auto lsnsBefore = pageLsns(before.out);
    std::string reference = "000000000000";  // the backup's position: above every page's LSN
    for (const auto& [key, lsn] : lsnsBefore) reference = std::max(reference, lsn);

    const zqtest::ProgramEnd touched = kvteng({"touch", db_, "APP.T", "5", "--seed", "37"});
    ASSERT_EQ(touched.status, 0) << touched.err;
    std::set<uint32_t> listed;
    {
        std::istringstream in(touched.out.substr(touched.out.find(" on page") + 8));
        std::string word;
        in >> word;  // "s" or nothing comes first when more pages
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) listed.insert(uint32_t(std::stoul(word)));
        for (uint32_t p; in >> p;) listed.insert(p);
    }
    ASSERT_FALSE(listed.empty()) << touched.out;

    const zqtest::ProgramEnd after = kvteng({"checksum", db_, "--pages"});
    ASSERT_EQ(after.status, 0) << after.err;
    std::set<uint32_t> newer;
    for (const auto& [key, lsn] : pageLsns(after.out)) {
        if (lsn <= reference) continue;
        EXPECT_EQ(key.first, "data1/O00001.DAT") << "page " << key.second << " changed";
        newer.insert(key.second);
    }
    EXPECT_EQ(newer, listed);
    pools = kvteng({"pools", db_, "--backup"});
    EXPECT_NE(pools.out.find("4    tracking 0x040"), std::string::npos) << pools.out;
    EXPECT_EQ(kvteng({"check", db_}).status, 0);
    EXPECT_EQ(kvteng({"touch", db_, "APP.T", "301"}).status, 2);
    EXPECT_EQ(kvteng({"touch", db_, "APP.T", "x"}).status, 1);
}

TEST_F(EngineBackupServicesTool, AnInstalledLogControlReadsBackFieldByFieldAndAKillLeavesTheOld) {
    makeDatabase(db_);
    std::vector<uint8_t> header(SQLP_LOG_CONTROL_SIZE);
    uint32_t chain = 0;
    {
        OpenDatabase db(db_);
        ASSERT_EQ(db.rc(), 0);
        ASSERT_EQ(sqlpblfh(db.agent(), 0, header.data()), 0);
        ASSERT_EQ(sqlpGetCId(db.agent(), &chain), 0);
    }
    kvt::log::Control c;
    ASSERT_TRUE(kvt::log::decodeControl(header.data(), &c));
    EXPECT_EQ(c.marker[2], chain);
    const std::string target = install_.layout().databaseFolder(0, 2);
    // A log is known by its creation second and chain: the target's is made
    // in a later second than the source's, so that it is another log.
    ASSERT_TRUE(zqtest::waitUntil([&] { return uint32_t(std::time(nullptr)) > c.marker[1]; }, "the next second"));
    ok({"create", target});
    ok({"recover", target});  // its log made
    const std::string old = loghead(target);
    const auto logFiles = [](const std::string& folder) {
        std::set<std::string> names;
        if (std::filesystem::is_directory(folder))
            for (const auto& f : std::filesystem::directory_iterator(folder))
                if (f.path().extension() == ".LOG") names.insert(f.path().filename().string());
        return names;
    };
    const std::set<std::string> own = logFiles(target + "/log");
    ASSERT_FALSE(own.empty());

    // Killed at the install: the target's control is its own still.
    EXPECT_EQ(zqtest::inChild([&] {
                  kvtKillPointSet("restore.loghead", 1);
                  return sqlprlfh(target.c_str(), "", header.data(), nullptr, nullptr, 0, 0) == 0 ? 2 : 3;
              }),
              KVT_KILLPOINT_STATUS);
    EXPECT_EQ(loghead(target), old);
    EXPECT_EQ(logFiles(target + "/log"), own);

    // A restore has begun: no connection until the image's control is in.
    ASSERT_EQ(sqlpSetDbState(target.c_str(), SQLP_DB_STATE_RESTORE_PENDING), 0);
    const zqtest::ProgramEnd refused = kvteng({"check", target});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(std::to_string(int(SQLP_RESTORE_PENDING))), std::string::npos) << refused.err;
    uint32_t flags = 0;
    EXPECT_EQ(sqlpglhu(target.c_str(), SQLP_GLHU_UPDATE, &flags), 0);
    EXPECT_NE(loghead(target).find("database state 4"), std::string::npos);

    std::vector<uint8_t> fields(SQLP_LOG_CONTROL_SIZE);
    ASSERT_EQ(sqlprlfh(target.c_str(), "", header.data(), fields.data(), nullptr, 0, 0), 0);
    EXPECT_EQ(fields, header);
    // The target's own log files hold another log's records where the
    // installed control's restart would read: they are kept aside, not replayed.
    EXPECT_TRUE(logFiles(target + "/log").empty());
    EXPECT_EQ(logFiles(target + "/log/displaced.1"), own);
    const std::string installed = loghead(target);
    EXPECT_EQ(loghead(target), installed);  // read twice, the same
    for (const std::string& line :
         {"flags 0x" + [&] { char b[9]; std::snprintf(b, 9, "%08X", c.flags); return std::string(b); }(),
          "start marker 0x4B4C4648 " + std::to_string(c.marker[1]) + " " + std::to_string(c.marker[2]),
          "head position " + std::to_string(c.headPosition), "next position " + std::to_string(c.nextPosition),
          // The installed log begins at the image's head: a roll-forward replays from there.
          "base position " + std::to_string(c.headPosition),
          "current file " + std::to_string(c.currentFile), "file size " + std::to_string(c.fileSize),
          "next unit " + std::to_string(c.nextUnit), std::string("database state 0")})
        EXPECT_NE(installed.find(line + "\n"), std::string::npos) << line << " in\n" << installed;
    // The image's chain is the source's: its start marker validates there,
    // not against the target's own.
    uint8_t marker[12];
    std::memcpy(marker, header.data() + 4, 12);
    EXPECT_EQ(sqlpValidateBackupCid(db_.c_str(), 1, marker), 0);
    marker[4] ^= 1;
    EXPECT_EQ(sqlpValidateBackupCid(db_.c_str(), 1, marker), SQLP_CHAIN_NOT_VALID);
    // A corrupt copy is refused and nothing is written.
    header[100] ^= 1;
    EXPECT_EQ(sqlprlfh(target.c_str(), "", header.data(), nullptr, nullptr, 0, 0), SQLP_LOG_DAMAGED);
    EXPECT_EQ(loghead(target), installed);
}

// The image of a table space as a backup takes it: its pool block and
// every object of its object map, page by page.
struct PoolImage {
    std::string block;
    struct Object {
        SQLB_OBJECT_DESC desc;
        std::vector<uint8_t> pages;
    };
    std::vector<Object> objects;
};

PoolImage imageOf(SQLB_GLOBALS* g, uint16_t pool) {
    PoolImage image;
    SQLB_PTF_HANDLE* h = nullptr;
    EXPECT_EQ(sqlbOpenPTF(1, 0, g, &h), 0);
    image.block.assign(SQLB_POOL_BLOCK_SIZE, '\0');
    EXPECT_EQ(sqlbReadPoolAsBlk(h, uint64_t(pool) * SQLB_POOL_BLOCK_SIZE, SQLB_POOL_BLOCK_SIZE, image.block.data()), 0);
    sqlbClosePTF(h);
    std::vector<uint8_t> map(SQLB_OBJECT_MAP_SIZE);
    EXPECT_EQ(sqlbGetObjectMap(g, pool, map.data()), 0);
    for (uint32_t id = 1; id < 0xFFFE; ++id) {
        if (!(map[id / 8] & (0x80 >> (id % 8)))) continue;
        for (uint8_t kind : {SQLB_OBJ_DATA, SQLB_OBJ_INDEX, SQLB_OBJ_LONG, SQLB_OBJ_LOB, SQLB_OBJ_LOB_ALLOC}) {
            SQLB_OBJECT_DESC d{};
            d.poolId = d.tablePoolId = pool;
            d.objectId = d.tableObjectId = uint16_t(id);
            d.kind = kind;
            sqlbSetupObjDesc(&d, g);
            uint32_t pages = 0;
            if (sqlbGetObjSize(g, &d, d.pageSize, &pages) != 0 || pages == 0) continue;
            SQLB_PAGE* slot = nullptr;
            kvtStorageAllocPages(pages, d.pageSize, &slot);
            SQLB_DIRECT_IO_CB r{&d, SQLB_ADDR_OBJECT, pages, 0, 0, SQLB_UNIT_PAGES, slot, g, 0, 0};
            EXPECT_EQ(sqlbpfParallelDirectIO(nullptr, SQLB_PIO_READ, &r, 0, 0), 0);
            const auto* bytes = reinterpret_cast<const uint8_t*>(slot);
            image.objects.push_back({d, std::vector<uint8_t>(bytes, bytes + size_t(pages) * d.pageSize)});
            kvtStorageFreePages(slot);
        }
    }
    return image;
}

int restoreImage(SQLB_GLOBALS* g, uint16_t pool, PoolImage& image) {
    if (int rc = sqlbOpenPoolRestore(g, 0, SQLB_RESTORE_TABLESPACE, 0, 0, 0)) return rc;
    int rc = sqlbRestorePoolDef(g, pool, image.block.data(), SQLB_POOL_BLOCK_SIZE);
    sqlbClosePoolRestore(g, rc == 0, 1);
    if (rc || (rc = sqlbStartPoolRestore(g, pool, 1))) return rc;
    for (PoolImage::Object& o : image.objects) {
        const uint32_t pages = uint32_t(o.pages.size() / o.desc.pageSize);
        // The object as the image holds it: cut to its size, then written.
        if ((rc = sqlbTruncateObject(&o.desc, pages, g, 1))) return rc;
        SQLB_PAGE* slot = nullptr;
        kvtStorageAllocPages(pages, o.desc.pageSize, &slot);
        std::memcpy(slot, o.pages.data(), o.pages.size());
        SQLB_DIRECT_IO_CB w{&o.desc, SQLB_ADDR_OBJECT, pages, 0, 0, SQLB_UNIT_PAGES, slot, g, SQLB_IO_WRITE_THROUGH, 0};
        rc = sqlbpfParallelDirectIO(nullptr, SQLB_PIO_WRITE, &w, 0, 0);
        if (rc == 0) rc = sqlbFlushObject(&o.desc, SQLB_FLUSH_WRITE, g);
        kvtStorageFreePages(slot);
        if (rc) return rc;
    }
    return sqlbEndPoolRestore(g, &pool, 1, 0);
}

TEST_F(EngineBackupServicesTool, EngineRestoreServicesATableSpaceRestoredFromItsImageDumpsItsRowsAndChecks) {
    makeDatabase(db_);
    constexpr uint16_t kData1 = 4;
    const zqtest::ProgramEnd rows = kvteng({"dump", db_, "APP.T", "--canonical-csv"});
    ASSERT_EQ(rows.status, 0) << rows.err;
    PoolImage image;
    {
        SQLB_GLOBALS* g = nullptr;
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
        image = imageOf(g, kData1);
        ASSERT_EQ(kvtStorageClose(g), 0);
    }
    ASSERT_FALSE(image.objects.empty());
    // Changed after the image: rows touched and rows added.
    ok({"touch", db_, "APP.T", "20"});
    const std::string more = scratch_.file("more");
    std::ofstream(more) << "1000,\"late\"\n1001,\"later\"\n";
    ok({"load-rows", db_, "APP.T", more});
    ASSERT_NE(kvteng({"dump", db_, "APP.T", "--canonical-csv"}).out, rows.out);
    {
        SQLB_GLOBALS* g = nullptr;
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &g), 0);
        ASSERT_EQ(restoreImage(g, kData1, image), 0);
        // The pages read back are the image's.
        const PoolImage again = imageOf(g, kData1);
        ASSERT_EQ(again.objects.size(), image.objects.size());
        for (size_t i = 0; i < image.objects.size(); ++i) EXPECT_TRUE(again.objects[i].pages == image.objects[i].pages);
        ASSERT_EQ(kvtStorageClose(g), 0);
    }
    EXPECT_EQ(kvteng({"dump", db_, "APP.T", "--canonical-csv"}).out, rows.out);
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
