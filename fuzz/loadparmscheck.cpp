// The rules of loadparmscheck.h.
#include "loadparmscheck.h"

#include <deque>
#include <vector>

#include "kvtnumbers.h"
#include "requestbuilder.h"
#include "sectiontestclasses.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluSectionLinks.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluint.h"

namespace {

constexpr int64_t kPoolLimit = int64_t(1) << 27;
// A count from the input is lowered to this, so 0xFFFF asks for 200 triplets.
constexpr uint16_t kMaxTriplets = 200;

// One list serves all four modes, so a code that only a build can meet passes for the receiving
// modes too.
bool allowed(int rc) {
    return rc == 0 || rc == -2032 || rc == -3011 || rc == SQLU_SECTION_RC_NO_NODE || rc == SQLO_NO_MEMORY ||
           rc == -1390 || rc == -1393;
}

// A section of the class made in the pool as a holder makes its child.
template <class S>
S* make(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    // A failed creation gives null, which every caller must test. An object that was made has to
    // go back through `release`, or the pool's balance at the end is off.
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

template <class S>
void release(S* s, LoadParmsCheck* check) {
    // Null is let through, so that `buildAndCarry` can hand over a second object that could not be
    // made.
    if (!s) return;
    // The tree is ended before the object's own block is freed, since `term` still works on the
    // object.
    if (s->term() != 0) check->failure = "the tree did not end";
    (void)sqlofmblkEx(s);
}

std::vector<unsigned char> sent(sqluCSection* s, int* rc) {
    sectiontest::MemoryChannel ch;
    *rc = s->transfer(&ch, SQLU_TRANSFER_SEND_DATA);
    // The bytes come back even after a failed send, so the first send's code is looked at before
    // they are used.
    return ch.flat();
}

// The request of mode 0: every triplet's bytes in a buffer of exactly its
// length, so that a read past it is seen.
int buildAndCarry(const std::uint8_t* data, std::size_t size, SQLO_MEM_POOL pool, LoadParmsCheck* check) {
    // Mode, base, flag and the two count bytes must be there. Shorter input answers 0 and so
    // counts as accepted.
    if (size < 5) return 0;
    const uint32_t base = data[1] & 1 ? 9 : 45;
    const int32_t flag = data[2] & 1;
    uint16_t count = uint16_t(data[3] | data[4] << 8);
    if (count > kMaxTriplets) count = kMaxTriplets;
    sectiontest::RequestBuilder b(count);
    // Owns the bytes that the triplets point at, so it must live until the build is over. A deque
    // leaves its earlier elements in place as it grows.
    std::deque<std::vector<uint8_t>> values;
    std::size_t at = 5;
    // The loop also ends when no whole length is left; the triplets behind that point are not set.
    for (uint16_t k = 0; k < count && at + 2 <= size; ++k) {
        const std::size_t n = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8;
        at += 2;
        // An absent triplet uses up its two length bytes only and is left unset.
        if (n == 0xFFFF) continue;
        // A length past the input is cut to what remains: 300 with 10 bytes left takes 10.
        const std::size_t take = n < size - at ? n : size - at;
        values.emplace_back(data + at, data + at + take);
        at += take;
        // An empty vector may give a null `data()`. The address of `values` stands in as a
        // non-null pointer with length 0, which keeps an empty triplet apart from an absent one.
        b.set(k, values.back().empty() ? reinterpret_cast<void*>(&values) : values.back().data(), uint32_t(take));
    }
    auto* parms = make<sqluLoadParms>(pool);
    if (!parms) return SQLO_NO_MEMORY;
    sqlca ca{};
    int rc = parms->build(b.request(), base, flag, 1252, 1252, 0, 0, &ca);
    if (rc == 0) {
        int sendRc = 0;
        const std::vector<unsigned char> first = sent(parms, &sendRc);
        // The second object is made only once the first send has worked. If it cannot be made,
        // `rc` stays 0 and the comparison is left out.
        auto* again = sendRc == 0 ? make<sqluLoadParms>(pool) : nullptr;
        if (sendRc != 0) {
            rc = sendRc;
        } else if (again) {
            rc = again->unpack(first.data(), first.size());
            if (rc != 0) check->failure = "a sent tree was not received: " + std::to_string(rc);
            int secondRc = 0;
            // The second send runs only after a successful receive, because the test of `rc` comes
            // first.
            if (rc == 0 && sent(again, &secondRc) != first) check->failure = "the received tree sends other bytes";
        }
        release(again, check);
    }
    release(parms, check);
    return rc;
}

template <class S>
int receive(const std::uint8_t* data, std::size_t size, SQLO_MEM_POOL pool, LoadParmsCheck* check) {
    S* s = make<S>(pool);
    if (!s) return SQLO_NO_MEMORY;
    const int rc = s->unpack(data, size);
    // The cursor is compared after a refusal as well: a stream that is turned down must not have
    // been read past its end either.
    if (s->readCursor() > size) check->failure = "read past the bytes";
    release(s, check);
    return rc;
}

}  // namespace

LoadParmsCheck checkLoadParmsInput(const std::uint8_t* data, std::size_t size) {
    LoadParmsCheck check;
    if (size < 1) return check;
    check.mode = data[0] % 4;
    SQLO_MEM_POOL pool = nullptr;
    // The comma expression sets the text first and then returns `check`.
    if (sqlogmpol2(nullptr, 79, kPoolLimit, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    // A partitioned load's build takes the agent's catalog work area: the
    // thread gets static data for the input when it has none.
    uint32_t id = 0;
    // True only when this call adopted the thread. A thread that already had static data is left
    // as it was.
    const bool adopted = !sqlo_get_static_data() && kvtEduAdoptThread("fuzzloadparms", &id) == 0;
    int rc = 0;
    switch (check.mode) {
    case 0: rc = buildAndCarry(data, size, pool, &check); break;
    case 1: rc = receive<sqluLoadParms>(data + 1, size - 1, pool, &check); break;
    case 2: rc = receive<sqluModifierSection>(data + 1, size - 1, pool, &check); break;
    default: rc = receive<sqluDataControlInfo>(data + 1, size - 1, pool, &check); break;
    }
    // This text replaces one set by the mode's own checks, while the pool's text below is set only
    // when there is none yet.
    if (!allowed(rc)) check.failure = "answered " + std::to_string(rc);
    check.accepted = rc == 0;
    (void)sqloGetPoolInfo(pool, &limit, &after);
    if (after != before && check.failure.empty()) check.failure = "the pool kept " + std::to_string(after - before);
    (void)sqlofpol(pool);
    // The work area is freed while the thread is still adopted; only then is the thread released.
    if (adopted) {
        sqluFreeCatalogWorkArea();
        (void)kvtEduReleaseThread();
    }
    return check;
}
