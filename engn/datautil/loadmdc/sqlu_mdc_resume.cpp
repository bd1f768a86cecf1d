// The partly filled blocks an INSERT load continues, and their list in the
// load's working folder (see mdcresume.h). The list: "MDCRSUM1", the extent
// size and the entry count (4 bytes each, little-endian), per entry the
// block and the page index, and a checksum (FNV-1a over what precedes it).
#include "mdcresume.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "sqldbmap.h"
#include "sqlofile.h"
#include "sqluint.h"
#include "sqlulbm.h"
#include "sqlumdc.h"

namespace sqlumdc {
namespace {

constexpr const char* kModule = "sqlu_mdc_cache.C";
constexpr char kMagic[8] = {'M', 'D', 'C', 'R', 'S', 'U', 'M', '1'};
// A list of n blocks takes 16 + 8n + 4 bytes: 36 for two blocks, 20 for none.
constexpr size_t kHead = sizeof kMagic + 8, kEntry = 8, kTail = 4;
constexpr uint32_t kOpenWrite = 78, kOpenRead = 20;
// More blocks than any block map holds: a larger count is not a list.
constexpr uint32_t kMaxEntries = 1u << 24;

// The top byte is widened to unsigned before its shift, since a value of 128 or more moved up 24
// bits would not fit a signed int.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Hands rc back, so that a caller can report and return in one statement. The line it reports is
// its own for every caller, so only the text tells the places apart.
int report(const char* text, int rc) {
    sqluReportErrToDiag(text, rc, 0, __LINE__, kModule);
    return rc;
}

// The blocks of the list keep the extent size they were made with.
uint32_t extentOf(const SQLD_TCB* table) { return std::max<uint32_t>(table->extentSize, 1); }

}  // namespace

std::vector<uint8_t> formatResumeList(const std::vector<ResumedBlock>& blocks, uint32_t extentSize) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, extentSize);
    put32(out, uint32_t(blocks.size()));
    for (const ResumedBlock& b : blocks) {
        put32(out, b.block);
        put32(out, b.page);
    }
    // The checksum is computed in full before put32 appends it, so it covers the head and the
    // entries but not itself.
    put32(out, fnv1a(out.data(), out.size()));
    return out;
}

