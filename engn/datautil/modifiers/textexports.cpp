// The exports of the text services, with the signatures other programs of
// the product call. The library's own code calls their bodies by their
// internal names, so an export of the same name in another loaded library
// never stands in for them.
#include "kvtexport.h"
#include "sqlutext.h"

extern "C" KVT_EXPORT int32_t sqlurdel(uint16_t kind, uint32_t size, uint32_t length, const char* input, char* out,
                                       uint32_t enclose) {
    return sqluQuoteIdentifier(kind, size, length, input, out, enclose);
}

extern "C" KVT_EXPORT int32_t sqlurgds(uint32_t, uint32_t, uint32_t* codepage) {
    return sqluGetCodePageKind(codepage);
}

extern "C" KVT_EXPORT void sqlu_swap_word(unsigned char*) {}
