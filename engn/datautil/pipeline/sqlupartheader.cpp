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

namespace {

struct PartType {
    uint16_t engineType;
    int32_t sqlType;
    int32_t length;  // -1: the declared length
};

// The SQL type code and length of a partitioning column by its engine type.
constexpr PartType kPartTypes[] = {
    {0, 500, 2},     {1, 496, 4},      {2, 484, -1},  {3, 480, 8},   {4, 480, 4},   {5, 492, 8},
    {256, 452, -1},  {257, 448, -1},   {258, 460, 0}, {259, 476, 0}, {260, 456, 32702},
    {261, 384, 10},  {262, 388, 8},    {263, 392, 26}, {264, 404, 0}, {265, 408, 0}, {270, 396, 0},
    {512, 468, -1},  {513, 464, -1},   {514, 472, 32702}, {515, 412, 0}, {516, 400, 0},
};

}  // namespace

extern "C" void sqluPartColumnType(uint16_t engineType, int32_t nullable, int32_t declared, int32_t* sqlType,
                                   int32_t* length) {
    *sqlType = 0;
    *length = 0;
    for (const PartType& t : kPartTypes) {
        if (t.engineType != engineType) continue;
        *sqlType = t.sqlType + (nullable ? 1 : 0);
        *length = t.length < 0 ? declared : t.length;
        return;
    }
}
