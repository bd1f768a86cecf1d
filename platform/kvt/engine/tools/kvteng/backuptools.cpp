// kvteng's views of what a backup reads and a restore gives back: the
// digest of every file of a database (and its pages), and its log control
// field by field.
#include "backuptools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "logpages.h"
#include "pooldef.h"
#include "safewriter.h"
#include "sha256.h"
#include "sqlb.h"

namespace kvt::tools {

namespace {

namespace fs = std::filesystem;

constexpr size_t kPoolTableLimit = size_t(1024) * SQLB_POOL_BLOCK_SIZE;

// Returns 2, the tool's failure status, so a command can report and leave in one return statement.
int failed(const std::string& text) {
    std::fprintf(stderr, "kvteng: %s\n", text.c_str());
    return 2;
}

// A file to digest: its path as printed, where it is, and the page size
// when its bytes are pages of a pool (0: not).
struct Digested {
    // Also the key by which filesOf sorts and merges, so it decides the order of the output.
    std::string shown;
    fs::path path;
    uint32_t pageSize = 0;
};

// The length test comes first because the later tests index up to position 6. O00012.DA, with 9
// characters, passes; O00012.D is one short and O0012.DAT has its dot too early.
bool objectFile(const std::string& name) {
    return name.size() >= 9 && name[0] == 'O' && std::all_of(name.begin() + 1, name.begin() + 6, ::isdigit) &&
           name[6] == '.';
}

// The containers of the database's pools: paths and page sizes.
bool containersOf(const std::string& folder, std::vector<std::pair<fs::path, uint32_t>>& out, std::string& why) {
    std::string bytes;
    if (readSmallFile((folder + "/pools.tbl").c_str(), kPoolTableLimit, bytes) != 0) {
        why = "pools.tbl does not read";
        return false;
    }
    std::vector<std::optional<kvt::storage::PoolDef>> pools;
    if (kvt::storage::decodePoolTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pools, why) != 0)
        return false;
    // A slot of the decoded table may be empty, and such a slot is passed over. A container path
    // that starts with a slash stands as it is; another is taken under the database folder.
    for (const auto& pool : pools)
        if (pool)
            for (const auto& c : pool->containers)
                out.push_back({c.path[0] == '/' ? fs::path(c.path) : fs::path(folder) / c.path, pool->pageSize});
    return true;
}

// Every file to digest: the database folder's (lock files aside: they hold
// nothing), and the containers outside it; the page size of each file that
// holds a pool's pages.
std::vector<Digested> filesOf(const std::string& folder, const std::vector<std::pair<fs::path, uint32_t>>& containers) {
    // Keyed by printed path, so a container inside the folder, met by the walk and again through
    // its pool, stays one entry.
    std::map<std::string, Digested> files;
    auto add = [&](const fs::path& p, const std::string& shown) {
        // symlink_status looks at the link itself, so a symbolic link does not count as a regular
        // file and is left out.
        if (!fs::is_regular_file(fs::symlink_status(p)) || p.extension() == ".lck") return;
        // This replaces an earlier entry and sets its page size back to 0, so the page size has to
        // be set after add, not before.
        files[shown] = {shown, p, 0};
    };
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        add(it->path(), fs::relative(it->path(), folder).string());
    for (const auto& [path, pageSize] : containers) {
        // The slash after the folder matters: with folder /x/DB1, the container /x/DB10/c would
        // otherwise pass as inside.
        const bool inside = path.lexically_normal().string().rfind(folder + "/", 0) == 0;
        const auto shownOf = [&](const fs::path& p) { return inside ? fs::relative(p, folder).string() : p.string(); };
        if (fs::is_directory(path)) {
            // Only the directory's own entries are taken here, not those of its subfolders.
            for (const auto& e : fs::directory_iterator(path, ec)) {
                add(e.path(), shownOf(e.path()));
                auto it = files.find(shownOf(e.path()));
                // The entry is missing when add refused the file. In a directory container only
                // files with an object's name are read as pages; others there get a plain digest.
                if (it != files.end() && objectFile(e.path().filename().string())) it->second.pageSize = pageSize;
            }
        } else {
            add(path, shownOf(path));
            auto it = files.find(shownOf(path));
            if (it != files.end()) it->second.pageSize = pageSize;
        }
    }
    // The map already runs in byte order of the printed paths, so copying it out is enough.
    std::vector<Digested> sorted;
    for (auto& [shown, d] : files) sorted.push_back(d);
    return sorted;
}

std::string hexLsn(const uint8_t* at) {
    char out[13];
    // Each step writes two digits and a terminator, which the next step overwrites; six bytes make
    // 12 digits and one final terminator, hence 13. The bytes are printed in stored order.
    for (int i = 0; i < 6; ++i) std::snprintf(out + 2 * i, 3, "%02X", at[i]);
    return out;
}

}  // namespace

