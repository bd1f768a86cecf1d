// sqluGetCodepageClass: one lookup in tables/cpclasses.def.
#include "sqlucodepage.h"

#include "sqlnls.h"

namespace {

int32_t classOf(uint32_t codepage) {
    switch (codepage) {
#define KVT_CP_CLASS(page, cls, family) \
    case page:                          \
        return cls;
#include "cpclasses.def"
#undef KVT_CP_CLASS
    }
    return SQLU_CPCLASS_SINGLE;
}

}  // namespace

extern "C" int32_t sqluGetCodepageClass(uint32_t codepage, int32_t selector) {
    const int32_t cls = classOf(sqlnlsGetEquivalentCP(codepage, 1));
    // Selector 1 does not tell the EBCDIC families from single-byte pages.
    if (selector == SQLU_CPCLASS_NO_EBCDIC && cls >= SQLU_CPCLASS_EBCDIC) return SQLU_CPCLASS_SINGLE;
    return cls;
}
