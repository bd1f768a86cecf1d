// The kernel control block: the process's own block and the per-thread
// pointer that reaches the block of the node a thread serves.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlzkrcb.h"

namespace {

SQLZ_KRCB g_processKrcb;

}  // namespace

// C linkage from the header. A new thread starts on the process's block, which the
// library fills as it loads.
KVT_EXPORT __thread SQLZ_KRCB* sqlz_krcbp = &g_processKrcb;
KVT_EXPORT int32_t sqlz_platform = 0;

extern "C" KVT_EXPORT SQLZ_KRCB* kvtKrcbOfProcess(void) { return &g_processKrcb; }

extern "C" KVT_EXPORT void kvtKrcbInit(SQLZ_KRCB* block) {
    std::memset(block, 0, sizeof *block);
    block->instanceType = SQLZ_INSTANCE_CLIENT;
    block->nodeCount = 1;
    block->nodeList[0] = 0;
    block->nodeList[1] = -1;
    block->eduStartTable = &block->eduStartValues;
    block->eduStartValues = {1, 2};
    (void)kvtKrcbSetNode(block, 0);
}

extern "C" KVT_EXPORT int kvtKrcbSetNode(SQLZ_KRCB* block, int node) {
    if (node < 0 || node >= SQLZ_MAX_NODES) return SQLO_CALL_FAILED;
    block->nodeNumber = static_cast<int16_t>(node);
    std::snprintf(block->nodeFolder, sizeof block->nodeFolder, "NODE%04d", node);
    return 0;
}

extern "C" KVT_EXPORT void kvtKrcbServe(SQLZ_KRCB* block) { sqlz_krcbp = block ? block : &g_processKrcb; }

namespace {

// Fills the process's block as the library loads, before any caller can read it.
struct ProcessBlockFiller {
    ProcessBlockFiller() { kvtKrcbInit(&g_processKrcb); }
} g_processBlockFiller;

}  // namespace
