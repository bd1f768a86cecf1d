// A table's indexes as its descriptor lists them (SQLD_TCB indexDefs, its
// index object): the control block of each, the keys of a row, the upkeep
// of every index when a row is inserted, updated or deleted, the build of
// a new index over the rows there are, and the check of indexes against
// the rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sqld.h"
#include "sqli.h"

namespace kvt::index {

// The control block of the table's index `def`; `object` is the table's
// index object (a copy the block points to). With `root`, the root page
// from the meta-index and the root's vector.
int blockOf(SQLD_TCB& table, const SQLD_IDEF& def, SQLB_OBJECT_DESC& object, SQLI_IXCB& block, bool root);

// Builds a new index of the table over its rows: the index object made
// when the table has none, the index's root, the rows' keys sorted and
// built bottom-up with `pctFree` room on each page. A unique index over
// equal keys answers SQLI_DUPLICATE_KEY; any failure leaves no index.
int buildIndex(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLD_IDEF& def, int32_t pctFree,
               int32_t minPctUsed);
// `from` or the first id above it that the table's index object does not
// hold (an index dropped in a unit keeps its id there until the commit).
uint16_t unusedIndexId(SQLD_TCB& table, uint16_t from);
// Drops index `indexId` of the table's index object (its pages freed).
int dropIndex(sqle_agent_privatecb* agent, SQLD_TCB& table, const SQLD_IDEF& def);

}  // namespace kvt::index
