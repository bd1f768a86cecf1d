// The shared services of the load parameter sections.
#include "parmutil.h"

#include <string.h>

#include "sqluRequestBlock.h"
#include "sqluint.h"

int sqluParmAlloc(SQLO_MEM_POOL pool, size_t size, void** block, int line) {
    *block = nullptr;
    // A size of 0 asks the pool for 1 byte, so success still hands back a block. The pool's own
    // code goes into the diagnostic only; callers see one code for every failure.
    if (const int rc = sqlogmblk(pool, size ? size : 1, 0, block)) {
        (void)sqluReportErrToDiag("", rc, 0, line, SQLU_PARMS_HEADER);
        *block = nullptr;
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return 0;
}

void sqluParmFree(void* blockAddress) {
    void** p = static_cast<void**>(blockAddress);
    if (*p) (void)sqlofmblkEx(*p);
    *p = nullptr;
}

// The code comes back even when `ca` is null, so callers can return this call's result directly.
int sqluParmRefuse(const char* parameter, struct sqlca* ca) {
    if (ca) {
        const sqluv_sqlca_token token{.value = parameter, .type = SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_BAD_PARAMETER, SQLU_PARMS_PROBE, 1, &token, ca);
    }
    return SQLU_SQLCODE_BAD_PARAMETER;
}

bool sqluParmValue(const sqle_kvtra* request, uint32_t base, uint32_t n, void* out, size_t width) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    // A longer triplet passes and gives its first `width` bytes. A shorter one fails whole, so
    // `out` keeps the default the caller put there.
    if (!t || t->length < width) return false;
    memcpy(out, t->data, width);
    return true;
}

void sqluParmWriteBack(const sqle_kvtra* request, uint32_t base, uint32_t n, const void* value, size_t width) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    if (t) memcpy(t->data, value, t->length < width ? t->length : width);
}

int32_t sqluParmTextLength(const sqle_kvtra* request, uint32_t base, uint32_t n) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    if (!t) return -1;
    // The search stops at the triplet's length, so "AB", NUL, "C" in 4 bytes gives 2 and "ABCD"
    // without a NUL gives 4.
    const void* nul = memchr(t->data, 0, t->length);
    return int32_t(nul ? static_cast<const char*>(nul) - static_cast<const char*>(t->data) : t->length);
}
