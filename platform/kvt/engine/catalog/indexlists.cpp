// A table's index list in its descriptor: one SQLD_IDEF per index of its
// catalog information, its ordering columns first, include columns last.
#include "catalog.h"

namespace kvt::catalog {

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
    return out;
}

}  // namespace kvt::catalog
