// The rules of partsarequestcheck.h.
#include "partsarequestcheck.h"

#include <cstring>

#include "sectiontestclasses.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusPartSAReq.h"

namespace {

constexpr int64_t kPoolLimit = int64_t(1) << 27;

// An answer outside this list becomes a failure in checkPartSARequestInput. SQLO_NO_MEMORY belongs
// to it because receive returns that code itself when the request object cannot be made.
bool allowed(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == -3011 || rc == SQLUS_RC_TOO_MANY_COLUMNS ||
           rc == SQLO_NO_MEMORY;
}

template <class S>
S* make(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

// Ends the object before freeing its block, since term works on the object itself. Null is
// accepted, so that requestSeed can release whatever part of its tree was made.
template <class S>
void release(S* s, PartSARequestCheck* check) {
    if (!s) return;
    if (s->term() != 0 && check) check->failure = "the tree did not end";
    (void)sqlofmblkEx(s);
}

// A request with a table (map, output partitions), two partitioning
// columns and a delimiter set, in its flat form.
std::vector<std::uint8_t> requestSeed(SQLO_MEM_POOL pool) {
    std::vector<std::uint8_t> out;
    auto* r = make<sqlusPartSAReq>(pool);
    auto* t = make<sqluTableInfo>(pool);
    auto* d = make<sqlusDelimiterSet>(pool);
    sqlusPartCacheEntry columns[2];
    bool built = r && t && d && t->allocPartitionMap(SQLU_PARTITION_MAP_BYTES) == 0 && t->newLoadNodes() == 0;
    for (auto& c : columns) built = built && c.init(pool) == 0;
    if (built) {
        t->partitionMapBytes = SQLU_PARTITION_MAP_BYTES;
        // The entries run 0, 1, 2, 0 and so on, matching the three nodes 0 to 2 appended next.
        for (int b = 0; b < 4096; ++b) t->partitionMap[b] = int16_t(b % 3);
        for (int n = 0; n < 3; ++n) t->loadNodes->append(n);
        columns[0].sqlType = 1;
        columns[0].length = 4;
        columns[0].position = 1;
        columns[1].sqlType = 257;
        columns[1].length = 20;
        columns[1].position = 2;
        r->inputKind = 0x2;
        r->connections = 2;
        r->table = t;
        r->delimiters = d;
        r->columns = columns;
        r->columnCount = 2;
        sectiontest::MemoryChannel ch;
        // A failed build or transfer leaves the result empty, which callers must expect.
        if (r->transfer(&ch, SQLU_TRANSFER_SEND_DATA) == 0) {
            const auto flat = ch.flat();
            out.assign(flat.begin(), flat.end());
        }
        // The table, the delimiter set and the columns are ended on their own below, and columns
        // is a local array, so the request lets go of them before its release.
        r->table = nullptr;
        r->delimiters = nullptr;
        r->columns = nullptr;
        r->columnCount = 0;
    }
    for (auto& c : columns) (void)c.term();
    release(d, nullptr);
    release(t, nullptr);
    release(r, nullptr);
    return out;
}

int receive(const std::uint8_t* bytes, std::size_t size, SQLO_MEM_POOL pool, PartSARequestCheck* check) {
    auto* r = make<sqlusPartSAReq>(pool);
    if (!r) return SQLO_NO_MEMORY;
    const int rc = r->unpack(bytes, size);
    // These rules are tested after a refusal too, on whatever part of the tree was received. When
    // several are broken, the last message stands.
    if (r->readCursor() > size) check->failure = "read past the bytes";
    if (r->columnCount > SQLUS_PARTSA_MAX_COLUMNS) check->failure = "more partitioning columns than a table has";
    if (r->table && r->table->loadNodes && r->table->loadNodes->count() > SQLU_MAX_NODES)
        check->failure = "an output list of more than 1000 partitions";
    release(r, check);
    return rc;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> partSARequestSeeds() {
    std::vector<std::vector<std::uint8_t>> out;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return out;
    const std::vector<std::uint8_t> body = requestSeed(pool);
    std::vector<std::uint8_t> whole{0};
    whole.insert(whole.end(), body.begin(), body.end());
    out.push_back(whole);
    // Edits: the column count's first byte made large, a byte of the middle flipped.
    out.push_back({1, 0x0E, 0x00, 0xFF, 0x40, 0x00, 0x7F});
    (void)sqlofpol(pool);
    return out;
}

PartSARequestCheck checkPartSARequestInput(const std::uint8_t* data, std::size_t size) {
    PartSARequestCheck check;
    if (size < 1) return check;
    check.mode = data[0] % 2;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint32_t id = 0;
    // A thread that already has its static data is left as it is; one adopted here is released
    // again at the end.
    const bool adopted = !sqlo_get_static_data() && kvtEduAdoptThread("fuzzpartsareq", &id) == 0;
    std::vector<std::uint8_t> stream;
    if (check.mode == 1) {
        stream = requestSeed(pool);
        // An edit is three bytes: an offset, low byte first, then the new value. The second seed's
        // 0E 00 FF puts 0xFF at offset 14, and its 40 00 7F puts 0x7F at offset 64, each modulo
        // the stream's size. The test for an empty stream keeps that modulo from dividing by zero,
        // and a rest of one or two bytes is ignored.
        for (std::size_t at = 1; at + 3 <= size && !stream.empty(); at += 3) {
            const std::size_t offset = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % stream.size();
            stream[offset] = data[at + 2];
        }
    }
    // Taken after requestSeed has run, so that the comparison covers what receive leaves in the
    // pool and not what building the seed used.
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    const int rc = check.mode == 0 ? receive(data + 1, size - 1, pool, &check)
                                   : receive(stream.data(), stream.size(), pool, &check);
    if (!allowed(rc) && check.failure.empty()) check.failure = "answered " + std::to_string(rc);
    check.accepted = rc == 0;
    (void)sqloGetPoolInfo(pool, &limit, &after);
    if (after != before && check.failure.empty()) check.failure = "the pool kept " + std::to_string(after - before);
    (void)sqlofpol(pool);
    if (adopted) {
        sqluFreeCatalogWorkArea();
        (void)kvtEduReleaseThread();
    }
    return check;
}
