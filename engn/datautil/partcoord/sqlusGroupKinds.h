// The sections of each group kind, by sub-request type: the kind's request
// section (built and filled from the load for the group) and its start and
// final reply sections. The kinds' own classes fill this table; a group
// whose kind has no entry cannot be built. Sections come from the pool and
// go with term and sqlofmblkEx.
#pragma once

#include <stdint.h>

#include <new>

#include "sqlomem.h"
#include "sqluCSection.h"

class sqlusMPPCoordinator;
struct sqlusGroupRecord;

struct sqlusGroupKind {
    // The group's request section, filled: 0 or a code.
    int (*newRequest)(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);
    // One node's start reply (null: the port reply) and final reply.
    int (*newStartReply)(SQLO_MEM_POOL pool, sqluCSection** section);
    int (*newFinalReply)(SQLO_MEM_POOL pool, sqluCSection** section);
};

// The entry of sub-request `subRequest`, or null.
const sqlusGroupKind* sqlusFindGroupKind(uint32_t subRequest);
// Installs (null: removes) the entry of `subRequest` (3, 4, 5, 7, 10, 11).
void sqlusSetGroupKind(uint32_t subRequest, const sqlusGroupKind* kind);

// A section of class T made in `pool` and initialised: 0 or a code.
template <class T>
int sqlusNewSection(SQLO_MEM_POOL pool, sqluCSection** section) {
    *section = nullptr;
    void* block = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(T), SQLO_MEM_CLEAR, &block); rc != 0 || !block) return rc ? rc : -3011;
    T* made = new (block) T;
    if (int rc = made->init(pool)) {
        (void)sqlofmblkEx(block);
        return rc;
    }
    *section = made;
    return 0;
}
// A section made by sqlusNewSection ended and freed.
int sqlusFreeSection(sqluCSection* section);

// The pool the coordinator's sections come from.
SQLO_MEM_POOL sqlusCoordinatorPool(const sqlusMPPCoordinator* coordinator);
// A request section of class T made in the coordinator's pool, as a kind
// whose request is not filled from the load sends it: its init's values.
template <class T>
int sqlusNewUnfilledRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord*, sqluCSection** section) {
    return sqlusNewSection<T>(sqlusCoordinatorPool(coordinator), section);
}
