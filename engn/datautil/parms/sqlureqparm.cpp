// The parameters of a routed utility request (see sqlureqparm.h).
#include "sqlureqparm.h"

#include <algorithm>
#include <cstring>

#include "sqluRequestBlock.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr uint32_t kFailed = 0x20040;
constexpr const char* kProbe = "ReqDesc";

struct FlatField {
    uint32_t triplet, width;
};
// In the record's order; triplet 16 again at the end, as wide as its first copy.
constexpr FlatField kFlat[SQLU_REQ_FLAT_FIELDS] = {
    {15, 16}, {16, 9}, {17, 15}, {18, 2}, {19, 10}, {20, 4}, {21, 4}, {22, 2}, {23, 10}, {24, 4},
    {25, 2}, {26, 32}, {27, 2}, {28, 31}, {29, 1}, {30, 2}, {31, 2}, {32, 1}, {33, 1}, {34, 18},
    {35, 36}, {36, 4}, {37, 260}, {38, 4}, {39, 4}, {42, 4}, {43, 2}, {16, 9}};

// The sum is taken at compile time, and the assertion below ties it to the record's 491 bytes.
constexpr uint32_t flatTotal() {
    uint32_t n = 0;
    for (const FlatField& f : kFlat) n += f.width;
    return n;
}
// sqluCopyReqTriplets writes by these widths into an array of SQLU_REQ_FLAT_SIZE bytes, so a width
// changed without that size stops the compilation here.
static_assert(flatTotal() == SQLU_REQ_FLAT_SIZE, "the record is its fields");

// Letters whose value is the data of triplet a + 2.
bool setsValue(char c) {
    switch (c) {
    case 'A': case 'C': case 'D': case 'I': case 'K': case 'L': case 'O': case 'P': case 'S': case 'T': return true;
    default: return false;
    }
}

// The refusal in the descriptor's sqlca: -3011 for memory, else -2038,
// both with the token "ReqDesc".
uint32_t refuse(SQLU_REQ_DESC* d, int32_t code) {
    const uint16_t length = uint16_t(std::strlen(kProbe));
    sqlegsca(code, 1, &length, &kProbe, &d->ca);
    std::memcpy(d->ca.sqlerrp, "SQLUREQD", 8);
    return kFailed;
}

// A text of a triplet with its terminator, in the descriptor's pool when
// its slot is empty: 0, or the refusal.
uint32_t copyText(const sqle_kvtra* request, uint32_t k, SQLU_REQ_DESC* d, char** slot) {
    const sqle_kvtra_triplet* t = sqluRequestTriplet(request, k);
    if (!t) return 0;
    const char* text = static_cast<const char*>(t->data);
    // The terminator has to lie inside the triplet: "ab" with its zero in 3 bytes gives 2 and
    // passes, while "ab" alone in 2 bytes also gives 2, equals the triplet's length and is
    // refused.
    const size_t length = strnlen(text, t->length);
    if (length == t->length) return refuse(d, SQLU_SQLCODE_INTERNAL);  // no terminator within the triplet
    // A former text goes only once the new one is found whole, and the slot is emptied before the
    // allocation, so a failure there leaves sqluReqDescFree no stale pointer.
    if (*slot) (void)sqlofmblkEx(*slot);
    *slot = nullptr;
    void* block = nullptr;
    if (sqlogmblk(d->pool, length + 1, 0, &block)) return refuse(d, SQLU_SQLCODE_NO_MEMORY);
    std::memcpy(block, text, length + 1);
    *slot = static_cast<char*>(block);
    return 0;
}

// A missing or too short triplet leaves the caller's value as it was, and a longer one gives its
// leading bytes.
template <class T>
void value(const sqle_kvtra* request, uint32_t k, T* out) {
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, k); t && t->length >= sizeof *out)
        std::memcpy(out, t->data, sizeof *out);
}

}  // namespace

