// The checks of the unload scanners' computations (see unloadobjectscheck.h).
#include "unloadobjectscheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sqlu.h"
#include "sqlureqparm.h"
#include "sqluint.h"
#include "sqluunload.h"

namespace {

// The only refusal code sizeOf accepts from the two object-size functions; any other nonzero code
// counts as a failure.
constexpr int kPageClassError = -2412;

// Builds a little-endian 32-bit value from four bytes and takes zero for each byte past the end,
// so short inputs still give a full geometry. With size 3 and at 1, only data[1] and data[2]
// contribute and the upper half is zero. Callers step the offset by 4 so that their fields do not
// overlap.
uint32_t word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < size ? data[at + i] : 0) << (8 * i);
    return v;
}

UnloadObjectsCheck sizeOf(const std::uint8_t* data, std::size_t size, bool lob) {
    UnloadObjectsCheck r;
    // Yields 4, 8, 16, 32 or 64 units: a byte of 7 gives 7 % 5 = 2 and so 16. A one-byte input has
    // no data[1] and falls back to 4.
    const uint32_t unitsPerPage = 4u << (size > 1 ? data[1] % 5 : 0);
    // The page alone, in a block of its own length: a read past it is seen.
    const std::vector<std::uint8_t> page(data + std::min<std::size_t>(size, 2), data + size);
    uint32_t units = 0;
    const int rc = lob ? sqluulobObjectSize(page.data(), page.size(), &units)
                       : sqluulngObjectSize(page.data(), page.size(), unitsPerPage, &units);
    // Only the return code is judged here; the computed unit count is not compared with anything.
    if (rc != 0 && rc != kPageClassError) r.failure = "a refusal other than -2412: " + std::to_string(rc);
    r.accepted = rc == 0;
    return r;
}

UnloadObjectsCheck longRuns(const std::uint8_t* data, std::size_t size) {
    UnloadObjectsCheck r;
    SQLU_LNG_GEOMETRY g{};
    g.unitsPerPage = 4u << (word(data, size, 1) % 5);
    g.unitsPerRead = word(data, size, 5) % 4096;
    // An even flag word means no extents. Otherwise the extent is 1 to 64 whole pages, so its
    // boundaries always fall on page boundaries: a word of 130 with 16 units per page gives (1 +
    // 2) * 16 = 48 units.
    g.extentUnits = word(data, size, 9) % 2 ? g.unitsPerPage * (1 + word(data, size, 13) % 64) : 0;
    g.groupPages = 1 + word(data, size, 17) % 800;
    g.size = word(data, size, 21) % 200000;
    const bool plain = word(data, size, 25) % 2;
    SQLU_SCAN_POSITION p{};
    SQLU_SCAN_RUN run{};
    // A group is one allocation page followed by groupPages data pages, counted in units. With 3
    // data pages of 4 units it spans 16 units, and units 0 to 3 of each group are the allocation
    // page.
    const uint64_t group = uint64_t(g.groupPages + 1) * g.unitsPerPage;
    uint64_t next = 0, runs = 0;
    while (sqluulngNextRun(&g, plain, &p, &run) == 0) {
        if (++runs > uint64_t(g.size) + 1) return {false, "the scan does not end"};
        // A start beyond next is allowed, because a scan that is not plain has allocation pages to
        // skip; a start before it would be an overlap. The sum is taken in 64 bits so that a huge
        // count cannot wrap and look as if it fits.
        if (run.count == 0 || run.start < next || uint64_t(run.start) + run.count > g.size)
            return {false, "a run out of order or past the object"};
        if (!plain) {
            if (run.start % group < g.unitsPerPage) return {false, "a run starts on an allocation page"};
            // Compares the groups of the first and last unit; the count is known to be nonzero
            // here, so the subtraction is sound. With 16-unit groups, start 12 and count 4 ends at
            // unit 15 and passes, while count 5 reaches unit 16 and fails.
            if (run.start / group != (uint64_t(run.start) + run.count - 1) / group) return {false, "a run crosses a group"};
            if (g.extentUnits && run.start / g.extentUnits != (uint64_t(run.start) + run.count - 1) / g.extentUnits)
                return {false, "a run crosses an extent"};
        }
        next = uint64_t(run.start) + run.count;
    }
    r.accepted = runs > 0;
    return r;
}

