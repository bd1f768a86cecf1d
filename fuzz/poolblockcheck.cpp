/*
 * Hands one block to a restore's writer in a new database folder and compares the folder before
 * and after. A pool block goes through an open restore of a newly created database, which is
 * closed before its files are compared and opened again if the pool was accepted. A configuration
 * block is written by one call and read back. Both ways share one scratch folder per process,
 * whose "db" subfolder is emptied around each input, so two checks must not run at the same time
 * in one process.
 */
#include "poolblockcheck.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cfgfile.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqlf.h"
#include "sqlt.h"

#include <zlib.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = SQLB_POOL_BLOCK_SIZE;

// A folder of the process's own, removed when the process ends.
struct Scratch {
    Scratch() {
        // The template must end in XXXXXX, which mkdtemp replaces in place; path then names the
        // real folder.
        path = (fs::temp_directory_path() / "kvtfuzzrestore.XXXXXX").string();
        if (!mkdtemp(path.data())) std::abort();
        sqltSetDiagPath(path.c_str());
    }
    ~Scratch() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        fs::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& scratch() {
    static const Scratch made;
    return made.path;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() != ".lck") names.push_back(it->path().string());
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The checksum covers the marker, the id and its own word, so the first two are set and the word
// is zeroed before the sum is taken.
void sealPool(std::vector<uint8_t>& block, uint16_t position) {
    std::memcpy(block.data(), "KVTP", 4);
    std::memcpy(block.data() + 8, &position, 2);
    std::memset(block.data() + 4, 0, 4);
    const uint32_t sum = sqlbCheckSum(block.data(), SQLB_POOL_BLOCK_CHECKED);
    std::memcpy(block.data() + 4, &sum, 4);
}

// A db.cfg block sealed: the mark and version of a block of defaults, and
// the CRC-32 of the first 4092 bytes in its last word.
void sealConfig(std::vector<uint8_t>& block) {
    const auto defaults = kvt::inst::ConfigBlock(kvt::inst::ConfigScope::Database).bytes();
    std::memcpy(block.data(), defaults.data(), 16);
    const uint32_t sum = uint32_t(crc32(0L, block.data(), 4092));
    std::memcpy(block.data() + 4092, &sum, 4);
}

PoolBlockCheck checkPool(const fs::path& db, std::vector<uint8_t> block, uint16_t position, bool seal) {
    PoolBlockCheck result;
    if (seal) sealPool(block, position);
    if (kvtStorageCreate(db.c_str()) != 0) return {false, "the scratch database is not made"};
    // The table and the file names are noted before the first open, as the state a refusal must
    // leave behind.
    const std::string table = readWhole(db / "pools.tbl");
    const std::vector<std::string> before = entries(db);
    SQLB_GLOBALS* g = nullptr;
    if (kvtStorageOpen(db.c_str(), &g) != 0) return {false, "the scratch database does not open"};
    int rc = sqlbOpenPoolRestore(g, 0, SQLB_RESTORE_DATABASE, 1, 0, 0);
    if (rc == 0) rc = sqlbRestorePoolDef(g, position, block.data(), uint32_t(block.size()));
    // Closed with the outcome as its flag, also when opening the restore or the block itself was
    // refused.
    sqlbClosePoolRestore(g, rc == 0, 1);
    SQLB_POOL_INFO info{};
    const bool present = sqlbQryPool(g, position, &info) == 0;
    // Closing comes before the files are compared, so that anything the close writes counts as
    // well.
    if (kvtStorageClose(g) != 0) result.failure = "the database does not close";
    result.accepted = rc == 0 && present;
    if (rc != 0) {
        if (readWhole(db / "pools.tbl") != table) result.failure = "a refused block changed pools.tbl";
        if (entries(db) != before) result.failure = "a refused block left files";
        if (rc != SQLB_POOL_TABLE_NOT_VALID && rc != SQLB_CONTAINERS_NOT_AVAILABLE && rc != SQLB_NO_BUFFER_POOL &&
            rc != SQLO_ALREADY_EXISTS)
            result.failure = "a refusal with an unexpected code " + std::to_string(rc);
    } else if (result.accepted) {
        if (kvtStorageOpen(db.c_str(), &g) != 0) return {true, "an accepted block leaves a database that does not open"};
        // The pool must come back from the files alone, since the first open's state is gone.
        if (sqlbQryPool(g, position, &info) != 0) result.failure = "the restored pool is gone after a reopen";
        kvtStorageClose(g);
    }
    return result;
}

PoolBlockCheck checkConfig(const fs::path& db, std::vector<uint8_t> block, bool seal) {
    PoolBlockCheck result;
    if (seal) sealConfig(block);
    fs::create_directories(db);
    const int rc = sqlf_restore(db.c_str(), block.data(), uint32_t(block.size()));
    // checkPoolBlockInput made the folder empty, so a db.cfg found here comes from this call.
    const bool written = fs::exists(db / "db.cfg");
    result.accepted = rc == 0;
    if (rc != 0 && written) result.failure = "a refused block was written";
    if (rc == 0) {
        kvt::inst::ConfigBlock back(kvt::inst::ConfigScope::Database);
        if (kvt::inst::readConfig((db / "db.cfg").string(), kvt::inst::ConfigScope::Database, back) != 0)
            result.failure = "an accepted block does not read back";
        else if (std::memcmp(back.bytes().data(), block.data(), SQLF_CFG_BLOCK_SIZE) != 0)
            result.failure = "an accepted block reads back other bytes";
    }
    return result;
}

}  // namespace

PoolBlockCheck checkPoolBlockInput(const uint8_t* data, size_t size) {
    if (size < 2) return {};
    // A first byte of 2 gives a sealed pool block, 3 a sealed db.cfg block and 0 a pool block as
    // it stands.
    const bool config = data[0] & 1, seal = data[0] & 2;
    const auto position = uint16_t(data[1] % 4);
    std::vector<uint8_t> block(config ? SQLF_CFG_BLOCK_SIZE : kBlock, 0);
    // A longer input is cut to the block's size; a shorter one leaves the zeros.
    std::memcpy(block.data(), data + 2, std::min(size - 2, block.size()));
    const fs::path db = fs::path(scratch()) / "db";
    std::error_code ignored;
    fs::remove_all(db, ignored);
    fs::create_directories(db);
    PoolBlockCheck result = config ? checkConfig(db, block, seal) : checkPool(db, block, position, seal);
    fs::remove_all(db, ignored);
    return result;
}
