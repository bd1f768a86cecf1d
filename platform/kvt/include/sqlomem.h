// Memory of the engine's operating-system layer (libkvtsys.so): pools that
// account for what they hand out, and blocks taken from them. A pool may
// have a parent, whose accounting and limit then include it, and a byte
// limit. A new block is not cleared unless SQLO_MEM_CLEAR asks for it; in
// test builds it is filled with the byte 0xA5, so that a caller that relies
// on cleared memory fails visibly. A shortage answers a memory-class code
// (SQLO_NO_MEMORY, or SQLO_POOL_LIMIT at a pool's limit); a block freed
// twice or after its pool is gone, or a pool freed twice, answers
// SQLO_BAD_BLOCK with an entry in the diagnostic log, and aborts in test
// builds. Every call is safe from any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlo_mem_pool* SQLO_MEM_POOL;

// Creates a pool under `parent` (null: none) named by `poolId`, holding at
// most `limit` bytes (SQLO_POOL_NO_LIMIT: no limit of its own). The three
// reserved words are 0.
int sqlogmpol2(SQLO_MEM_POOL parent, uint32_t poolId, int64_t limit, uint32_t reserved1, uint32_t reserved2,
               uint32_t reserved3, SQLO_MEM_POOL* pool);
// Frees a pool, its child pools and every block still in them; in test builds
// each block left is named in the diagnostic log.
int sqlofpol(SQLO_MEM_POOL pool);
// The pool's size (its limit; without one, what the process may use) and the
// bytes its blocks and its child pools' blocks hold.
int sqloGetPoolInfo(SQLO_MEM_POOL pool, uint64_t* size, uint64_t* used);

// A block of `size` bytes from `pool` (null: the calling thread's default
// pool, which the threads of a process share); flags SQLO_MEM_*.
int sqlogmblk(SQLO_MEM_POOL pool, size_t size, uint32_t flags, void** block);
// Gives a block back to its pool.
int sqlofmblkEx(void* block);
// Gives a block a new size in its pool, keeping its content up to the
// smaller size; on failure the old block stays as it was.
int sqloMemBlockReallocate(void** block, size_t size);

// Zero-filled memory from `pool` (null: the default pool) that records the
// caller's source file and line; the flags word is unused. _ossMemFree frees
// it and clears the pointer.
int _ossMemAlloc(void** block, SQLO_MEM_POOL pool, size_t size, uint32_t flags, const char* file, int line);
int _ossMemFree(void** block, const char* file, int line);

// Attaching a thread to a shared-memory set: the layer has no such sets, so
// an attach only marks the thread: 0, or SQLO_ALREADY_ATTACHED when it is
// attached already; a detach clears the mark and answers 0.
int sqlocshr2(const void* set, uint32_t flags);
int sqlodshr(const void* set);

#ifdef __cplusplus
}  // extern "C"
#endif
