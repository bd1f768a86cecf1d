// The partition-file header check's parser: whether the data of a file
// begins with a partition-file header. The partitioned load's header reader
// completes it; on a single-partition load only this answer is asked for.
#include <cstring>

#include "sqlulpipe.h"

// The partition-file header parser: "===PDB===" up to "Key:" at the start of the data.
extern "C" int sqlu_header_parse(const void* data, int32_t length) {
    static const char kMark[] = "===PDB===";
    const size_t markLength = sizeof kMark - 1;
    if (data == nullptr || length < int32_t(markLength)) return 0;
    if (std::memcmp(data, kMark, markLength) != 0) return 0;
    const char* text = static_cast<const char*>(data);
    for (int32_t i = int32_t(markLength); i + 4 <= length; ++i)
        if (std::memcmp(text + i, "Key:", 4) == 0) return SQLU_SQLCODE_UNEXPECTED_HEADER;
    return 0;
}