UnloadObjectsCheck tableRuns(const std::uint8_t* data, std::size_t size) {
    UnloadObjectsCheck r;
    // The number of the last page, inclusive, so the object has lastPage + 1 pages.
    const uint32_t lastPage = word(data, size, 1) % 100000;
    const bool plain = word(data, size, 5) % 2;
    SQLU_TSC_GEOMETRY g{};
    g.pagesPerRead = word(data, size, 9) % 600;
    g.extentSize = word(data, size, 13) % 2 ? 1 + word(data, size, 17) % 64 : 0;
    g.pageLimit = sqluutscPageLimit(lastPage, plain);
    SQLU_SCAN_POSITION p{};
    SQLU_SCAN_RUN run{};
    // A plain scan must begin at page 0, any other at page 1.
    uint64_t next = plain ? 0 : 1, runs = 0;
    while (sqluutscNextRun(&g, lastPage, plain, &p, &run) == 0) {
        if (++runs > uint64_t(lastPage) + 2) return {false, "the scan does not end"};
        // The last page of the run, inclusive. A zero count would make this meaningless, so the
        // next test looks at the count first.
        const uint64_t end = uint64_t(run.start) + run.count - 1;
        // Unlike the long-field runs, these must follow each other without a gap, hence the exact
        // comparison with next.
        if (run.count == 0 || run.start != next || end > lastPage) return {false, "a run out of order or past the object"};
        // Only a run that begins at or below the limit may not pass it; one that begins above it
        // is not bound. With a limit of 100, pages 90 to 101 fail but 101 to 120 pass. A limit of
        // 0 switches the test off.
        if (!plain && g.pageLimit && run.start <= g.pageLimit && end > g.pageLimit) return {false, "a run passes the limit"};
        if (!plain && g.extentSize && run.start / g.extentSize != end / g.extentSize) return {false, "a run crosses an extent"};
        next = end + 1;
    }
    // After the scan next is one past the last page returned, so lastPage 9 requires 10. A
    // geometry with pagesPerRead 0 is excused from reaching the end.
    if (g.pagesPerRead && next != uint64_t(lastPage) + 1 && !(plain == false && lastPage == 0))
        return {false, "the runs do not reach the last page"};
    r.accepted = runs > 0;
    return r;
}

// A request area from the bytes: each triplet's data in a block of exactly
// its length, so that a read past it is seen.
UnloadObjectsCheck requestArea(const std::uint8_t* data, std::size_t size) {
    UnloadObjectsCheck r;
    std::size_t at = 1;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const uint16_t count = uint16_t(1 + next() % 48);
    // The area is allocated as 64-bit words, rounded up, so that the header and its triplets are
    // suitably aligned for the cast below.
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(request, 0, count);
    // The outer vector gets its final size here and each block is resized once before its address
    // is stored, so the triplets' pointers stay valid through all the calls below.
    std::vector<std::vector<std::uint8_t>> blocks(count);
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t length = next(), flags = next();
        blocks[k].resize(length);
        for (uint8_t& b : blocks[k]) b = next();
        // Flag bit 1 gives a null pointer while the length stays, so a triplet can claim 20 bytes
        // and have no data. A zero length always goes with a null pointer.
        request->triplet[k] = {length, (flags & 1) ? SQLU_REQ_FLAG_BIT30 : 0u,
                               (flags & 2) || length == 0 ? nullptr : blocks[k].data()};
    }
    // Both indexes run from 0 to 49 while there are at most 48 triplets, so indexes past the last
    // triplet are tried too.
    const uint32_t a = next() % 50, b = next() % 50;
    void* area[2] = {};
    void* stray[2] = {};
    SQLU_TYPED_PARM parm{};
    // Only area is registered as writable. An even first index points the value at stray instead,
    // whose two null pointers must then still be null after the call.
    parm.value = (a & 1) ? area : stray;
    parm.writable = area;
    parm.writableLength = sizeof area;
    const int rc = sqluReqGetTypedParm(request, a, b, &parm);
    if (rc != 0 && rc != SQLU_REQ_BAD_PARM) return {false, "a typed parameter's refusal other than -2032"};
    if (stray[0] || stray[1]) return {false, "'Q' wrote outside the registered area"};
    SQLU_REQ_DESC desc{};
    const uint32_t built = sqluReqDescBuild(request, 1208, &desc);
    // Freed before the result is judged, so that the early return below leaks nothing; this also
    // runs when the build was refused.
    sqluReqDescFree(&desc);
    if (built != 0 && built != 0x20040u) return {false, "a descriptor's refusal other than 0x20040"};
    SQLU_REQ_FLAT flat{};
    // The flat record's contents are not compared; the call is made for the memory it reads and
    // writes.
    sqluCopyReqTriplets(request, &flat);
    r.accepted = rc == 0 && built == 0;
    return r;
}

