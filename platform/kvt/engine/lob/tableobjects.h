// What the catalog and the DDL executor know of a table's long-field and LOB
// columns and its dimensions: their lists and LOB entries in the table's
// information, its descriptor's long-field, LOB, LOB allocation and block-map
// objects (in the table's own pool, with its object id), the objects made
// with the table and deleted with it.
#pragma once

#include <cstdint>

#include "snapshot.h"
#include "sqld.h"

namespace kvt::lob {

// Fills the information's LOB, long-field and dimension column lists and LOB entries.
void describeColumnLists(catalog::TableInfo& info);
// Points the descriptor at them and names its objects (after its data object).
void describeTableObjects(const catalog::TableInfo& info, SQLD_TCB& tcb);
// The objects of a new table's descriptor, made with their first pages, durably.
int createTableObjects(sqle_agent_privatecb* agent, SQLD_TCB& tcb);
// Deletes the long-field, LOB, LOB allocation and block-map objects of a
// dropped table that it has.
void dropTableObjects(SQLB_GLOBALS* globals, uint16_t pool, uint16_t table);

}  // namespace kvt::lob