extern "C" int sqluReqGetTypedParm(const sqle_kvtra* request, uint32_t a, uint32_t b, SQLU_TYPED_PARM* parm) {
    if (!parm) return 0;
    const sqle_kvtra_triplet* letter = sqluRequestTriplet(request, a);
    const sqle_kvtra_triplet* length = sqluRequestTriplet(request, a + 1);
    if (!letter || letter->length < 1 || !length || length->length < sizeof(uint32_t)) return SQLU_REQ_BAD_PARM;
    parm->type = *static_cast<const char*>(letter->data);
    std::memcpy(&parm->length, length->data, sizeof parm->length);
    if (setsValue(parm->type)) {
        const sqle_kvtra_triplet* v = request && a + 2 < request->count ? &request->triplet[a + 2] : nullptr;
        if (!v) return SQLU_REQ_BAD_PARM;
        // The value is the request's own data, not a copy, so the request must outlive its use.
        parm->value = v->data;
        return 0;
    }
    if (parm->type != 'Q') return 0;
    // The address of triplet b's data behind the area the value points to,
    // when that area is the writable one the caller named.
    const sqle_kvtra_triplet* target = request && b < request->count ? &request->triplet[b] : nullptr;
    // For 'Q' the caller sets the value beforehand. With 8-byte pointers the area needs 16 bytes,
    // and bytes 8 to 15 take the address.
    if (!target || !parm->value || parm->value != parm->writable || parm->writableLength < 2 * sizeof(void*))
        return SQLU_REQ_BAD_PARM;
    void* address = target->data;
    std::memcpy(static_cast<uint8_t*>(parm->value) + sizeof(void*), &address, sizeof address);
    return 0;
}

// Index 3 gives triplet 18 at offset 16 + 9 + 15 = 40 with width 2; an index from 28 on gives
// triplet 0, offset 491 and width 0. A null result pointer is skipped.
extern "C" void sqluReqFlatField(uint32_t i, uint32_t* triplet, uint32_t* offset, uint32_t* width) {
    uint32_t at = 0;
    for (uint32_t k = 0; k < i && k < SQLU_REQ_FLAT_FIELDS; ++k) at += kFlat[k].width;
    const FlatField f = i < SQLU_REQ_FLAT_FIELDS ? kFlat[i] : FlatField{0, 0};
    if (triplet) *triplet = f.triplet;
    if (offset) *offset = at;
    if (width) *width = f.width;
}

extern "C" void sqluCopyReqTriplets(const sqle_kvtra* request, SQLU_REQ_FLAT* flat) {
    if (!flat || !sqluRequestTriplet(request, 15)) return;
    uint32_t at = 0;
    for (const FlatField& f : kFlat) {
        if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, f.triplet))
            std::memcpy(flat->bytes + at, t->data, std::min(t->length, f.width));
        // The offset moves on for a missing triplet too, so later fields keep their places; bytes
        // not supplied stay as the record had them.
        at += f.width;
    }
}

// copyText reads the pool and both text slots, so these must be set up before the call. If the
// second text is refused, the first stays in the descriptor until sqluReqDescFree.
extern "C" uint32_t sqluReqDescBuild(const sqle_kvtra* request, uint32_t databaseCodepage, SQLU_REQ_DESC* d) {
    if (!d) return kFailed;
    d->codepage = databaseCodepage;
    // This comes before the texts because refuse writes the same sqlca, and its code has to
    // survive.
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, 0); t && t->length >= sizeof d->ca)
        std::memcpy(&d->ca, t->data, sizeof d->ca);
    if (uint32_t rc = copyText(request, 3, d, &d->text1)) return rc;
    if (uint32_t rc = copyText(request, 4, d, &d->text2)) return rc;
    if (const sqle_kvtra_triplet* t = sqluRequestTriplet(request, 14);
        t && (t->kind & SQLU_REQ_FLAG_BIT30) && t->length >= sizeof d->value14) {
        std::memcpy(d->value14, t->data, sizeof d->value14);
        d->has14 = 1;
    }
    value(request, 5, &d->value5);
    value(request, 7, &d->value7);
    value(request, 6, &d->value6);
    // value7 decides whether the flat record is filled, so triplet 7 has to be read first.
    if (d->value7 != 0) sqluCopyReqTriplets(request, &d->flat);
    return 0;
}

extern "C" void sqluReqDescFree(SQLU_REQ_DESC* d) {
    // An emptied slot is skipped by a second call, and the descriptor itself stays with the
    // caller.
    for (char** slot : {&d->text1, &d->text2})
        if (*slot) {
            (void)sqlofmblkEx(*slot);
            *slot = nullptr;
        }
}
