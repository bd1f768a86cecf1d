// What the protocol operations share: the release of a cached settings
// object, a database-manager parameter of the session's cache, and the
// NetBIOS name table of the machine's other instances.
#pragma once

#include <cstddef>

#include "cfgaops.h"

namespace cfga {

// Releases the lists a settings object owns (only APPC's have any).
template <class T>
void releaseLists(T&) {}
inline void releaseLists(cfgbAPPC& appc) {
    cfgList<cfgString>::release(appc.linkList);
    cfgList<cfgString>::release(appc.modeList);
    appc.linkList = nullptr;
    appc.modeList = nullptr;
}

// Frees a settings object with its lists and sets its reference null.
template <class T>
void releaseProtocol(T*& object) {
    if (object) releaseLists(*object);
    delete object;
    object = nullptr;
}

// The value of a database-manager parameter in the session's cache (its
// name without regard to case); null when there is no cache or no such
// parameter.
const char* dbmValue(cfgSession& session, const char* name);

// The workstation names of the other instances that the session's instance
// list holds, read from each one's database-manager configuration in turn:
// 0 with `*table` a block of `*size` bytes (one record per cached instance,
// the filled ones chained from the first; free it with sqlofmblkEx), or
// null when fewer than two instances are cached (`*size` not written); a
// failure's code with no table. The session comes back to its instance,
// its database-manager cache, its system and its remote credentials.
int netbiosNameTable(cfgSession& session, size_t* size, caProIf_dbm_cfg_t** table, sqlca& ca);

}  // namespace cfga
