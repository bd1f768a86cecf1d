// What the long-field, LOB and block-map managers share: a page of one of a
// table's objects fixed in the cache for a scope (its before image
// journaled when fixed to change inside a unit of work, stamped with the
// next LSN when changed), the objects made and set up, and the byte spans
// of an object's files for the sparse-file calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sqlb.h"
#include "sqld.h"
#include "table.h"

namespace kvt::storage {
class DataFile;
}

namespace kvt::lob {

class ObjectPage {
public:
    ObjectPage(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint32_t page, bool exclusive);
    ~ObjectPage() { release(); }
    ObjectPage(const ObjectPage&) = delete;
    ObjectPage& operator=(const ObjectPage&) = delete;

    int rc() const { return rc_; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(request_.page); }
    uint8_t* body() { return bytes() + SQLB_PAGE_HEADER_SIZE; }
    // Stamps the page with the next LSN; the release writes it back changed.
    int changed();
    void release();

private:
    SQLD_TCB& table_;
    SQLB_FIX_REQUEST request_{};
    int rc_ = 0;
    bool fixed_ = false;
};

// Makes the object when it is missing (`made` says so) and fills the
// descriptor's cached pool fields.
int ensureObject(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint8_t kind, bool& made);

// The objects the agent's unit changed are forced at its commit; without a
// log (no unit) sqldFlushTable makes them durable.
void noteChanged(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object);
// Pages of an allocation object that the agent's unit changed through the
// cache (their before images journaled): its commit logs their images and
// leaves the pages to be written later, off the commit's way.
void noteChangedPages(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, const std::vector<uint32_t>& pages);
// The agent's unit (0: none, nothing is journaled).
uint64_t currentUnit(sqle_agent_privatecb* agent);

// Units (SQLB_UNIT_SECTORS, SQLB_UNIT_BLOCKS) of the object moved straight
// between memory and its files. A read past the end of the file (a hole at
// the end of a sparse file) gives zeros for what lies past it.
int writeUnits(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint32_t unit, uint64_t first, uint32_t count,
               const void* data, uint32_t ioFlags);
int readUnits(SQLD_TCB& table, SQLB_OBJECT_DESC& object, uint32_t unit, uint64_t first, uint32_t count, void* into);

// A part of an object's bytes in one file.
struct FileSpan {
    std::shared_ptr<kvt::storage::DataFile> file;
    uint64_t fileOffset = 0;
    uint64_t objectOffset = 0;
    uint64_t length = 0;
};
// The spans of the object's bytes [offset, offset + length) that exist.
int objectSpans(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint64_t offset, uint64_t length,
                std::vector<FileSpan>& spans);
// Starts writing what was written to the object's files, without waiting:
// a large value streams out while the rest of it is placed.
void startWriteBack(SQLD_TCB& table, const SQLB_OBJECT_DESC& object);
// Gives the whole file-system blocks inside the bytes back (they read as zeros).
int punchObject(SQLD_TCB& table, const SQLB_OBJECT_DESC& object, uint64_t offset, uint64_t length);

}  // namespace kvt::lob
