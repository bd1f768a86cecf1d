// The catalog definition tables that the creation phases walk, in their
// record layouts: fixed-width, zero-filled text fields and, for the piece
// lists, pointers to their pieces. The data is generated at build time from
// the definition files in defs/ (gencatproctables.py), in the order and
// counts given here; the tables are read-only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace catalogproc {

// A view given as a list of pieces; its statement is the concatenation of
// pieces 0 to count - 1, without separators.
template <int Slots>
struct sqlescat_piece_view {
    char base[129];  // the base table, or "no base table"; for failure messages
    char name[131];  // standard views: without schema; schema views: qualified with SYSJQZ.
    int32_t count;
    const char* pieces[Slots];
};

// A SYSCAT view in one or two parts.
struct sqlescat_view {
    char base[129];
    char name[131];
    int32_t parts;
    char part1[2048];
    char part2[2048];
};

// A SYSSTAT view.
struct sqlesstat_view {
    char base[129];
    char name[129];
    char text[2048];
};

// A SYSFUN function: format texts with at most one "%s", the library suffix.
struct sqlescat_func {
    int32_t parts;
    char part1[2048];
    char part2[2048];
};

// A routine: format texts whose "%s" receive kind, schema and specific name.
struct sqlescat_routine {
    int32_t grant;
    char kind[129];
    char schema[129];
    char specific[130];
    int32_t parts;
    char part1[2048];
    char part2[2048];
};

inline constexpr int kVltViews = 15;
inline constexpr int kCatalogViews = 100;
inline constexpr int kStatViews = 10;
inline constexpr int kSysfunFuncs = 146;
inline constexpr int kSchemaViews = 14;
inline constexpr int kSysfunProcs = 4;
inline constexpr int kSysprocFuncs = 34;
inline constexpr int kSysprocProcs = 21;
inline constexpr int kSysjqzProcs = 13;

extern const sqlescat_piece_view<27> vlt_view_table[kVltViews];
extern const sqlescat_view catalog_view_table[kCatalogViews];
extern const sqlesstat_view stat_view_table[kStatViews];
extern const sqlescat_func sysfun_func_table[kSysfunFuncs];
extern const sqlescat_piece_view<35> schema_view_table[kSchemaViews];
extern const sqlescat_routine sysfun_proc_table[kSysfunProcs];
extern const sqlescat_routine sysproc_func_table[kSysprocFuncs];
extern const sqlescat_routine sysproc_proc_table[kSysprocProcs];
extern const sqlescat_routine sysjqz_proc_table[kSysjqzProcs];

// The assembled length of a piece list, summed as the phases sum it.
template <int Slots>
constexpr std::size_t pieceListLength(const sqlescat_piece_view<Slots>& v) {
    std::size_t n = 0;
    for (int i = 0; i < v.count; ++i)
        for (const char* p = v.pieces[i]; *p; ++p) ++n;
    return n;
}

// Every piece-list statement stays below the statement buffer's size (and
// so below the signed 16-bit count that sums it).
inline constexpr std::size_t kStatementBuffer = 32000;

}  // namespace catalogproc
