// The rules of loadsarequestcheck.h.
#include "loadsarequestcheck.h"

#include <cstring>

#include "LdReqDesc.h"
#include "sectiontestclasses.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusLoadSA.h"

namespace {

constexpr int64_t kPoolLimit = int64_t(1) << 27;

// Both modes are held to this one list; any other answer is reported with its number.
bool allowed(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == -3011 || rc == -2032 || rc == SQLUS_RC_LDREQ_SETUP ||
           rc == SQLO_NO_MEMORY;
}

template <class S>
S* make(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    // Null when the object could not be made, so each caller tests it before use.
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

void release(sqluCSection* s, LoadSARequestCheck* check) {
    // Both pointers may be null: the seed builder releases whatever it got and has no verdict to
    // fill in.
    if (!s) return;
    if (s->term() != 0 && check) check->failure = "the tree did not end";
    (void)sqlofmblkEx(s);
}

// A request of the load group for node 1: two senders, a secret, a new
// load of one file, node 1's entry of the loading list with its status.
std::vector<std::uint8_t> requestSeed(SQLO_MEM_POOL pool) {
    std::vector<std::uint8_t> out;
    auto* r = make<sqlusLoadSAReq>(pool);
    // Every later step hangs on `built`. After the first failure nothing more is created, and `d`
    // and `p` stay null without being followed.
    bool built = r && sqluCreateChild(pool, &r->descriptor) == 0;
    LdReqDesc* d = built ? r->descriptor : nullptr;
    built = built && d->createLoadParms() == 0 && d->createTableInfo() == 0;
    sqluLoadParms* p = built ? d->loadParms : nullptr;
    // The order counts: a child must exist before it is filled, and node 1 is appended before the
    // details are made, because `detail(1)` is written below.
    built = built && sqluCreateChild(pool, &p->options) == 0 && sqluCreateChild(pool, &p->rowCounts) == 0 &&
            sqluCreateChild(pool, &p->media[0]) == 0 && p->media[0]->initList('S', 1) == 0 &&
            sqluCreateChild(pool, &d->tableInfo->loadNodes) == 0 && d->tableInfo->loadNodes->append(1) == 0 &&
            d->tableInfo->loadNodes->ensureDetails() == 0;
    if (built) {
        r->senders = 2;
        // A fixed pattern of 1, 8, 15 and so on, cut to a byte. The seed must come out the same
        // each time, or a stored input with edits would not repeat its result.
        for (size_t i = 0; i < sizeof r->secret; ++i) r->secret[i] = uint8_t(i * 7 + 1);
        p->actionCode = 5;
        p->options->h.restartPhase = 'A';
        // The location's text starts 4 bytes into the entry.
        std::strcpy(reinterpret_cast<char*>(p->media[0]->entry(0) + 4), "/data/rows.del");
        d->tableInfo->loadNodes->detail(1)->status = 'L';
        d->tableInfo->loadNodes->detail(1)->catalogValue = 40;
        sectiontest::MemoryChannel ch;
        // If the send fails, `out` stays empty, and callers take an empty vector as no seed.
        if (r->transfer(&ch, SQLU_TRANSFER_SEND_DATA) == 0) {
            const auto flat = ch.flat();
            out.assign(flat.begin(), flat.end());
        }
    }
    // Also reached when the building stopped halfway, so that a partly built tree goes back to the
    // pool.
    release(r, nullptr);
    return out;
}

int receive(const std::uint8_t* bytes, std::size_t size, SQLO_MEM_POOL pool, LoadSARequestCheck* check) {
    auto* r = make<sqlusLoadSAReq>(pool);
    if (!r) return SQLO_NO_MEMORY;
    const int rc = r->unpack(bytes, size);
    // Checked whatever `unpack` answered, since a refusal must not read too far either.
    if (r->readCursor() > size) check->failure = "read past the bytes";
    // The node's record as the sub-agent takes it: from the list or blank.
    for (int32_t node : {0, 1, 999, 1000, -1}) {
        // The record is read after a refused `unpack` too. The descriptor, its table information
        // and the node list may then be missing, hence the null tests below.
        const sqlusLoadSAPartition part = sqlusLoadSAReadPartition(r->descriptor, node);
        const sqluNodeArray* list = r->descriptor && r->descriptor->tableInfo ? r->descriptor->tableInfo->loadNodes
                                                                              : nullptr;
        const sqluNodeDetail* detail = list && list->hasDetails() ? list->detail(node) : nullptr;
        // Without a detail for the node the record must be blank: status ' ' and restart count 0.
        // For a node that the list holds, nothing is compared.
        if (!detail && (part.status != ' ' || part.restartCount != 0))
            check->failure = "a record for a node the list does not hold";
    }
    release(r, check);
    return rc;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> loadSARequestSeeds() {
    std::vector<std::vector<std::uint8_t>> out;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return out;
    const std::vector<std::uint8_t> body = requestSeed(pool);
    // The leading 0 is the mode byte, so the flat form behind it is received as it stands.
    std::vector<std::uint8_t> whole{0};
    whole.insert(whole.end(), body.begin(), body.end());
    out.push_back(whole);
    // Edits: the sender count's bytes made large, a byte of the middle flipped.
    out.push_back({1, 0x10, 0x00, 0xFF, 0x11, 0x00, 0x7F, 0x80, 0x00, 0x00});
    (void)sqlofpol(pool);
    return out;
}

LoadSARequestCheck checkLoadSARequestInput(const std::uint8_t* data, std::size_t size) {
    LoadSARequestCheck check;
    if (size < 1) return check;
    check.mode = data[0] % 2;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint32_t id = 0;
    const bool adopted = !sqlo_get_static_data() && kvtEduAdoptThread("fuzzloadsareq", &id) == 0;
    std::vector<std::uint8_t> stream;
    if (check.mode == 1) {
        // The seed is built anew for each input, and its objects are released before the pool is
        // measured.
        stream = requestSeed(pool);
        // Edits come in threes and an incomplete last one is dropped. The test for an empty stream
        // also keeps the modulo below from dividing by zero.
        for (std::size_t at = 1; at + 3 <= size && !stream.empty(); at += 3) {
            // The offset has its low byte first and wraps into the stream: the bytes 0x11 0x01
            // mean 273, which lands at 73 in a stream of 200.
            const std::size_t offset = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % stream.size();
            stream[offset] = data[at + 2];
        }
    }
    // `before` is read once the seed is built and freed, so only what the receiving leaves behind
    // shows as a difference.
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    const int rc = check.mode == 0 ? receive(data + 1, size - 1, pool, &check)
                                   : receive(stream.data(), stream.size(), pool, &check);
    // The first failure is kept here: a broken rule found while receiving says more than the code
    // answered.
    if (!allowed(rc) && check.failure.empty()) check.failure = "answered " + std::to_string(rc);
    check.accepted = rc == 0;
    (void)sqloGetPoolInfo(pool, &limit, &after);
    if (after != before && check.failure.empty()) check.failure = "the pool kept " + std::to_string(after - before);
    (void)sqlofpol(pool);
    // Undone in reverse and only for a thread adopted here: the work area goes first, then the
    // thread.
    if (adopted) {
        sqluFreeCatalogWorkArea();
        (void)kvtEduReleaseThread();
    }
    return check;
}
