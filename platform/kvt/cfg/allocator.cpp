// The library's one allocator and the text setter of the records.
#include <cstdlib>
#include <cstring>

#include "cfgrecords.h"
#include "kvtexport.h"
#include "kvtfault.h"

extern "C" KVT_EXPORT void* cfgAllocate(size_t size) {
    if (kvtFaultAllocation(nullptr, size)) return nullptr;
    return std::malloc(size ? size : 1);
}

extern "C" KVT_EXPORT void cfgFree(void* block) { std::free(block); }

extern "C" KVT_EXPORT int cfgSetText(char* field, size_t width, const char* text) {
    if (width == 0) return 0;
    size_t length = text ? strnlen(text, width) : 0;
    if (length == width) {
        // Too long: cut to width - 1 bytes, then back over the bytes of a
        // character that would be cut in two (UTF-8 continuation bytes).
        length = width - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    // The text may lie in the field itself (a field set from its own tail).
    if (length) std::memmove(field, text, length);
    field[length] = '\0';
    return 0;
}
