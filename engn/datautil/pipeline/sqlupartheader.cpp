// The SQL type code and length a partition file header gives a
// partitioning column of an engine type.
#include <cstring>

#include "sqlulpipe.h"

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
