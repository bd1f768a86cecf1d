// The rules of tableinfocheck.h.
#include "tableinfocheck.h"

#include <cstring>

#include "LdReqDesc.h"
#include "sectiontestclasses.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluCGenColSection.h"
#include "sqluCodePageSection.h"
#include "sqluLoadParms.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"

namespace {

// Widened before the shift so the value is computed in 64 bits. The same limit of 134217728 holds
// for building seeds and for checking inputs.
constexpr int64_t kPoolLimit = int64_t(1) << 27;

// Refusals are as good as success here, since most inputs are malformed. An exhausted pool also
// counts as an answer, not as a failure.
bool allowed(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == -3011 || rc == -2032 || rc == SQLO_NO_MEMORY;
}

// Gives null when the child cannot be created, so each caller must test the result. What it
// returns has to go back through release().
template <class S>
S* make(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

// The object is ended before its block is freed, since term() still works on it. A null check, as
// the seed builders pass, means that a failing end goes unreported.
template <class S>
void release(S* s, TableInfoCheck* check) {
    if (!s) return;
    if (s->term() != 0 && check) check->failure = "the tree did not end";
    (void)sqlofmblkEx(s);
}

// An empty result stands for a failed transfer, and callers must expect it.
std::vector<std::uint8_t> sent(sqluCSection* s) {
    sectiontest::MemoryChannel ch;
    if (s->transfer(&ch, SQLU_TRANSFER_SEND_DATA) != 0) return {};
    const auto flat = ch.flat();
    return std::vector<std::uint8_t>(flat.begin(), flat.end());
}

// Copies the bytes without a terminator; the length alone says where the name ends. Nothing is
// checked against the room in data, so the text must be short.
void setName(sqlr_name* n, const char* text) {
    n->length = uint16_t(strlen(text));
    memcpy(n->data, text, n->length);
}

// A catalog information object with every kind of member.
bool fill(sqluTableInfo* t) {
    // The same length goes to the allocation, tableDescLen and the description's own size field,
    // and must stay equal in all three.
    const int32_t descLength = SQLRG_PD_COLUMNS + 2 * 8;
    // A nonzero answer is a failure and stops the chain. The members are written only after all of
    // these have succeeded.
    if (t->allocTableName(5) || t->allocSchema(3) || t->allocTableDesc(descLength) || t->allocColumns(2) ||
        t->allocIndexes(1) || t->allocLoadColumns(2) || t->allocPartKeys(1) ||
        t->allocPartitionMap(SQLU_PARTITION_MAP_BYTES))
        return false;
    memcpy(t->realTableName, "SALES", 5);
    memcpy(t->realSchema, "APP", 3);
    t->tableDescLen = descLength;
    t->tableDesc->size = uint32_t(descLength);
    t->tableDesc->columnCount = 2;
    t->numColumns = 2;
    setName(t->columnNames[0], "ID");
    setName(t->columnNames[1], "AMOUNT");
    t->numIndexes = 1;
    t->numLoadColumns = 2;
    t->loadColumns[0] = 1;
    t->numPartKeyColumns = 1;
    t->partitionMapBytes = SQLU_PARTITION_MAP_BYTES;
    t->tableSpaceContents[2].count = 3;
    if (t->allocTokenList(2)) return false;
    void* buffer = nullptr;
    if (sqlogmblk(t->pool(), 6, 0, &buffer) != 0) return false;
    memcpy(buffer, "ABCDEF", 6);
    t->authidInfo.buffer = static_cast<char*>(buffer);
    t->authidInfo.bufferLength = 6;
    if (t->newTableNodes() || t->newLoadNodes() || t->newPartitioningNodes() || t->newGenColSection())
        return false;
    // The lists get different nodes; 0 and 999 are the two ends of a range of 1000 nodes.
    t->tableNodes->append(0);
    t->loadNodes->append(999);
    t->partitioningNodes->append(5);
    sqluCGenColSection* g = t->genColDefs;
    if (g->setCounts(2, 1) || g->setColumn(0, 2, 4) || g->setColumn(1, 1, 0)) return false;
    return true;
}

// Builds the whole tree, flattens it and releases it again. If any member cannot be made, the
// result is empty, and the partly built tree is still released.
std::vector<std::uint8_t> descriptorSeed(SQLO_MEM_POOL pool) {
    auto* d = make<LdReqDesc>(pool);
    std::vector<std::uint8_t> out;
    char table[] = "SALES", schema[] = "APP";
    if (d && d->createMembers() == 0 && d->createTableInfo() == 0 && fill(d->tableInfo) &&
        d->createModifiers() == 0 && d->createCodePages() == 0 && d->createSort() == 0 && d->createCross() == 0 &&
        d->createLoadParms() == 0 && d->createMediaA() == 0) {
        d->table = table;
        d->schema = schema;
        out = sent(d);
        // Both point at arrays on this function's stack, so they are cleared before the release
        // ends the descriptor.
        d->table = d->schema = nullptr;
    }
    release(d, nullptr);
    return out;
}

std::vector<std::uint8_t> tableInfoSeed(SQLO_MEM_POOL pool) {
    auto* t = make<sqluTableInfo>(pool);
    std::vector<std::uint8_t> out;
    if (t && fill(t)) out = sent(t);
    release(t, nullptr);
    return out;
}

// The failed-node routines over what arrived: only their codes.
void exercise(sqluTableInfo* t, const std::uint8_t* data, std::size_t size, TableInfoCheck* check) {
    // A descriptor may have arrived without its table information.
    if (!t) return;
    t->dump();
    uint8_t mask[SQLU_NODE_MASK_BYTES] = {};
    // A short input fills only the front of the mask; the rest stays zero.
    memcpy(mask, data, size < sizeof mask ? size : sizeof mask);
    int32_t count = 0;
    // The top bit of the first byte serves twice, as part of the mask and as the last argument, so
    // both values of that argument are reached.
    const int set = sqluSetFailedNodes(t, &count, mask, size > 0 && (data[0] & 0x80));
    if (set != 0 && set != -1229) check->failure = "sqluSetFailedNodes answered " + std::to_string(set);
    uint8_t target[SQLU_NODE_MASK_BYTES];
    // All bits are set, so whichever node the routine removes was there before.
    memset(target, 0xFF, sizeof target);
    const int m = t->removeFailedFromMask(target, 1);
    if (m != 0 && m != -1229) check->failure = "removeFailedFromMask answered " + std::to_string(m);
    // Unlike the two mask routines, this one may also answer -3011. The lists can be null after a
    // partial reception, hence the test before count().
    for (sqluNodeArray* list : {t->tableNodes, t->loadNodes, t->partitioningNodes}) {
        const int l = t->removeFailedFromList(list, 1);
        if (l != 0 && l != -1229 && l != -3011) check->failure = "removeFailedFromList answered " + std::to_string(l);
        if (list && list->count() > SQLU_MAX_NODES) check->failure = "a node list holds more than 1000 nodes";
    }
}

// `bytes` is the stream to receive, `data` the input that supplies the failed-node mask. They are
// the same in modes 0 and 1 and differ in mode 2.
template <class S>
int receive(const std::uint8_t* bytes, std::size_t size, SQLO_MEM_POOL pool, const std::uint8_t* data,
            std::size_t dataSize, TableInfoCheck* check) {
    S* s = make<S>(pool);
    if (!s) return SQLO_NO_MEMORY;
    const int rc = s->unpack(bytes, size);
    // The cursor is checked and the routines below run even when unpack refused the stream, so
    // partly received trees are exercised too.
    if (s->readCursor() > size) check->failure = "read past the bytes";
    if constexpr (std::is_same_v<S, LdReqDesc>)
        exercise(s->tableInfo, data, dataSize, check);
    else
        exercise(s, data, dataSize, check);
    // Must come before the caller measures the pool again, or the object itself would count as
    // kept.
    release(s, check);
    return rc;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> tableInfoSeeds() {
    std::vector<std::vector<std::uint8_t>> out;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return out;
    for (int mode = 0; mode < 3; ++mode) {
        // The first byte is the mode, as checkTableInfoInput reads it.
        std::vector<std::uint8_t> seed{uint8_t(mode)};
        const std::vector<std::uint8_t> body = mode == 1 ? tableInfoSeed(pool) : descriptorSeed(pool);
        if (mode == 2) {
            // Edits: the first count word doubled, a byte of the middle flipped.
            const uint8_t edits[] = {0, 0, 0x10, 0x40, 0x00, 0xFF};
            // Two edits of three bytes each, low offset byte first: byte 0 becomes 0x10, and byte
            // 64 becomes 0xFF.
            seed.insert(seed.end(), edits, edits + sizeof edits);
        } else {
            seed.insert(seed.end(), body.begin(), body.end());
        }
        out.push_back(seed);
    }
    (void)sqlofpol(pool);
    return out;
}

TableInfoCheck checkTableInfoInput(const std::uint8_t* data, std::size_t size) {
    TableInfoCheck check;
    if (size < 1) return check;
    check.mode = data[0] % 3;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint32_t id = 0;
    // A thread that already has its static data is left alone; only one adopted here is released
    // at the end.
    const bool adopted = !sqlo_get_static_data() && kvtEduAdoptThread("fuzztableinfo", &id) == 0;
    uint64_t limit = 0, before = 0, after = 0;
    std::vector<std::uint8_t> stream;
    if (check.mode == 2) {
        stream = descriptorSeed(pool);
        // One or two bytes left over at the end are ignored. Offset bytes 0x34 0x12 make 0x1234,
        // or 4660, which in a stream of 1000 bytes is place 660. The test for an empty stream also
        // prevents a division by zero.
        for (std::size_t at = 1; at + 3 <= size && !stream.empty(); at += 3) {
            const std::size_t offset = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % stream.size();
            stream[offset] = data[at + 2];
        }
    }
    (void)sqloGetPoolInfo(pool, &limit, &before);
    int rc = 0;
    switch (check.mode) {
    case 0: rc = receive<LdReqDesc>(data + 1, size - 1, pool, data + 1, size - 1, &check); break;
    case 1: rc = receive<sqluTableInfo>(data + 1, size - 1, pool, data + 1, size - 1, &check); break;
    default: rc = receive<LdReqDesc>(stream.data(), stream.size(), pool, data + 1, size - 1, &check); break;
    }
    // A failure found earlier is kept, as it is nearer to the cause than the answer's code or the
    // pool's count.
    if (!allowed(rc) && check.failure.empty()) check.failure = "answered " + std::to_string(rc);
    check.accepted = rc == 0;
    (void)sqloGetPoolInfo(pool, &limit, &after);
    // The first measure was taken after the mode 2 stream was built, so the difference covers the
    // reception alone.
    if (after != before && check.failure.empty()) check.failure = "the pool kept " + std::to_string(after - before);
    (void)sqlofpol(pool);
    if (adopted) {
        // The work area is freed while the thread is still adopted, so it must stay ahead of the
        // release.
        sqluFreeCatalogWorkArea();
        (void)kvtEduReleaseThread();
    }
    return check;
}
