// The table of the groups' sections.
#include "sqlusGroupKinds.h"

#include <atomic>

#include "sqlusMPPCoordinator.h"

namespace {

// Keeps one atomic pointer per sub-request number, 0 to 12; only the pointer is stored, so an
// installed kind must outlive its entry.
constexpr uint32_t kTypes = 13;
std::atomic<const sqlusGroupKind*> g_kinds[kTypes];

}  // namespace

const sqlusGroupKind* sqlusFindGroupKind(uint32_t subRequest) {
    return subRequest < kTypes ? g_kinds[subRequest].load() : nullptr;
}

void sqlusSetGroupKind(uint32_t subRequest, const sqlusGroupKind* kind) {
    if (subRequest < kTypes) g_kinds[subRequest] = kind;
}

int sqlusFreeSection(sqluCSection* section) {
    if (!section) return 0;
    // The code of term is what the caller gets; the block is freed whatever that code was.
    const int rc = section->term();
    (void)sqlofmblkEx(section);
    return rc;
}

SQLO_MEM_POOL sqlusCoordinatorPool(const sqlusMPPCoordinator* coordinator) { return coordinator->pool; }
