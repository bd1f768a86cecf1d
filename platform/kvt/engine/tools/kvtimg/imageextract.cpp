/*
 * Turns the walker's list of pieces into files in two passes. The first sorts the pieces by object
 * and converts their positions to byte offsets, for which the page sizes must already have been
 * decoded from the pool table. The second makes one file per object and writes each piece at its
 * offset, so the order of the pieces does not matter. The first error ends the run with its reason
 * in the caller's string, and files finished before it stay in the folder.
 */
#include "imageextract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "kvtimage.h"
#include "pooldef.h"

namespace kvtimg {

namespace {

constexpr int kDamaged = -2054;
constexpr uint8_t kDataPool = 11, kDmsData = 12, kLobData = 16, kLobGap = 23;

// Names come from the image, so one with a separator, or "." or "..", could lead out of the target
// folder.
bool plainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\\') == std::string::npos;
}

int fail(std::string& why, const std::string& text) {
    why = text;
    return kDamaged;
}

// An existing folder is accepted, but lstat does not follow links, so a symbolic link to a folder
// is refused.
int makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
    }
    return -1;
}

// The pool table's page sizes by table-space number.
std::map<uint32_t, uint32_t> pageSizes(const Report& report) {
    std::vector<uint8_t> table;
    for (const Piece& p : report.pieces)
        if (p.type == kDataPool) {
            // Pieces may come in any order, so the table grows to the furthest end seen: 100 bytes
            // at position 200 make it 300 long.
            if (table.size() < uint64_t(p.position) + p.length) table.resize(uint64_t(p.position) + p.length);
            std::memcpy(table.data() + p.position, p.data, p.length);
        }
    std::map<uint32_t, uint32_t> sizes;
    std::vector<std::optional<kvt::storage::PoolDef>> pools;
    std::string why;
    // A table that does not decode gives no sizes and no error here; extraction then fails at the
    // first piece placed by page.
    if (!table.empty() && kvt::storage::decodePoolTable(table.data(), table.size(), pools, why) == 0)
        for (const auto& pool : pools)
            if (pool) sizes[pool->id] = pool->pageSize;
    return sizes;
}

}  // namespace

int extractImage(const Report& report, const std::string& folder, std::string& why) {
    if (makeFolder(folder) != 0) return fail(why, "the folder " + folder + " cannot be made");
    const std::map<uint32_t, uint32_t> sizes = pageSizes(report);
    // One file per object: its path, then its pieces with their byte offsets.
    using Key = std::tuple<uint8_t, uint32_t, uint16_t, std::string>;
    std::map<Key, std::vector<std::pair<uint64_t, const Piece*>>> objects;
    for (const Piece& p : report.pieces) {
        const kvtImageObjectType* row = kvtImageObjectOf(p.type);
        if (!row || row->unit == KVT_IMG_UNIT_NONE || row->unit == KVT_IMG_UNIT_BLOCKS) continue;
        if (p.flags & KVT_IMG_PIECE_COMPRESSED) return fail(why, "a compressed image is not extracted");
        uint64_t unit = 1;
        if (row->unit == KVT_IMG_UNIT_KB) unit = 1024;
        else if (row->unit == KVT_IMG_UNIT_HALF_KB) unit = 512;
        else if (row->unit == KVT_IMG_UNIT_POOL_PAGES) {
            const auto it = sizes.find(p.pool);
            if (it == sizes.end()) return fail(why, "no page size for table space " + std::to_string(p.pool));
            unit = it->second;
        }
        // Holes join the key of the LOB data, so both end up in one file.
        const uint8_t type = p.type == kLobGap ? kLobData : p.type;
        const bool special = row->phase != KVT_IMG_PHASE_DATA;
        // Offsets are 64-bit products: position 3 is byte 3072 in KB units and byte 12288 with
        // 4096-byte pages.
        objects[{type, special ? 0 : p.pool, special ? 0 : p.number, special ? p.name : ""}].push_back(
            {uint64_t(p.position) * unit, &p});
    }
    for (const auto& [key, pieces] : objects) {
        const auto& [type, pool, number, name] = key;
        std::string path;
        if (!name.empty()) {
            if (!plainName(name)) return fail(why, "the object name \"" + name + "\" is no plain file name");
            path = folder + "/" + name;
        } else {
            const std::string poolFolder = folder + "/" + std::to_string(pool);
            if (makeFolder(poolFolder) != 0) return fail(why, "the folder " + poolFolder + " cannot be made");
            path = poolFolder + "/" + (type == kDmsData ? std::string("DMS")
                                                        : std::to_string(number) + "." + std::to_string(type));
        }
        // O_EXCL makes an existing file an error, and O_NOFOLLOW refuses a link in its place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return fail(why, "the file " + path + " cannot be made: " + std::strerror(errno));
        uint64_t end = 0;
        for (const auto& [offset, p] : pieces) {
            // A hole stores no bytes; its length is in the extra field and only moves the end of
            // the file.
            const uint64_t length = p->type == kLobGap ? p->extra : p->length;
            if (p->type != kLobGap && p->length &&
                ::pwrite(fd, p->data, p->length, off_t(offset)) != ssize_t(p->length)) {
                ::close(fd);
                return fail(why, "the file " + path + " cannot be written");
            }
            if (offset + length > end) end = offset + length;
        }
        // A hole at the end writes nothing, so the size is set explicitly: data up to byte 100 and
        // a hole of 4096 at 1024 give 5120 bytes.
        const bool sized = ::ftruncate(fd, off_t(end)) == 0;
        ::close(fd);
        if (!sized) return fail(why, "the file " + path + " cannot be sized");
    }
    return 0;
}

}  // namespace kvtimg
