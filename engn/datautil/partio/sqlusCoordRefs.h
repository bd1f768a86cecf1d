// References to objects of the coordinator's node that a request names by
// number (the latch and opener counter of a shared message file, the
// client-data reader): an id of this table, never an address. The id is
// valid only on the node that registered it and only until it is
// released; any other use is refused, nothing is dereferenced.
#pragma once

#include <stdint.h>

#define SQLUS_REF_LATCH 1u
#define SQLUS_REF_COUNTER 2u
#define SQLUS_REF_CLIENT_READER 3u
#define SQLUS_REF_CURSOR 4u  // a load's cursor whose locators the mini task frees
#define SQLUS_REF_USEREXIT_STATUS 5u  // a load's user exit status block
// A reference that is not one of this node's live ones.
#define SQLUS_RC_BAD_REFERENCE (-901)

// Registers `object` of `kind` for the calling thread's node: the id (never
// 0), or 0 when the table is full.
int32_t sqlusRegisterRef(uint32_t kind, void* object);
// Ends a reference; a stale or foreign id is left alone.
void sqlusReleaseRef(int32_t ref);
// 0 with *object, or -901 for an id that is 0, of another kind, of another
// node, or released.
int sqlusResolveRef(int32_t ref, uint32_t kind, void** object);
