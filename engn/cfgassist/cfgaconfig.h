// What the configuration parameter operations share: the attachment to the
// session's instance around a piece of work, a list read for the caller,
// and a changed parameter brought into the session's cached list.
#pragma once

#include <functional>

#include "cfgacache.h"
#include "cfgaops.h"

namespace cfga {

// Attaches to the session's instance (sqleatcp_api, the process's own
// account), runs `work` and detaches whatever it answered: the work's
// result. An attachment that fails writes "sqleatcp: sqlcode = " to the
// diagnostic log and answers its sqlcode; nothing is run then.
int attached(cfgSession& session, sqlca& ca, const std::function<int()>& work);

// A list read by `read` (which takes the address of a list variable) for
// the caller's variable at `data`: stored there when the read answered 0,
// released otherwise (the variable is not written then).
template <class T, class Read>
int readForCaller(void* data, Read read) {
    cfgList<T>* list = nullptr;
    const int rc = read(&list);
    if (rc != 0) {
        cfgList<T>::release(list);
        return rc;
    }
    *static_cast<cfgList<T>**>(data) = list;
    return 0;
}

// The cached element of the parameter's name (without regard to case)
// takes its name, value and flags: true, or false when the list has none.
template <class Parm>
bool updateCached(cfgList<Parm>& list, const Parm& parameter) {
    Parm* cached =
        list.find([&](const Parm& element) { return sameName(element.name.text(), parameter.name.text()); });
    if (!cached) return false;
    *cached = parameter;
    return true;
}

// The database-manager list in step with a changed parameter: the cached
// element of its name is updated, else a copy is appended: 0, or -3004
// under `tag` when memory runs out (the change was made).
inline int keepInStep(cfgList<cfgDBMCFG>& list, const cfgDBMCFG& parameter, const char* tag, sqlca& ca) {
    if (updateCached(list, parameter)) return 0;
    return cacheCopy(list, parameter, tag, ca);
}

}  // namespace cfga
