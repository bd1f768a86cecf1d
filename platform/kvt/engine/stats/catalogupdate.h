// A change of catalog rows outside a DDL statement (a sequence's durable
// range, a table's statistics), made as DDL makes it: under the catalog's
// latch, the pages flushed, the new snapshot published, and with a log the
// catalog's unit of work committed, so that a restart keeps it.
#pragma once

#include <functional>

#include "catalog.h"

namespace kvt::stats {

// `change` makes the row changes (Catalog::update) from the current
// snapshot; 0 or its refusal.
int updateCatalogRows(catalog::Catalog& c, const std::function<int(const catalog::Snapshot&)>& change);

}  // namespace kvt::stats
