/*
 * Puts one input through the pure page checks and then into an index built for it, in a database
 * that lasts as long as the process. The fill, the overwriting of one page, the purge from the
 * cache, the check, the scan and the two changes follow in that order, each working on what the
 * step before left. The check's verdict decides how strictly the later answers are judged: a
 * damaged index may refuse, while a sound one must scan completely and stay sound.
 */
#include "indexpagecheck.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "indexpages.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqli.h"
#include "sqlt.h"

namespace {

using namespace kvt::index;

// Shared by the input buffer, the pool's definition and the page checks, which must agree on one
// size.
constexpr uint32_t kPage = 4096;
constexpr uint16_t kIndexId = 1;

// A database of the process's own with one pool, removed when the process ends.
struct Database {
    std::string path;
    SQLB_GLOBALS* globals = nullptr;
    SQLD_DATABASE* dm = nullptr;
    uint16_t pool = 0;
    uint16_t nextObject = 10;

    Database() {
        path = (std::filesystem::temp_directory_path() / "kvtfuzzindex.XXXXXX").string();
        // mkdtemp replaces the X's in place, so path holds the real folder name from here on.
        if (!mkdtemp(path.data())) std::abort();
        sqltSetDiagPath(path.c_str());
        sqltSetDiagLevel(1);  // the refusals' entries would fill the disk
        const std::string db = path + "/db";
        std::filesystem::create_directories(db);
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::strcpy(def.name, "FUZZ");
        def.kind = SQLB_POOL_SMS;
        def.pageSize = kPage;
        def.containerCount = 1;
        std::strcpy(def.containers[0].path, "fuzz");
        // The calls run from left to right and stop at the first that fails. The order matters:
        // the pool and the database manager both need the globals that the open fills in. A
        // failure aborts, because without a database no input could be tested.
        if (kvtStorageCreate(db.c_str()) || kvtStorageOpen(db.c_str(), &globals) ||
            kvtStorageCreatePool(globals, &def, &pool) || sqldOpenDatabase(db.c_str(), globals, &dm))
            std::abort();
    }
    ~Database() {
        // Taken down in the reverse order of the constructor: the database manager was opened over
        // the globals, and the files go once both are closed.
        sqldCloseDatabase(dm);
        kvtStorageClose(globals);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The index of every input: INTEGER, then a nullable VARCHAR(30).
SQLI_IXCB blockOf(Database& db, SQLB_OBJECT_DESC* object) {
    SQLI_IXCB b{};
    // The block points to the caller's descriptor and does not copy it, so the descriptor must
    // outlive the block.
    b.object = object;
    b.globals = db.globals;
    b.indexId = kIndexId;
    b.keyColumnCount = b.partCount = 2;
    b.parts[0] = {0, 0, SQLV_TYPE_INTEGER, 4, 0, 0, 0, {}};
    b.parts[1] = {1, 0, SQLV_TYPE_VARCHAR, 30, SQLS_FIELD_NULLABLE, 0, 0, {}};
    kvtIndexInitCB(&b);
    return b;
}

// For n = 7 the key is 7 and 'k00007'. The numbers passed in are not negative, so the text has six
// characters each time, which the fixed length of 6 relies on. The key array points to this
// function's locals and is good only for the duration of the call.
int insertKey(SQLI_IXCB& index, int32_t n, uint32_t rid) {
    char text[8];
    std::snprintf(text, sizeof text, "k%05d", int(n % 100000));
    sqlz_value key[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &n}, {SQLV_TYPE_VARCHAR, 6, 0, 0, text}};
    return sqliaddk(nullptr, &index, key, rid, 0);
}

// One list serves the check, the scan, the insert and the delete, so it is the union of their
// refusals.
bool allowed(int rc) {
    return rc == 0 || rc == SQLD_NO_MORE_ROWS || rc == SQLI_BAD_INDEX_PAGE || rc == SQLI_DUPLICATE_KEY ||
           rc == SQLI_KEY_NOT_FOUND || rc == SQLI_INDEX_NOT_FOUND || rc == SQLI_BAD_INDEX_CHAIN ||
           rc == SQLB_TABLESPACE_FULL;
}

// The pure checks: an accepted page keeps every entry inside it.
std::string checkPage(const uint8_t* page) {
    // A refused page breaks no property, so the answer is the empty string that stands for no
    // failure.
    if (!node::check(page, kPage, 64).empty()) return "";
    for (uint32_t i = 0; i < node::count(page); ++i) {
        const uint32_t at = node::slot(page, i);
        // The size of an entry depends on the page kind as well as on its key length, so the kind
        // is passed along. An entry of 16 bytes at offset 4080 just fits, as 4080 + 16 = 4096.
        const uint32_t size = node::entrySize(node::keyLength(page + at), node::kind(page) == SQLI_PAGE_INTERIOR);
        if (at + size > kPage) return "an accepted page has entry " + std::to_string(i) + " past its end";
    }
    return "";
}

}  // namespace

IndexPageCheck checkIndexPageInput(const std::uint8_t* data, std::size_t size) {
    static Database db;
    IndexPageCheck out;
    if (size == 0) return out;
    std::vector<uint8_t> input(kPage, 0);
    std::memcpy(input.data(), data + 1, std::min<size_t>(size - 1, kPage));
    if (std::string why = checkPage(input.data()); !why.empty()) return {false, why};

    // A fresh object each time: an index of 300 keys over a few leaves.
    SQLB_OBJECT_DESC object{};
    object.poolId = db.pool;
    object.objectId = object.tablePoolId = db.pool;
    object.objectId = object.tableObjectId = db.nextObject++;
    object.kind = SQLB_OBJ_INDEX;
    sqlbSetupObjDesc(&object, db.globals);
    if (sqlbCreateObject(&object, 0, db.globals) || kvtIndexFormatObject(db.globals, &object, nullptr))
        return {false, "the object could not be made"};
    SQLI_IXCB index = blockOf(db, &object);
    if (kvtIndexCreate(nullptr, &index)) return {false, "the index could not be made"};
    // The numbers are 0, 7, 14 up to 2093, with row ids 1 << 8, 2 << 8 and so on. The insert and
    // the delete further down rely on these gaps and on this pairing.
    for (int32_t n = 0; n < 300; ++n)
        if (insertKey(index, n * 7, uint32_t(n + 1) << 8)) return {false, "the index could not be filled"};

    // The input's body over the page picked, through the cache.
    const uint32_t targets[4] = {index.rootPage, index.rootPage, SQLI_META_PAGE, SQLI_MAP_PAGE};
    SQLB_FIX_REQUEST fix{};
    fix.mode = SQLB_FIX_EXCLUSIVE;
    fix.option = SQLB_FIX_READ | SQLB_FIX_NEW_OK;
    // Only the two low bits count: a first byte of 5 leaves 1 and picks the root, 7 leaves 3 and
    // picks the map page.
    fix.objectPage = targets[data[0] & 3];
    fix.poolPage = SQLB_NO_PAGE;
    fix.poolId = object.poolId;
    fix.objectId = object.objectId;
    fix.kind = object.kind;
    fix.object = object;
    fix.globals = db.globals;
    if (sqlbfix(&fix)) return {false, "the page could not be fixed"};
    // The page keeps its own header, and the input's bytes at those offsets are ignored.
    std::memcpy(reinterpret_cast<uint8_t*>(fix.page) + kBody, input.data() + kBody, kPage - kBody);
    sqlbufix(&fix, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE);
    // Written out and dropped from the cache: the readers meet the page as
    // a damaged page on disk, read and checked as any page read.
    if (sqlbPurgeObject(&object, 0, db.globals)) return {false, "the page could not be written"};

    uint64_t entries = 0;
    // A negative answer is a code and must be on the list. A positive one means faults were found,
    // a normal outcome for a damaged page, and 0 makes the input accepted.
    const int faults = kvtIndexCheck(&index, nullptr, nullptr, &entries);
    if (faults < 0 && !allowed(faults)) return {false, "the check answered " + std::to_string(faults)};
    KVT_INDEX_SCAN* scan = nullptr;
    if (kvtIndexScanOpen(nullptr, &index, nullptr, 1, nullptr, 1, &scan)) return {false, "no scan"};
    sqlz_value key[SQLI_MAX_KEY_PARTS];
    uint32_t rid = 0;
    uint64_t scanned = 0;
    // The limit ends a scan that a damaged chain would keep going round: with 300 entries counted,
    // scanned goes no higher than 1301. Stopping there leaves rc at 0, which passes for a damaged
    // index but fails for a sound one.
    int rc;
    while ((rc = kvtIndexScanNext(scan, key, &rid)) == 0 && scanned <= entries + 1000) ++scanned;
    // Closed before the answers are judged, so that no return below leaves it open.
    kvtIndexScanClose(scan);
    if (!allowed(rc)) return {false, "the scan answered " + std::to_string(rc)};
    out.accepted = faults == 0;
    if (out.accepted && (rc != SQLD_NO_MORE_ROWS || scanned != entries))
        return {true, "a sound index scanned " + std::to_string(scanned) + " of " + std::to_string(entries) +
                          " entries, ending with " + std::to_string(rc)};
    // 5 lies between the filled numbers 0 and 7, so it is a new key in an index that the input
    // left unharmed.
    const int added = insertKey(index, 5, 0x4000);
    if (!allowed(added)) return {out.accepted, "the insert answered " + std::to_string(added)};
    if (out.accepted && added == 0 && kvtIndexCheck(&index, nullptr, nullptr, nullptr) != 0)
        return {true, "an insert into a sound index left it unsound"};
    // The second key of the fill: number 7, its text, and row id 2 << 8 must all match what
    // insertKey was given.
    int32_t n = 7;
    char text[] = "k00007";
    sqlz_value del[2] = {{SQLV_TYPE_INTEGER, 4, 0, 0, &n}, {SQLV_TYPE_VARCHAR, 6, 0, 0, text}};
    const int deleted = sqlidelk(nullptr, &index, del, 2 << 8, 0);
    if (!allowed(deleted)) return {out.accepted, "the delete answered " + std::to_string(deleted)};
    if (out.accepted && deleted == 0 && kvtIndexCheck(&index, nullptr, nullptr, nullptr) != 0)
        return {true, "a delete from a sound index left it unsound"};
    // The object goes: the pool would fill with the inputs' objects.
    sqlbPurgeObject(&object, SQLB_PURGE_DISCARD, db.globals);
    sqlbDMSDeleteObject(&object, db.globals);
    return out;
}
