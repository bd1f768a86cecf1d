// The regions of data of a table's LOB data object, for a backup: where the
// file system keeps data and where it keeps holes (SEEK_DATA, SEEK_HOLE),
// never a scan for zero bytes, as a value of zeros is data.
#include <algorithm>

#include "datafile.h"
#include "kvtexport.h"
#include "lobspace.h"
#include "objectpages.h"

using namespace kvt::lob;

namespace {

// The first data at or after byte `from` of the object: [start, end), or start == end when none.
int nextData(SQLD_TCB& table, uint64_t from, uint64_t objectEnd, uint64_t& start, uint64_t& end) {
    start = end = objectEnd;
    std::vector<FileSpan> spans;
    if (from >= objectEnd) return 0;
    if (int rc = objectSpans(table, table.lobDesc, from, objectEnd - from, spans)) return rc;
    for (const FileSpan& s : spans) {
        uint64_t data = 0, hole = 0;
        if (int rc = s.file->seekRegion(s.fileOffset, true, data)) return rc;
        if (data >= s.fileOffset + s.length) continue;  // all hole in this span
        if (int rc = s.file->seekRegion(data, false, hole)) return rc;
        start = s.objectOffset + (data - s.fileOffset);
        end = s.objectOffset + (std::min(hole, s.fileOffset + s.length) - s.fileOffset);
        return 0;
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqldx_read_LOB_file(struct sqle_agent_privatecb* agent, SQLD_TCB* table, int64_t* start,
                                              int64_t* length) {
    if (!table || !table->state || !start || !length || *start < 0) return SQLB_REQUEST_NOT_VALID;
    if (int rc = openLobSpace(agent, *table)) return rc;
    uint64_t blocks = 0;
    if (int rc = lobBlocksInUse(*table, blocks)) return rc;
    const uint64_t objectEnd = blocks * SQLD_LOB_BLOCK;
    uint64_t from = uint64_t(*start) * SQLD_LOB_BLOCK, dataStart = 0, dataEnd = 0;
    if (int rc = nextData(*table, from, objectEnd, dataStart, dataEnd)) return rc;
    if (dataStart >= dataEnd) {
        *start = -1;  // no data follows
        *length = 0;
        return 0;
    }
    // Whole blocks: a region begins in the block its first byte is in and
    // ends with the block its last byte is in.
    const uint64_t first = dataStart / SQLD_LOB_BLOCK;
    const uint64_t last = (dataEnd + SQLD_LOB_BLOCK - 1) / SQLD_LOB_BLOCK;
    *start = int64_t(first);
    *length = int64_t(last - first);
    return 0;
}
