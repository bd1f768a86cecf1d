// Test support of the page store: a database folder of the test's own
// (made by kvtStorageCreate, its diagnostic log in the same scratch
// folder), pools and descriptors made short, and the diagnostic entries
// counted.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqlt.h"

namespace kvtstoragetest {

// A pool's definition: SMS with one folder, or DMS with files of `pages`.
inline SQLB_POOL_DEF smsPool(const char* name, uint32_t pageSize = 4096, uint32_t containers = 1) {
    SQLB_POOL_DEF d{};
    d.poolId = SQLB_NO_POOL_ID;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.kind = SQLB_POOL_SMS;
    d.pageSize = pageSize;
    d.extentSize = 4;
    d.containerCount = containers;
    for (uint32_t i = 0; i < containers; ++i)
        std::snprintf(d.containers[i].path, sizeof d.containers[i].path, "%s.c%u", name, i);
    return d;
}

inline SQLB_POOL_DEF dmsPool(const char* name, uint32_t pages = 64, uint32_t pageSize = 4096, uint32_t containers = 1) {
    SQLB_POOL_DEF d = smsPool(name, pageSize, containers);
    d.kind = SQLB_POOL_DMS;
    for (uint32_t i = 0; i < containers; ++i) d.containers[i].pages = pages;
    return d;
}

// An object's descriptor, set up for its pool.
inline SQLB_OBJECT_DESC object(SQLB_GLOBALS* db, uint16_t pool, uint16_t id, uint8_t kind = SQLB_OBJ_DATA) {
    SQLB_OBJECT_DESC d{};
    d.poolId = pool;
    d.objectId = id;
    d.tablePoolId = pool;
    d.tableObjectId = id;
    d.kind = kind;
    sqlbSetupObjDesc(&d, db);
    return d;
}

// A fix of the object's page.
inline SQLB_FIX_REQUEST fixRequest(SQLB_GLOBALS* db, const SQLB_OBJECT_DESC& o, uint32_t page, uint32_t mode,
                                   uint32_t option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK) {
    SQLB_FIX_REQUEST r{};
    r.mode = mode;
    r.option = option;
    r.objectPage = page;
    r.poolPage = SQLB_NO_PAGE;
    r.poolId = o.poolId;
    r.objectId = o.objectId;
    r.kind = o.kind;
    r.object = o;
    r.globals = db;
    return r;
}

inline SQLP_LSN lsn(uint64_t value) {
    SQLP_LSN l{};
    for (int i = 5; i >= 0; --i, value >>= 8) l.bytes[i] = static_cast<uint8_t>(value);
    return l;
}

inline uint8_t* bytes(SQLB_PAGE* page) { return reinterpret_cast<uint8_t*>(page); }

// A page of the object formatted, its body filled with `fill`, its LSN set
// and its checksum stamped, as a writer of pages leaves it.
inline void buildPage(SQLB_PAGE* page, const SQLB_OBJECT_DESC& o, uint32_t objectPage, uint32_t poolPage, uint8_t fill,
                      uint64_t pageLsn) {
    sqlbpini(page, &o, objectPage, poolPage);
    std::memset(bytes(page) + SQLB_PAGE_HEADER_SIZE, fill, o.pageSize - SQLB_PAGE_HEADER_SIZE);
    const SQLP_LSN l = lsn(pageLsn);
    std::memcpy(bytes(page) + 10, l.bytes, 6);
    sqlbSetChkSum(page, o.pageSize);
}

// Aligned page buffers that free themselves.
class Pages {
public:
    Pages(uint32_t count, uint32_t pageSize) : pageSize_(pageSize) { EXPECT_EQ(kvtStorageAllocPages(count, pageSize, &pages_), 0); }
    ~Pages() { kvtStorageFreePages(pages_); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    SQLB_PAGE* page(uint32_t i = 0) const { return reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(pages_) + size_t(i) * pageSize_); }
    uint8_t* data(uint32_t i = 0) const { return bytes(page(i)); }

private:
    uint32_t pageSize_;
    SQLB_PAGE* pages_ = nullptr;
};

// A database of the test's own. The fixture opens it; `reopen` closes and
// opens it again, as a restart does.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        umask_ = umask(022);  // the modes the store asks for, whoever runs the test
        kvtFaultReset();
        sqltSetDiagPath(scratch_.path().c_str());
        dbFolder_ = scratch_.folder("db");
        ASSERT_EQ(kvtStorageCreate(dbFolder_.c_str()), 0);
        ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    }
    void TearDown() override {
        kvtFaultReset();
        if (db_) {
            EXPECT_EQ(kvtStorageClose(db_), 0);
        }
        db_ = nullptr;
        sqltSetDiagPath(nullptr);
        umask(umask_);
    }
    int reopen() {
        int rc = db_ ? kvtStorageClose(db_) : 0;
        db_ = nullptr;
        if (rc) return rc;
        return kvtStorageOpen(dbFolder_.c_str(), &db_);
    }
    void closeDatabase() {
        if (db_) {
            EXPECT_EQ(kvtStorageClose(db_), 0);
        }
        db_ = nullptr;
    }
    uint16_t createPool(const SQLB_POOL_DEF& def) {
        uint16_t id = 0xFFFF;
        EXPECT_EQ(kvtStorageCreatePool(db_, &def, &id), 0) << def.name;
        return id;
    }
    std::string dbFile(const std::string& name) const { return dbFolder_ + "/" + name; }
    std::string readFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& path, const std::string& content) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    // The entries of the diagnostic log so far.
    int diagEntries() const {
        const std::string log = readFile(scratch_.file("kvtdiag.log"));
        int entries = 0;
        for (size_t at = log.find(" LEVEL:"); at != std::string::npos; at = log.find(" LEVEL:", at + 1)) ++entries;
        return entries;
    }
    std::string diagLog() const { return readFile(scratch_.file("kvtdiag.log")); }

    mode_t umask_ = 022;
    zqtest::ScratchFolder scratch_{"kvtstorage"};
    std::string dbFolder_;
    SQLB_GLOBALS* db_ = nullptr;
};

}  // namespace kvtstoragetest
