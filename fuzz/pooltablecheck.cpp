/*
 * Opens a small database in which one file has been replaced by the input, and checks that the
 * open either refuses with an expected code or gives a database that can be queried, closed and
 * opened again. The untouched files come from a template that is built once through the storage
 * functions and kept as bytes. The first input byte selects the file and whether its marks and
 * checksums are made valid, so that the readers get past them to the fields behind. Buffer pool
 * files are only decoded and encoded, while a pool table goes through its codec before the open.
 * The folder is shared, so inputs run one after another.
 */
#include "pooltablecheck.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "bufferpoolfile.h"
#include "crc32c.h"
#include "kvtnumbers.h"
#include "objecttable.h"
#include "pooldef.h"
#include "sqlb.h"
#include "sqlt.h"

namespace {

constexpr size_t kBlock = SQLB_POOL_BLOCK_SIZE;
constexpr size_t kChecked = SQLB_POOL_BLOCK_CHECKED;
// An extent is 4 * 4096 = 16384 bytes and the container 16 * 4096 = 65536 bytes.
constexpr uint32_t kPage = 4096, kExtent = 4, kContainerPages = 16;
// The object's data file is the O00007.DAT that checkPoolTableInput writes, so the two must change
// together.
constexpr uint16_t kSmsObject = 7;

// A folder of the process's own, for the database of every input, removed
// when the process ends.
struct Scratch {
    Scratch() {
        path = (std::filesystem::temp_directory_path() / "kvtfuzzpools.XXXXXX").string();
        // mkdtemp fills in the XXXXXX of path itself, so path names the real folder from here on.
        if (!mkdtemp(path.data())) std::abort();
        sqltSetDiagPath(path.c_str());
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& folder() {
    // Made on the first call and kept until the process ends, so the template and each input use
    // the same folder.
    static const Scratch made;
    return made.path;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void sealBlock(uint8_t* block) {
    std::memcpy(block, "KVTP", 4);
    // The checksum word lies inside the range it covers, so it must be zero while the sum is
    // taken.
    put32(block + 4, 0);
    put32(block + 4, kvt::storage::crc32c(0, block, kChecked));
}

// A file whose marker, and checksum word at +8 over `covered` bytes, are
// written over it.
void sealFile(std::vector<uint8_t>& file, const char* marker, size_t markerLength, size_t covered) {
    // The checksum word ends at byte 12, and the covered range must lie inside the file; otherwise
    // the bytes stay as they are.
    if (file.size() < 12 || covered > file.size()) return;
    std::memcpy(file.data(), marker, markerLength);
    put32(file.data() + 8, 0);
    put32(file.data() + 8, kvt::storage::crc32c(0, file.data(), covered));
}

// What the buffer pool file's reader takes, its writer writes the same.
std::string bufferPoolProperties(const std::vector<uint8_t>& file) {
    std::vector<kvt::storage::BufferPoolDef> pools;
    std::string why;
    // A refusal is a proper answer to arbitrary bytes, so it gives no failure.
    if (kvt::storage::decodeBufferPools(file.data(), file.size(), pools, why) != 0) return "";
    if (kvt::storage::encodeBufferPools(pools) != file) return "the buffer pool file's writer writes other bytes than were read";
    return "";
}

// bufpool.bpf of the input: sealed, cut to whole entries and counted.
std::vector<uint8_t> bufferPoolsOf(const uint8_t* data, size_t size, bool seal) {
    std::vector<uint8_t> file(data + 1, data + size);
    if (!seal) return file;
    // Growing to the 16-byte head first keeps the subtraction below from wrapping. With 50 bytes,
    // 34 follow the head, which makes one whole entry of 32, so the file is cut to 48 and its
    // count is 1.
    if (file.size() < 16) file.resize(16);
    file.resize(16 + (file.size() - 16) / 32 * 32);
    put32(file.data() + 4, static_cast<uint32_t>((file.size() - 16) / 32));
    sealFile(file, "KVTB", 4, file.size());
    return file;
}

// objects.tbl of the input: sealed over the length it names.
std::vector<uint8_t> objectTableOf(const uint8_t* data, size_t size, bool seal) {
    std::vector<uint8_t> file(data + 1, data + size);
    uint32_t length = 0;
    if (seal && file.size() >= 16) {
        std::memcpy(&length, file.data() + 12, 4);
        std::memcpy(file.data(), "KVTOBJTB", 8);
        // The length is the input's own. One below 32 or past the end leaves the checksum
        // unsealed, so such lengths still reach the reader, behind a valid mark.
        if (length >= 32 && length <= file.size()) sealFile(file, "KVTOBJTB", 8, length);
    }
    return file;
}

// The pool table of the input's blocks.
std::vector<uint8_t> poolTableOf(const uint8_t* data, size_t size, bool seal) {
    // With bit 2 set the bytes are the table as they stand, of whatever length and without a seal.
    if (data[0] & 4) return {data + 1, data + size};
    const size_t blocks = 1 + (size > 1 ? data[1] % 3 : 0);
    std::vector<uint8_t> table(blocks * kBlock);
    for (size_t i = 0; i < blocks; ++i) {
        // Each block takes its kChecked bytes from the input in turn. What the input does not
        // reach, and the tail of the block behind the checked part, stays zero.
        const size_t from = 2 + i * kChecked;
        if (from < size) std::memcpy(table.data() + i * kBlock, data + from, std::min(kChecked, size - from));
        if (seal) sealBlock(table.data() + i * kBlock);
    }
    return table;
}

// A DMS pool of one container, as kvtStorageCreatePool makes it: the
// database's files, made once and kept as bytes.
struct DmsTemplate {
    std::string poolTable, bufferPools, container, smsTable;
};

const DmsTemplate& dmsTemplate() {
    // The lambda runs once, on the first call. Any failure aborts, because without the template no
    // input could be judged.
    static const DmsTemplate made = [] {
        const std::string base = folder() + "/template";
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        SQLB_GLOBALS* db = nullptr;
        if (kvtStorageCreate(base.c_str()) != 0 || kvtStorageOpen(base.c_str(), &db) != 0) std::abort();
        SQLB_POOL_DEF d{};
        d.poolId = SQLB_NO_POOL_ID;
        std::strcpy(d.name, "FUZZ");
        d.kind = SQLB_POOL_DMS;
        d.pageSize = kPage;
        d.extentSize = kExtent;
        d.containerCount = 1;
        std::strcpy(d.containers[0].path, "fuzz.dms");
        d.containers[0].pages = kContainerPages;
        // The second pool copies the first definition and changes the name, the kind and the
        // container, which is a folder with no page count.
        SQLB_POOL_DEF s = d;
        std::strcpy(s.name, "FUZZS");
        s.kind = SQLB_POOL_SMS;
        std::strcpy(s.containers[0].path, "fuzz.sms");
        s.containers[0].pages = 0;
        uint16_t id = 0, smsId = 0;
        SQLB_OBJECT_DESC o{}, so{};
        o.objectId = 5;
        so.objectId = kSmsObject;
        if (kvtStorageCreatePool(db, &d, &id) != 0 || kvtStorageCreatePool(db, &s, &smsId) != 0 ||
            sqlbCreateObject(&o, 4, db) != 0)
            std::abort();
        // The object can be made only now, since its pool's id was given out by the creation
        // above.
        so.poolId = smsId;
        // The database is closed before its files are read, so the kept bytes are those of a
        // closed database.
        if (sqlbCreateObject(&so, 0, db) != 0 || kvtStorageClose(db) != 0) std::abort();
        return DmsTemplate{readWhole(base + "/pools.tbl"), readWhole(base + "/bufpool.bpf"), readWhole(base + "/fuzz.dms"),
                           readWhole(base + "/fuzz.sms/objects.tbl")};
    }();
    return made;
}

// The container of the input: the template with the input over its tag and
// its object table's first copy.
std::vector<uint8_t> containerOf(const uint8_t* data, size_t size, bool seal) {
    const std::string& t = dmsTemplate().container;
    std::vector<uint8_t> c(t.begin(), t.end());
    // Input bytes 1 to 64 go over the tag, and those from 65 on over the object table at 16384, at
    // most 8192 of them. The caller has already turned away an empty input, so size - 1 cannot
    // wrap.
    const size_t tagBytes = std::min<size_t>(size - 1, 64);
    std::memcpy(c.data(), data + 1, tagBytes);
    const size_t tableAt = kExtent * kPage, half = kExtent * kPage / 2;
    if (size > 65) std::memcpy(c.data() + tableAt, data + 65, std::min(size - 65, half));
    if (seal) {
        std::memcpy(c.data(), "KVTDMSCT", 8);
        put32(c.data() + 8, 0);
        put32(c.data() + 8, kvt::storage::crc32c(0, c.data(), 64));
        std::memcpy(c.data() + tableAt, "KVTOBJTB", 8);
        uint32_t length = 0;
        std::memcpy(&length, c.data() + tableAt + 12, 4);
        // The range must stay within the first copy, which is half an extent long. Other lengths
        // keep the checksum the input gave.
        if (length >= 32 && length <= half) {
            put32(c.data() + tableAt + 8, 0);
            put32(c.data() + tableAt + 8, kvt::storage::crc32c(0, c.data() + tableAt, length));
        }
        // The second copy goes, so that the first is the table.
        std::memset(c.data() + tableAt + half, 0, half);
    }
    return c;
}

std::string openedProperties(SQLB_GLOBALS* db, const std::string& base) {
    SQLB_POOL_INFO pools[8];
    uint32_t count = 0;
    if (sqlbQryPools(db, pools, 8, &count) != 0) return "the pools cannot be listed";
    // The count is held to the array's 8 entries as well as to the number reported.
    for (uint32_t i = 0; i < count && i < 8; ++i) {
        uint8_t map[SQLB_OBJECT_MAP_SIZE];
        uint32_t high = 0;
        if (sqlbGetObjectMap(db, pools[i].poolId, map) != 0) return "an opened pool has no object map";
        if (sqlbHighWaterMark(db, pools[i].poolId, &high) != 0) return "an opened pool has no high-water mark";
        // Three extents beyond the containers' pages are allowed: with 16 pages and extents of 4,
        // a mark of 28 passes and 29 fails.
        if (pools[i].kind == SQLB_POOL_DMS && high > pools[i].totalPages + 3 * pools[i].extentSize)
            return "a high-water mark past the containers";
    }
    const std::string before = readWhole(base + "/pools.tbl");
    if (kvtStorageClose(db) != 0) return "an opened database does not close";
    SQLB_GLOBALS* again = nullptr;
    // The second open proves that the close left files the reader still takes.
    if (kvtStorageOpen(base.c_str(), &again) != 0) return "a database that opened does not open again";
    kvtStorageClose(again);
    // The close may note a high-water mark; nothing else changes.
    if (before.size() != readWhole(base + "/pools.tbl").size()) return "the pool table changed its blocks";
    return "";
}

// The reader and the writer agree on what the reader takes.
std::string codecProperties(const std::vector<uint8_t>& table) {
    std::vector<std::optional<kvt::storage::PoolDef>> pools, again;
    std::string why;
    // A refused table has no codec property to check; the open that follows judges it.
    if (kvt::storage::decodePoolTable(table.data(), table.size(), pools, why) != 0) return "";
    const std::vector<uint8_t> written = kvt::storage::encodePoolTable(pools);
    if (!std::equal(written.begin(), written.end(), table.begin())) return "the writer writes other bytes than were read";
    if (kvt::storage::decodePoolTable(written.data(), written.size(), again, why) != 0) return "what the writer wrote is refused";
    return "";
}

}  // namespace

PoolTableCheck checkPoolTableInput(const std::uint8_t* data, std::size_t size) {
    PoolTableCheck result;
    if (size == 0) return result;
    // The bits are read separately. A first byte of 0x0A gives seal and file 1, the buffer pool
    // file; 0x03 gives a sealed container.
    const bool seal = (data[0] & 2) != 0, head = (data[0] & 1) != 0;
    const int file = (data[0] >> 3) & 3;
    const std::string base = folder() + "/db";
    std::filesystem::remove_all(base);
    // The subfolder must exist before the files are written, because an output stream creates no
    // folders.
    std::filesystem::create_directories(base + "/fuzz.sms");
    // The template's database, one of its files replaced by the input.
    const DmsTemplate& t = dmsTemplate();
    // Starting from copies of the template leaves the other files valid, so that a refusal comes
    // from the replaced one.
    std::vector<uint8_t> table(t.poolTable.begin(), t.poolTable.end());
    std::vector<uint8_t> container(t.container.begin(), t.container.end()), bufferPools(t.bufferPools.begin(), t.bufferPools.end()),
        smsTable(t.smsTable.begin(), t.smsTable.end());
    if (file == 1) {
        // Its reader and writer alone: the frames it names may be more
        // memory than a test may take.
        result.failure = bufferPoolProperties(bufferPoolsOf(data, size, seal));
        return result;
    } else if (file == 2) {
        // The file number is tested before the head bit, so head has no effect here. Numbers 0 and
        // 3 both fall through to the container or the pool table.
        smsTable = objectTableOf(data, size, seal);
    } else if (head) {
        container = containerOf(data, size, seal);
    } else {
        table = poolTableOf(data, size, seal);
    }
    writeWhole(base + "/bufpool.bpf", bufferPools);
    writeWhole(base + "/fuzz.dms", container);
    writeWhole(base + "/fuzz.sms/objects.tbl", smsTable);
    // The template keeps no bytes for the SMS object's data file, so an empty one is put in place.
    writeWhole(base + "/fuzz.sms/O00007.DAT", {});
    writeWhole(base + "/pools.tbl", table);
    // Runs in memory before the open, on the template's own table too when another file was
    // replaced.
    result.failure = codecProperties(table);
    if (!result.failure.empty()) return result;
    SQLB_GLOBALS* db = nullptr;
    const int rc = kvtStorageOpen(base.c_str(), &db);
    result.accepted = rc == 0;
    if (rc == 0) {
        // An accepted database is closed inside this call, so db must not be used after it.
        result.failure = openedProperties(db, base);
    } else if (rc != SQLB_POOL_TABLE_NOT_VALID && rc != SQLB_CONTAINER_NOT_VALID && rc != SQLB_OBJECT_TABLE_NOT_VALID &&
               rc != SQLB_NO_BUFFER_POOL) {
        result.failure = "the open answers a code that is not a refusal of its files: " + std::to_string(rc);
    }
    return result;
}
