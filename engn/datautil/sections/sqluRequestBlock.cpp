// The request block's triplets.
#include "sqluRequestBlock.h"

#include <string.h>

const sqle_kvtra_triplet* sqluRequestTriplet(const sqle_kvtra* request, uint32_t k) {
    if (!request || k >= request->count) return nullptr;
    const sqle_kvtra_triplet* t = &request->triplet[k];
    // A node's channel gives every triplet of a request room of its own, so
    // a parameter the client left out arrives with no bytes: absent.
    return t->data && t->length ? t : nullptr;
}

bool sqluRequestCounter(const sqle_kvtra* request, uint32_t base, uint32_t n, uint64_t* value) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    if (!t) return false;
    if (sqluRequestIsNew(request)) {
        if (t->length < sizeof(uint64_t)) return false;
        memcpy(value, t->data, sizeof(uint64_t));
        return true;
    }
    uint32_t low = 0;
    if (t->length < sizeof low) return false;
    memcpy(&low, t->data, sizeof low);
    *value = low;
    return true;
}

bool sqluRequestWord(const sqle_kvtra* request, uint32_t base, uint32_t n, uint32_t* value) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    if (!t || t->length < sizeof(uint32_t)) return false;
    memcpy(value, t->data, sizeof(uint32_t));
    return true;
}
