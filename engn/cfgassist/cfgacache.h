// What the directory, DCS and data-source operations share: names compared
// without regard to case, the change step by the session's mode, the
// lookups in the session's cached lists, and the names generated for
// entries that a caller left unnamed.
#pragma once

#include <string.h>

#include <string>

#include "cfgaentries.h"
#include "cfgaops.h"
#include "cfgastatus.h"
#include "cfgica.h"
#include "sqlotext.h"

namespace cfga {

inline bool sameName(const char* a, const char* b) { return sqlomcpi(a, b, 0) == 0; }

// A name that a caller passed as a text of its own, read within `width`
// bytes (the width of the records' name field), so that a text without its
// terminator is never read past: a longer name keeps `width` characters
// and so matches no entry.
inline std::string nameText(const void* data, size_t width) {
    const auto* text = static_cast<const char*>(data);
    return std::string(text, strnlen(text, width));
}

// The first element of `list` whose name equals `name` without regard to
// case, with the list's cursor on it; null when there is none or no list.
template <class T>
T* findNamed(cfgList<T>* list, const char* name) {
    if (!list) return nullptr;
    return list->find([name](const T& element) { return sameName(element.name, name); });
}

// Removes `entry`, an element of `cache`, and releases it; the cursor goes
// back to the first element.
template <class T>
void dropFromCache(cfgList<T>& cache, const T* entry) {
    if (cache.find([entry](const T& element) { return &element == entry; })) cache.removeCurrent();
}

// The change step of an operation: locally `local()`, in remote mode the
// code forwarded with `data`, in any other mode nothing (0).
template <class Local>
int byMode(cfgSession& session, int32_t code, void* data, sqlca& ca, Local local) {
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL: return local();
    case CFGICA_MODE_REMOTE: return forwardRequest(session, code, data, ca);
    default: return 0;
    }
}

// Reports a failure of the library's own under `tag` and answers its code.
inline int report(sqlca& ca, int32_t code, const char* tag, int32_t diagnostic = kNoDiagnostic,
                  const char* token = nullptr) {
    if (token && *token) setErrorStatus(diagnostic, &ca, code, tag, {token});
    else setErrorStatus(diagnostic, &ca, code, tag);
    return code;
}

// Appends a copy of `entry` to the cache: 0, or -3004 under `tag` when
// memory runs out (the change was made; the cache lacks it until the next
// read).
template <class T>
int cacheCopy(cfgList<T>& cache, const T& entry, const char* tag, sqlca& ca) {
    return cache.append(entry) ? 0 : report(ca, CFGICA_RC_NO_MEMORY, tag);
}

// How many candidates a generated name gets before the operation gives up.
inline constexpr int kNameTries = 100;

// A generated name (cfgUniqueName of the prefix) that no element of
// `cache` bears, compared without regard to case (the first candidate when
// there is no cache): 0 with `name` set; -3004 under `tag` when memory runs
// out; -3055 under `tag`, with the last candidate as its token, when
// kNameTries candidates were all taken.
template <class T>
int generateName(cfgList<T>* cache, const char* prefix, const char* tag, std::string& name, sqlca& ca) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        cfgString* candidate = cfgUniqueName(prefix);
        if (!candidate) return report(ca, CFGICA_RC_NO_MEMORY, tag);
        name = candidate->text();
        delete candidate;
        if (!findNamed(cache, name.c_str())) return 0;
    }
    return report(ca, CFGICA_RC_EXISTS, tag, kNoDiagnostic, name.c_str());
}

}  // namespace cfga
