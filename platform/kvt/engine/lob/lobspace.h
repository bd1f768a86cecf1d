// A table's LOB space: the LOB data object and its allocation object,
// made and checked, and the runs of blocks handed out and taken back.
// Allocation holds the control page (allocation page 0) exclusively, so
// allocators of one table take turns; every page it changes is journaled
// in the agent's unit of work.
#pragma once

#include <cstdint>

#include "lobformat.h"
#include "sqld.h"

namespace kvt::lob {

// Makes the two objects and their first pages when the table has none,
// else checks them (SQLD_BAD_LOB_OBJECT, the object marked in error).
int openLobSpace(sqle_agent_privatecb* agent, SQLD_TCB& table);
// The blocks in use (the high-water mark), from the control page.
int lobBlocksInUse(SQLD_TCB& table, uint64_t& blocks);
// A run of `blocks` blocks: the first free one of the bitmaps below the
// high-water mark, else the mark moves.
int allocateBlocks(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t blocks, uint32_t& first);
// The same search without taking the run (the mark where none is free).
int findFreeBlocks(SQLD_TCB& table, uint32_t blocks, uint32_t& first);
// Takes the run back: free once the agent's unit has ended (at once without a unit).
int releaseBlocks(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t first, uint32_t blocks);
// A damaged object: marked in error, a diagnostic entry; answers SQLD_BAD_LOB_OBJECT.
int damagedObject(sqle_agent_privatecb* agent, SQLD_TCB& table, uint32_t kind, uint32_t page, const char* why);

}  // namespace kvt::lob
