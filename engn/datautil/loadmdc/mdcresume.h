// The partly filled blocks of earlier loads that an INSERT load continues.
// A cell whose last block still has empty pages goes on in that block from
// its first empty page, so the pages holding earlier rows are never
// written. The blocks and pages the load may write are kept in a small file
// beside the load's other working files ("<load>.mdc"), synced before the
// first of those pages is written; a TERMINATE lays those pages out empty
// again, so the table is as it was before the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqlb.h"
#include "sqld.h"

struct sqle_agent_privatecb;

namespace sqlumdc {

// A block the load continues and the index of its first page the load writes.
struct ResumedBlock {
    uint32_t block = 0;
    uint32_t page = 0;
};

// A cell's last partly filled block on disk and a row of the cell (the row
// bytes behind the record header, as the cell table takes them).
struct DiskCell {
    ResumedBlock at;
    std::vector<uint8_t> row;
};

std::vector<uint8_t> formatResumeList(const std::vector<ResumedBlock>& blocks, uint32_t extentSize);
// 0, or -1 for bytes that are not a whole list of this extent size (a torn
// or foreign file): then no page is touched.
int parseResumeList(const uint8_t* bytes, size_t length, uint32_t extentSize, std::vector<ResumedBlock>& out);

std::string resumeFileName(sqle_agent_privatecb* agent, const SQLD_TCB* table);
// Written whole and synced with its folder; 0 or the file layer's code.
int saveResumeList(const std::string& name, const std::vector<ResumedBlock>& blocks, uint32_t extentSize);
// A missing file is an empty list.
int readResumeList(const std::string& name, uint32_t extentSize, std::vector<ResumedBlock>& out);

// The last partly filled block of every cell among the blocks in use below
// `startPage` (never block 0, never one the map marks as a load's).
int findPartialBlocks(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLD_TCB* table,
                      const SQLB_OBJECT_DESC& dataObj, uint32_t startPage, std::vector<DiskCell>& out);

// TERMINATE: the listed pages laid out empty and made durable.
int undoResumedPages(sqle_agent_privatecb* agent, SQLD_TCB* table);
// The load's end: the list is not needed any more.
void removeResumeList(sqle_agent_privatecb* agent, const SQLD_TCB* table);

}  // namespace sqlumdc
