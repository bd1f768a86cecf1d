// The statement's data areas: one block each for the input values (one row)
// and the output rows (a column-wise row array), and the LOB list of a
// fetched row. Both areas start with the same header: rows, current row,
// the row-status array (output only) and the entry array, one entry per
// value with the address of its indicators and of its data. Indicators are
// the CLI's length words (SQLLEN, 8 bytes here), each array on an 8-byte
// boundary, data arrays too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvtsqlcli.h"
#include "sqlqgruntime.h"

namespace drda {

struct AreaEntry {
    SQLLEN* indicator;  // rows indicators
    char* data;         // rows × width bytes; row r at r × width
    int32_t width;
    sqlri_rcol* column;  // the output value bound to it (set by the binding)
};

struct AreaHeader {
    uint16_t rows;
    uint16_t current;
    uint16_t columns;
    SQLUSMALLINT* status;  // rows entries (output); null for the input area
    AreaEntry* entries;
};

// The LOB columns of a fetched row: how many, the one being fetched, and
// per LOB its column in the output list and its CLI C type.
struct LobEntry {
    int32_t column;
    int32_t ctype;
};
struct LobList {
    int32_t count;
    int32_t index;
    int32_t capacity;
    LobEntry entries[1];
};
inline size_t lobListSize(int capacity) { return 12 + 8 * static_cast<size_t>(capacity > 0 ? capacity : 1); }

// Lays the area out in `block` (null: measures only) for values of the
// given widths, `rows` rows, with a row-status array when `statuses`:
// the bytes the layout takes.
size_t layoutArea(char* block, int rows, bool statuses, const std::vector<int32_t>& widths);

// The Part's budget of one block: header 8 × n + 12, each row the widths
// rounded to 4 plus 8 per column.
inline uint32_t headerBudget(size_t columns) { return static_cast<uint32_t>(8 * columns + 12); }
uint32_t rowBudget(const std::vector<int32_t>& widths);

}  // namespace drda