constexpr std::uint8_t kRidChoice = 250;

// A reconcile's ".rid" bytes: taken whole when they are whole records
// (each record its three words), refused with nothing taken otherwise.
UnloadObjectsCheck ridRecords(const std::uint8_t* data, std::size_t size) {
    UnloadObjectsCheck r;
    // One entry more than the whole records need, all filled with 7: 25 bytes hold two 12-byte
    // records and get three entries. The room passed below includes the spare one, so it must stay
    // untouched although it is within the room.
    std::vector<SQLU_DL_RID_ENTRY> out(size / SQLU_DL_RID_RECORD + 1, SQLU_DL_RID_ENTRY{7, 7, 7});
    // Starts at a value other than 0, so that a refusal has to clear the count itself.
    size_t count = 99;
    const int32_t rc = sqluReconcileRidRecords(data, size, out.data(), out.size(), &count);
    r.accepted = rc == 0;
    if (size % SQLU_DL_RID_RECORD) {
        if (rc != SQLU_DL_RID_CUT || count != 0) r.failure = "a cut record was taken";
        return r;
    }
    if (rc != 0 || count != size / SQLU_DL_RID_RECORD) return {false, "whole records were refused"};
    for (size_t i = 0; i < count; ++i) {
        uint32_t w[3];
        // Copied rather than read through a cast, since the bytes start one past the input's first
        // and may not be aligned for 32-bit words.
        std::memcpy(w, data + i * SQLU_DL_RID_RECORD, sizeof w);
        if (out[i].rid != w[0] || out[i].column != w[1] || out[i].reason != w[2]) return {true, "a record's words differ"};
    }
    if (out[count].rid != 7) r.failure = "written past the records";
    return r;
}

constexpr std::uint8_t kHistoryChoice = 245;

// An unload request's history block, in a buffer of its own length: when
// taken, every location is the text up to the next terminator (none
// longer than an entry holds) and the count is the terminators'; else
// nothing is written. The count asked for first fits the second call.
UnloadObjectsCheck historyBlock(const std::uint8_t* data, std::size_t size) {
    UnloadObjectsCheck r;
    const std::vector<std::uint8_t> block(data, data + size);
    char type = 0;
    uint32_t sessions = 0;
    // With no output array and no room, this call only validates the block and counts its
    // locations.
    const int counted = sqluUnloadHistoryBlock(block.data(), uint32_t(block.size()), nullptr, 0, &type, &sessions);
    if (counted != 0 && counted != SQLU_UNLOAD_HISTORY_REFUSED) return {false, "a refusal other than -2038"};
    if (counted) return r;
    std::vector<sqlu_location_entry> out(sessions + 1);
    // Marks the spare entry. The second call is told of sessions entries only, so the mark must
    // survive it.
    out[sessions].reserve_len = 7;
    uint32_t again = 0;
    if (sqluUnloadHistoryBlock(block.data(), uint32_t(block.size()), out.data(), sessions, &type, &again) != 0 ||
        again != sessions)
        return {false, "the count it gave does not fit"};
    if (size == 0 || type != char(data[0])) return {false, "the media type is not the first byte"};
    std::size_t at = 1;
    for (uint32_t i = 0; i < sessions; ++i) {
        const std::size_t text = strnlen(reinterpret_cast<const char*>(data + at), size - at);
        // Reaching size means that no terminator was found. The length is tested against the entry
        // before the entry is compared or indexed with it, so the check itself stays inside the
        // array.
        if (at + text >= size || out[i].reserve_len != text || text >= sizeof out[i].location_entry ||
            std::memcmp(out[i].location_entry, data + at, text) != 0 || out[i].location_entry[text] != 0)
            return {false, "a location differs from its text"};
        at += text + 1;
    }
    // The locations must use up the block exactly. A type byte followed by "ab" and its terminator
    // is 4 bytes: at goes from 1 to 4 and equals size.
    if (at != size) return {false, "bytes after the last location"};
    if (out[sessions].reserve_len != 7) return {false, "written past the room"};
    r.accepted = true;
    return r;
}

}  // namespace

UnloadObjectsCheck checkUnloadObjectsInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    // Must come before the history test, since values from 250 up would satisfy that one as well.
    if (data[0] >= kRidChoice) return ridRecords(data + 1, size - 1);
    if (data[0] >= kHistoryChoice) return historyBlock(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: return sizeOf(data, size, false);
    case 1: return sizeOf(data, size, true);
    case 2: return longRuns(data, size);
    case 3: return tableRuns(data, size);
    default: return requestArea(data, size);
    }
}
