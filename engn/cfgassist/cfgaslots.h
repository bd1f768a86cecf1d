// The session's object slots and the lists handed to callers: the release
// of every slot at the session's end, the two copy-outs of a cached list,
// and the releases of one element of each kind that the release codes use.
#pragma once

#include "cfgastatus.h"
#include "cfgica.h"
#include "cfglist.h"
#include "cfgsession.h"

namespace cfga {

// Releases every slot, in the order the session declares them, and sets it
// null.
void releaseSlots(cfgSession& session);

// Replaces a list slot's content: the old list is released.
template <class T>
void replaceSlot(cfgList<T>*& slot, cfgList<T>* list) {
    cfgList<T>::release(slot);
    slot = list;
}

// A deep copy of a cached list for the caller, stored through `data` (the
// address of the caller's list variable). Null-when-empty: a missing or
// empty cache gives null. When memory runs out the copy made so far is
// released, -3004 is reported under `tag` and the caller's variable is left
// as it was.
template <class T>
int copyOutNullWhenEmpty(cfgList<T>* cache, void* data, const char* tag, sqlca& ca) {
    auto** out = static_cast<cfgList<T>**>(data);
    if (!cache || cache->count == 0) {
        *out = nullptr;
        return 0;
    }
    cfgList<T>* copy = cache->copy();
    if (!copy) {
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NO_MEMORY, tag);
        return CFGICA_RC_NO_MEMORY;
    }
    *out = copy;
    return 0;
}

// Empty-list: a missing cache is -3000 with diagnostic number 73 under
// `tag`; an empty one gives a new empty list. Memory running out is as
// above.
template <class T>
int copyOutEmptyList(cfgList<T>* cache, void* data, const char* tag, sqlca& ca) {
    if (!cache) {
        setErrorStatus(kNoCache, &ca, CFGICA_RC_INTERNAL, tag);
        return CFGICA_RC_INTERNAL;
    }
    cfgList<T>* copy = cache->copy();
    if (!copy) {
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NO_MEMORY, tag);
        return CFGICA_RC_NO_MEMORY;
    }
    *static_cast<cfgList<T>**>(data) = copy;
    return 0;
}

// The element releases: a plain record is its block; a parameter
// (cfgDBMCFG or cfgDBCCFG) its value text, then its name text.
void releasePlainElement(void* element);
void releaseParameterElement(void* element);

}  // namespace cfga
