// A table's index list in its descriptor: one SQLD_IDEF per index of its
// catalog information, its ordering columns first, include columns last;
// then, for a table with dimensions, its block indexes.
#include "catalog.h"

namespace kvt::catalog {

namespace {

SQLD_IDEF_KEY keyOf(const TableInfo& info, uint16_t column) {
    SQLD_IDEF_KEY k{};
    k.column = column;
    k.type = info.columns[column].type;
    k.length = int16_t(info.columns[column].length);
    return k;
}

}  // namespace

// The block indexes of a table with dimensions: the cell's over every
// dimension in their order, and with more than one dimension one for each
// (one dimension's would repeat the cell's). They are the table's own,
// made with it and never named in the catalog; their ids are reserved.
std::vector<SQLD_IDEF> blockIndexDefsOf(const TableInfo& info) {
    std::vector<SQLD_IDEF> out;
    const std::vector<uint16_t>& dims = info.dimensionColumns;
    if (dims.empty() || dims.size() > SQLD_IDEF_MAX_KEYS) return out;
    SQLD_IDEF& cell = out.emplace_back();
    cell.flags = SQLD_IDEF_BLOCK | SQLD_IDEF_CELL;
    cell.indexId = uint16_t(SQLD_BLOCK_INDEX_ID);
    for (uint16_t column : dims) cell.keys[cell.keyCount++] = keyOf(info, column);
    if (dims.size() > 1)
        for (size_t d = 0; d < dims.size(); ++d) {
            SQLD_IDEF& one = out.emplace_back();
            one.flags = SQLD_IDEF_BLOCK;
            one.indexId = uint16_t(SQLD_BLOCK_INDEX_ID + d + 1);
            one.keys[one.keyCount++] = keyOf(info, dims[d]);
        }
    return out;
}

std::vector<SQLD_IDEF> indexDefsOf(const TableInfo& info) {
    std::vector<SQLD_IDEF> out;
    for (const IndexInfo& index : info.indexes) {
        SQLD_IDEF& d = out.emplace_back();
        d.indexId = index.indexId;
        d.flags = index.uniqueRule == 'D' ? 0 : SQLD_IDEF_UNIQUE;
        for (bool includes : {false, true})
            for (const auto& [column, order] : index.columns) {
                if ((order == 'I') != includes || d.keyCount >= SQLD_IDEF_MAX_KEYS) continue;
                for (size_t c = 0; c < info.columns.size(); ++c)
                    if (info.columns[c].name == column) {
                        SQLD_IDEF_KEY& k = d.keys[d.keyCount++];
                        k.column = uint16_t(c);
                        k.flags = order == 'D' ? SQLD_IDEF_KEY_DESCENDING : order == 'I' ? SQLD_IDEF_KEY_INCLUDE : 0;
                        k.type = info.columns[c].type;
                        k.length = int16_t(info.columns[c].length);
                    }
            }
    }
    for (const SQLD_IDEF& d : blockIndexDefsOf(info)) out.push_back(d);
    return out;
}

}  // namespace kvt::catalog
