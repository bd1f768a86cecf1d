// The backup's readers of table spaces (sqlubrd): a file-system-managed
// table space table by table (each table's objects in the order 0, 1, 2,
// 16, 4, 6: page objects, the long-field object, LOB data with its holes),
// a database-managed one as one stream of pool pages. Pages come straight
// from the engine's files through its direct reads into the slots of the
// buffer manipulator's transfer buffers; only a page that fails its check
// is read again through the buffer pool. Each reader reports its failure to
// the agent (sqlubBufManReportError) and answers the sqlcode.
#pragma once

#include <cstdint>
#include <functional>

#include "sqlb.h"
#include "sqlubufman.h"

struct SQLD_TCB;

inline constexpr uint32_t SQLUB_FN_READERS = 1314;  // sqlubrd
inline constexpr int32_t SQLUB_BAD_PAGE_READ = -2412;    // tokens: the object id, the engine's code
inline constexpr int32_t SQLUB_READER_FAILED = -2048;    // tokens: the object, a reason
inline constexpr int32_t SQLUB_NO_STORAGE = -956;
inline constexpr uint32_t SQLUB_DMS_OBJECT_TYPE = 12;
inline constexpr uint32_t SQLUB_LOB_HOLE_TYPE = 23;
inline constexpr uint32_t SQLUB_LOB_UNIT = 1024;

// The per-table loop of a file-system-managed table space (the block's
// current table space): 0 or the reported sqlcode.
int32_t sqlubBackupTablespaceObjects(SQLU_BUFMAN_CB* bm);
// Kinds 0, 1, 4 and 6: the object's pages, whole or (incremental) in runs
// of changed pages whose first piece starts at page 0.
int32_t sqlubReadObjectPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object);
// Kind 2: groups of pages each led by its allocation page, fixed while the
// group is read.
int32_t sqlubReadLongField(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object);
// Kind 16: the LOB data object's regions in 1 KB units, the gaps between
// them as holes (kind 23). Without a table descriptor (a table the catalog
// does not describe) the object is read whole, its holes as zeros.
int32_t sqlubReadLobObject(SQLU_BUFMAN_CB* bm, SQLD_TCB* tcb, SQLB_OBJECT_DESC* object);
// The whole database-managed table space up to its high-water mark, kind 12.
int32_t sqlubReadDMSTablespace(SQLU_BUFMAN_CB* bm);
// "schema.name" of a table into `name` (258 bytes): 0 or the catalog's code.
int32_t sqlubTableName(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t objectId, char* name);

// Pure parts, shared with the fuzz target.
// The pages between two long-field allocation pages, by page size (689 for
// 2 KB pages, 721 for the others); 0 for a page size no pool has.
uint32_t sqlubLongFieldGroup(uint32_t pageSize);
// The long-field object's size in pages from its first allocation page
// (`pageSize` bytes): the data header's position from the page's first
// word, the segment count b in it, the block size s (sectors of a segment)
// and the entries e of an allocation page of the page size:
// (s x b + sectors per page x max(1, ceil(b / e))) / sectors per page, in
// 64 bits. 0, or -1 for a header outside the page, a block size or entry
// count of 0, or a size past 32 bits.
int32_t sqlubLongFieldSize(const uint8_t* page, uint32_t pageSize, uint64_t* pages);
// The groups of a long-field object of `size` pages, `group` pages each:
// `each` (first page, end) in order from page 0, the last cut at the size,
// until it answers non-zero (its answer). -1 for a group of 0 or a size
// past 32 bits.
int32_t sqlubLongFieldWalk(uint64_t size, uint32_t group, const std::function<int32_t(uint32_t, uint32_t)>& each);
// The LOB data object's size word for `sectors` 512-byte sectors:
// (sectors + 1) x 512 / 1024, in 64 bits; -1 past 32 bits.
int32_t sqlubGetLobObjectSize(uint64_t sectors, uint32_t* units);