int checksum(const std::string& folder, bool pages) {
    std::vector<std::pair<fs::path, uint32_t>> containers;
    std::string why;
    if (!containersOf(folder, containers, why)) return failed("the pool table of " + folder + " is refused: " + why);
    std::vector<char> buffer(1 << 20);
    for (const Digested& d : filesOf(folder, containers)) {
        std::ifstream in(d.path, std::ios::binary);
        if (!in) return failed("cannot read " + d.path.string());
        Sha256 sum;
        // Held back until the file is read through, because the digest line goes above them and is
        // known only then.
        std::vector<std::string> pageLines;
        // Carries an unfinished page from one read to the next. A tail shorter than a page counts
        // in the SHA-256 but gets no line: 10000 bytes at page size 4096 give pages 0 and 1, and
        // 1808 bytes remain.
        std::vector<uint8_t> page;
        uint32_t number = 0;
        while (in) {
            in.read(buffer.data(), std::streamsize(buffer.size()));
            // The last read usually comes up short and ends the loop, yet its bytes still count,
            // so the count is taken from gcount and not from the buffer's size.
            const size_t got = size_t(in.gcount());
            sum.update(buffer.data(), got);
            if (!pages || !d.pageSize) continue;
            for (size_t at = 0; at < got; ++at) {
                page.push_back(uint8_t(buffer[at]));
                if (page.size() < d.pageSize) continue;
                char line[96];
                // The page's LSN is the six bytes at offset 10, the same place kvteng's touch
                // compares. The checksum runs over the whole page, header included.
                std::snprintf(line, sizeof line, "  page %u lsn %s crc %08X", number++, hexLsn(page.data() + 10).c_str(),
                              sqlbCheckSum(page.data(), d.pageSize));
                pageLines.push_back(line);
                page.clear();
            }
        }
        std::printf("%s  %s\n", sum.hex().c_str(), d.shown.c_str());
        for (const std::string& line : pageLines) std::printf("%s\n", line.c_str());
    }
    // Output is buffered, so a failed write may show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : failed("the digests cannot be written out");
}

int loghead(const std::string& folder) {
    std::string bytes;
    // The bound leaves room for both copies of the control.
    if (readSmallFile((folder + "/log/SQLOGCTL.LFH").c_str(), 2 * kvt::log::kControlSize, bytes) != 0)
        return failed("the log control of " + folder + " does not read");
    kvt::log::Control c;
    if (!kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c))
        return failed("neither copy of the log control of " + folder + " is sound");
    std::printf("flags 0x%08X\n", c.flags);
    std::printf("start marker 0x%08X %u %u\n", c.marker[0], c.marker[1], c.marker[2]);
    std::printf("head position %llu\n", (unsigned long long)c.headPosition);
    // Computed from the head position, not a stored field; 12 digits match the width hexLsn
    // prints.
    std::printf("head lsn %012llX\n", (unsigned long long)kvt::log::lsnOfPosition(c.headPosition));
    std::printf("first active file %u\n", c.firstActiveFile);
    std::printf("current file %u\n", c.currentFile);
    std::printf("next position %llu\n", (unsigned long long)c.nextPosition);
    std::printf("file size %u\n", c.fileSize);
    std::printf("database state %u\n", c.backupPending);
    std::printf("next unit %llu\n", (unsigned long long)c.nextUnit);
    std::printf("base position %llu\n", (unsigned long long)c.basePosition);
    return 0;
}

int backupState(SQLB_GLOBALS* globals) {
    uint32_t count = 0;
    // With no array and room for 0, this call only asks how many pools there are, which sizes the
    // array for the second call.
    if (sqlbQryPools(globals, nullptr, 0, &count)) return failed("the pools do not read");
    std::vector<SQLB_POOL_INFO> info(count);
    sqlbQryPools(globals, info.data(), count, &count);
    for (const SQLB_POOL_INFO& p : info) {
        // Zeroed first, so a value the calls below leave unset prints as 0, or as twelve zeros for
        // an LSN.
        SQLP_LSN full{}, last{}, at{};
        uint32_t fullTime = 0, lastTime = 0, backups = 0;
        sqlbGetFullBackupID(globals, p.poolId, &full, &fullTime);
        sqlbGetLastBackupID(globals, p.poolId, &last, &lastTime);
        sqlbGetPoolBackupLSN(globals, p.poolId, &at, &backups);
        // The mask keeps only the tracking bits of the pool's flags.
        std::printf("%-4u tracking 0x%03X full %u %s last %u %s backup %s count %u\n", unsigned(p.poolId),
                    p.flags & SQLB_TRACK_MASK, fullTime, hexLsn(full.bytes).c_str(), lastTime,
                    hexLsn(last.bytes).c_str(), hexLsn(at.bytes).c_str(), backups);
    }
    return 0;
}

}  // namespace kvt::tools
