// Key parts of sorts and indexes.
#include "sortkeys.h"

#include "kvtnumbers.h"

namespace kvt::sort {

// Turns a key definition into the parts that rows are compared by: one scan of the weights settles
// the collation for the whole key, then each part gets its compare code from its column.
int32_t collationOf(const SQLRXNLS* nls) {
    if (!nls) return SQLV_COLLATE_BINARY;
    for (int i = 0; i < 256; ++i)
        if (nls->weights[i] != i) return SQLV_COLLATE_WEIGHTS_TIEBREAK;
    return SQLV_COLLATE_BINARY;
}

int keyPartsOf(const std::vector<SQLS_FIELD>& fields, const SQLS_KEY_PART* parts, uint32_t count,
               const SQLRXNLS* nls, std::vector<SQLV_KEY_PART>& out) {
    const int32_t collation = collationOf(nls);
    out.clear();
    // A failure leaves the parts before it in `out`, so the result counts just when 0 is returned.
    for (uint32_t i = 0; i < count; ++i) {
        if (parts[i].column >= fields.size()) return SQLS_REQUEST_NOT_VALID;
        const SQLS_FIELD& f = fields[parts[i].column];
        const int32_t code = sqlvCompareTypeOf(f.type, (f.flags & SQLS_FIELD_NULLABLE) != 0, collation);
        if (code == SQLV_COMPARE_NONE) return SQLS_REQUEST_NOT_VALID;
        out.push_back({parts[i].column, parts[i].order, code});
    }
    return 0;
}

}  // namespace kvt::sort
