// The key order of a sort or an index: each ordering part's compare code
// from its column's type and nullability under the collation of the
// context (binary without one, or when its weights are the identity).
#pragma once

#include <cstdint>
#include <vector>

#include "sqls.h"
#include "sqlv.h"

namespace kvt::sort {

// The collation (SQLV_COLLATE_*) that character parts compare under.
int32_t collationOf(const SQLRXNLS* nls);
// The parts of a key definition over `fields`, with their compare codes:
// 0, or SQLS_REQUEST_NOT_VALID for a part naming a column outside the
// fields or of a type no key holds.
int keyPartsOf(const std::vector<SQLS_FIELD>& fields, const SQLS_KEY_PART* parts, uint32_t count,
               const SQLRXNLS* nls, std::vector<SQLV_KEY_PART>& out);

}  // namespace kvt::sort