// Fills `out` only when the whole list passes; on -1 it stays empty, so a caller never acts on
// half a list.
int parseResumeList(const uint8_t* bytes, size_t length, uint32_t extentSize, std::vector<ResumedBlock>& out) {
    out.clear();
    if (!bytes || length < kHead + kTail || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return -1;
    const uint32_t es = get32(bytes + 8), count = get32(bytes + 12);
    // The length must match the count exactly: with two entries, 36 bytes and no other size. This
    // check comes before any entry is read and bounds the allocation below.
    if (es != extentSize || count > kMaxEntries || length != kHead + size_t(count) * kEntry + kTail) return -1;
    if (get32(bytes + length - kTail) != fnv1a(bytes, length - kTail)) return -1;
    std::vector<ResumedBlock> blocks(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kHead + size_t(i) * kEntry;
        blocks[i] = {get32(e), get32(e + 4)};
        // Block 0 holds the table's page 0, and a page past the extent is no page of it.
        if (blocks[i].block == 0 || blocks[i].page == 0 || blocks[i].page >= es) return -1;
    }
    out.swap(blocks);
    return 0;
}

// An empty result means that no name could be built; saving then fails, while reading and removing
// do nothing.
std::string resumeFileName(sqle_agent_privatecb* agent, const SQLD_TCB* table) {
    char name[SQLU_NAME_SIZE] = {};
    sqluBuildLoadFileName(name, uint16_t(table->poolId), uint16_t(table->tableId), agent);
    return name[0] ? std::string(name) + ".mdc" : std::string();
}

// Returns 0 only once the bytes and the file's folder entry are synced, because the pages the list
// names may be written right after. An empty vector is saved too, as a list with count 0.
int saveResumeList(const std::string& name, const std::vector<ResumedBlock>& blocks, uint32_t extentSize) {
    if (name.empty()) return report("The load's file names are too long for the MDC resume list", SQLU_SQLCODE_TEMP_FILE);
    const std::vector<uint8_t> bytes = formatResumeList(blocks, extentSize);
    SQLO_FHANDLE h = -1;
    int rc = sqloopenp(name.c_str(), kOpenWrite, 0, &h);
    // A file left by an earlier attempt is no failure here.
    if (rc == SQLO_FILE_EXISTED) rc = 0;
    if (rc) return report("The MDC resume list is not opened", rc);
    size_t written = 0;
    rc = sqlowrite(h, bytes.data(), bytes.size(), &written);
    if (rc == 0 && written != bytes.size()) rc = SQLU_SQLCODE_TEMP_FILE;
    if (rc == 0) rc = sqlofsync(h);
    // The handle is closed on the failure paths too, and the first error is the one kept.
    const int closed = sqloclose(h);
    if (rc == 0) rc = closed;
    if (rc == 0) rc = sqlofsyncFolder(name.substr(0, name.rfind('/')).c_str());
    return rc ? report("The MDC resume list is not written", rc) : 0;
}

// An empty name, a missing list or one that parseResumeList refuses gives 0 with `out` empty. An
// error comes back only when the size or the bytes of an opened file cannot be read.
int readResumeList(const std::string& name, uint32_t extentSize, std::vector<ResumedBlock>& out) {
    out.clear();
    if (name.empty()) return 0;
    SQLO_FHANDLE h = -1;
    if (sqloopenp(name.c_str(), kOpenRead, 0, &h) != 0) return 0;  // no list: nothing was continued
    int64_t size = 0;
    // The first call yields the file's size, the second puts the position back to the start for
    // the read.
    int rc = sqlochgfileptr(h, 0, 0, 2, &size);
    if (rc == 0) rc = sqlochgfileptr(h, 0, 0, 0, nullptr);
    std::vector<uint8_t> bytes;
    // An oversized file is not read: `bytes` stays empty and the parse below refuses it.
    if (rc == 0 && size >= 0 && uint64_t(size) <= kHead + uint64_t(kMaxEntries) * kEntry + kTail) {
        bytes.resize(size_t(size));
        size_t got = 0;
        rc = sqloread(h, bytes.data(), bytes.size(), &got);
        if (rc == 0 && got != bytes.size()) rc = SQLU_SQLCODE_TEMP_FILE;
    }
    (void)sqloclose(h);
    if (rc) return report("The MDC resume list is not read", rc);
    // A torn list was being written before any page it names: nothing to undo.
    if (parseResumeList(bytes.data(), bytes.size(), extentSize, out) != 0)
        sqluReportErrToDiag("The MDC resume list does not read: no page is laid out again", 0, 0, __LINE__, kModule);
    return 0;
}

// Reads whole blocks from disk, one at a time into the same area, and notes for each the first
// page behind its last row. Only the block map and the pages are consulted, so it must run before
// this load places rows.
int findPartialBlocks(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLD_TCB* table,
                      const SQLB_OBJECT_DESC& dataObj, uint32_t startPage, std::vector<DiskCell>& out) {
    out.clear();
    const uint32_t es = extentOf(table), pageSize = dataObj.pageSize;
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, table, &work)) return rc;
    uint32_t blocks = 0;
    if (int rc = sqldbBlockCount(&work, &blocks)) return rc;
    SQLB_PAGE* area = nullptr;
    if (int rc = kvtStorageAllocPages(es, pageSize, &area)) return rc;
    auto* pages = reinterpret_cast<uint8_t*>(area);
    SQLB_OBJECT_DESC object = dataObj;
    // A cell's row bytes → its highest partly filled block.
    std::map<std::vector<uint8_t>, ResumedBlock> last;
    int rc = 0;
    // Block 0 is left out, and so is a block that reaches past startPage. With extents of 8 pages
    // and startPage 20, block 1 (pages 8 to 15) is read, but block 2 would end at 24.
    for (uint32_t b = 1; b < blocks && (b + 1) * es <= startPage && rc == 0; ++b) {
        uint8_t bits = 0;
        if ((rc = sqldbBlockBits(&work, b, &bits)) != 0) break;
        // Only blocks in use (0x80) without a load's mark (0x10) qualify.
        if (!(bits & 0x80) || (bits & 0x10)) continue;
        if ((rc = sqluDirectRead(globals, &object, area, b * es, int(es), SQLB_ADDR_OBJECT, 0, 0)) != 0) break;
        // The last page with a row; its row names the block's cell.
        int32_t used = -1;
        std::vector<uint8_t> row;
        // The scan does not stop at an empty page, so a later page with a row still moves `used`
        // up.
        for (uint32_t k = 0; k < es; ++k) {
            uint32_t position = 0;
            const uint8_t* record = nullptr;
            if (sqluNextRecOnPage(pages + size_t(k) * pageSize, pageSize, SQLU_NEXTREC_PLAIN_ONLY, &position, &record,
                                  nullptr) != 0)
                continue;
            used = int32_t(k);
            // The record's length counts its header, which the row bytes leave out.
            const uint32_t length = uint32_t(record[2] | record[3] << 8);
            row.assign(record + SQLD_RECORD_HEADER_SIZE, record + length);
        }
        // With 8 pages, a last row on page 4 lets the load go on at page 5; one on page 7 leaves
        // no empty page.
        if (used < 0 || uint32_t(used) + 1 >= es) continue;
        ResumedBlock& at = last[row];
        if (b > at.block) at = {b, uint32_t(used) + 1};
    }
    // The loop leaves by break, not return, so that the area is freed after a failure as well.
    kvtStorageFreePages(area);
    if (rc) return report("The blocks of earlier loads are not read", rc);
    for (auto& [row, at] : last) out.push_back({at, row});
    return 0;
}

// Lays out again only the pages from each entry's page to its block's end; rows of earlier loads
// lie below and stay. For block 5, page 3 and 8-page extents, that is from page 43 up to, not
// including, 48.
int undoResumedPages(sqle_agent_privatecb* agent, SQLD_TCB* table) {
    const uint32_t es = extentOf(table);
    std::vector<ResumedBlock> blocks;
    if (int rc = readResumeList(resumeFileName(agent, table), es, blocks)) return rc;
    for (const ResumedBlock& b : blocks)
        if (int rc = sqluMDCLayOutPages(table, nullptr, b.block * es + b.page, (b.block + 1) * es))
            return report("The pages a load added to an earlier block are not laid out again", rc);
    if (blocks.empty()) return 0;
    // One flush after the last block writes all the pages laid out above.
    const int rc = sqlbFlushObject(&table->dataObject, 0, nullptr);
    return rc ? report("The pages laid out again are not written", rc) : 0;
}

// The delete's result is ignored.
void removeResumeList(sqle_agent_privatecb* agent, const SQLD_TCB* table) {
    const std::string name = resumeFileName(agent, table);
    if (!name.empty()) (void)sqlodelete(name.c_str(), 0);
}

}  // namespace sqlumdc
