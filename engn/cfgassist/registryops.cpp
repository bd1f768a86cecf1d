// The profile registry variables, one cached list per scope (7 the
// instance's, 8 the global, 9 the user's profile): load (197, 198), copy
// out (66 to 68), set (69), change (70), delete (127 to 129), delete every
// cached one (144, 145), and the names the engine knows (111). A change is
// written to the registry first; after each local write the class
// library's and the national-language layer's copies are dropped.
#include <cstring>
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace cfga {

namespace {

constexpr const char* kCopyTag = "cfggReg";
constexpr const char* kSetTag = "cfgaRegV";
constexpr const char* kChangeTag = "cfgcRegV";
constexpr const char* kDeleteTag = "cfgdRegV";
constexpr int32_t kSetCode = 69;

// The session's list of a scope; null for a scope without one.
cfgList<cfgReg>** slotOf(cfgSession& session, int scope) {
    switch (scope) {
    case CFG_REG_INSTANCE: return &session.instanceRegList;
    case CFG_REG_GLOBAL: return &session.globalRegList;
    case CFG_REG_USER: return &session.userRegList;
    default: return nullptr;
    }
}

cfgList<cfgReg>* cacheOf(cfgSession& session, int scope) {
    cfgList<cfgReg>** slot = slotOf(session, scope);
    return slot ? *slot : nullptr;
}

// The codes a scope's requests are forwarded with.
int32_t loadCodeOf(int scope) { return scope == CFG_REG_GLOBAL ? 198 : 197; }
int32_t deleteCodeOf(int scope) {
    switch (scope) {
    case CFG_REG_GLOBAL: return 127;
    case CFG_REG_INSTANCE: return 128;
    default: return 129;
    }
}
int32_t deleteAllCodeOf(int scope) { return scope == CFG_REG_GLOBAL ? 145 : 144; }

// After a local write: the next reads see the registry's files.
void refreshCopies() {
    cfgClearRegistryCache();
    sqlnls_refreshRegVar();
}

// A local registry write: 0, or -3021 with the class library's status
// left in the sqlca.
int writeLocally(int scope, int action, const char* name, const char* value, sqlca& ca) {
    if (cfgWriteRegistry(scope, action, name, value, &ca) != 0) return CFGICA_RC_REGISTRY;
    refreshCopies();
    return 0;
}

// Sets a variable in the registry by the session's mode: locally, or
// forwarded as code 69 with a request of the variable.
int setByMode(cfgSession& session, int scope, const char* name, const char* value, sqlca& ca) {
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL: return writeLocally(scope, CFG_REG_SET, name, value, ca);
    case CFGICA_MODE_REMOTE: {
        cfgRegVarRequest request{};
        cfgSetText(request.name, sizeof request.name, name);
        cfgSetText(request.value, sizeof request.value, value);
        request.scope = scope;
        return forwardRequest(session, kSetCode, &request, ca);
    }
    default: return 0;
    }
}

// Appends the variable at the end of the list: false when memory runs out.
bool appendVariable(cfgList<cfgReg>& list, const char* name, const char* value) {
    cfgReg* element = list.append();
    if (!element) return false;
    element->setName(name);
    element->setValue(value);
    return true;
}

// The value a variable of the scope holds now, read through the class
// library (the instance's and the global profile only): false when it is
// not set or cannot be read.
bool registryValue(int scope, const char* name, std::string& value) {
    if (scope != CFG_REG_INSTANCE && scope != CFG_REG_GLOBAL) return false;
    cfgList<cfgReg>* list = nullptr;
    sqlca scratch{};
    bool found = false;
    if (cfgReadRegistryList(scope == CFG_REG_GLOBAL ? CFG_GLOBAL_PROFILE : nullptr, &list, &scratch) == 0)
        if (const cfgReg* held = findNamed(list, name)) {
            value = held->value;
            found = true;
        }
    cfgList<cfgReg>::release(list);
    return found;
}

}  // namespace

int loadRegistry(cfgSession& session, void*, int scope, sqlca& ca) {
    Trace trace(kTraceLoadRegistry);
    cfgList<cfgReg>*& slot = *slotOf(session, scope);
    replaceSlot<cfgReg>(slot, nullptr);
    cfgList<cfgReg>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        cfgClearRegistryCache();
        rc = cfgReadRegistryList(scope == CFG_REG_GLOBAL ? CFG_GLOBAL_PROFILE : nullptr, &list, &ca);
        // A failed local read leaves the slot empty.
        if (rc != 0) {
            cfgList<cfgReg>::release(list);
            return trace.result(rc);
        }
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, loadCodeOf(scope), &list, ca);
        if (rc != 0 || (list && list->count == 0)) replaceSlot<cfgReg>(list, nullptr);
    }
    slot = list ? list : cfgList<cfgReg>::create();
    return trace.result(rc);
}

int copyRegistry(cfgSession& session, void* data, int scope, sqlca& ca) {
    Trace trace(kTraceCopyRegistry);
    return trace.result(copyOutNullWhenEmpty(cacheOf(session, scope), data, kCopyTag, ca));
}

int setRegistryVariable(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceSetRegistry);
    const auto& request = *static_cast<cfgRegVarRequest*>(data);
    const std::string name = nameText(request.name, sizeof request.name);
    const std::string value = nameText(request.value, sizeof request.value);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL)
        rc = writeLocally(request.scope, CFG_REG_SET, name.c_str(), value.c_str(), ca);
    else if (session.connectMode == CFGICA_MODE_REMOTE)
        rc = forwardRequest(session, session.currentCode, data, ca);
    if (rc != 0) return trace.result(rc);
    cfgList<cfgReg>** slot = slotOf(session, request.scope);
    if (!slot) return trace.result(0);  // a scope the session keeps no list of
    if (!*slot && !(*slot = cfgList<cfgReg>::create())) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kSetTag));
    // The new element first: when memory runs out the list keeps the old one.
    cfgReg* old = findNamed(*slot, name.c_str());
    if (!appendVariable(**slot, name.c_str(), value.c_str())) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kSetTag));
    if (old) dropFromCache(**slot, old);
    return trace.result(0);
}

int deleteRegistryVariable(cfgSession& session, void* data, int scope, sqlca& ca) {
    Trace trace(kTraceDeleteRegistry);
    const std::string name = nameText(data, sizeof cfgReg::name);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL)
        rc = writeLocally(scope, CFG_REG_DELETE, name.c_str(), nullptr, ca);
    else if (session.connectMode == CFGICA_MODE_REMOTE)
        rc = forwardRequest(session, deleteCodeOf(scope), data, ca);
    if (rc != 0) return trace.result(rc);
    cfgList<cfgReg>* cache = cacheOf(session, scope);
    // The registry change stays made.
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kDeleteTag, kNoCache));
    if (cfgReg* cached = findNamed(cache, name.c_str())) dropFromCache(*cache, cached);
    return trace.result(0);
}

int changeRegistryVariable(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeRegistry);
    const auto& rename = *static_cast<cfgRegVarRename*>(data);
    const cfgRegVarRequest& variable = rename.variable;
    const int scope = variable.scope;
    const std::string oldName = nameText(rename.oldName ? rename.oldName : "", sizeof cfgReg::name);
    const std::string name = nameText(variable.name, sizeof variable.name);
    const std::string value = nameText(variable.value, sizeof variable.value);

    // The old variable as the cache holds it (the exact name), else as the
    // registry holds it: what is set back when the new one cannot be set.
    cfgList<cfgReg>* cache = cacheOf(session, scope);
    cfgReg* cached = cache ? cache->find([&](const cfgReg& e) { return oldName == e.name; }) : nullptr;
    std::string oldValue;
    bool restorable = cached != nullptr;
    if (cached) oldValue = cached->value;
    else if (session.connectMode == CFGICA_MODE_LOCAL) restorable = registryValue(scope, oldName.c_str(), oldValue);

    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgWriteRegistry(scope, CFG_REG_DELETE, oldName.c_str(), nullptr, &ca);
        // An old name that is not set is no failure.
        if (rc != 0 && rc != static_cast<int>(SQLO_VALUE_NOT_FOUND)) return trace.result(rc);
        refreshCopies();
        rc = 0;
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        cfgReg oldVariable;
        oldVariable.setName(oldName.c_str());
        if ((rc = forwardRequest(session, deleteCodeOf(scope), oldVariable.name, ca)) != 0) return trace.result(rc);
    }
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kChangeTag, kNoCache));

    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = writeLocally(scope, CFG_REG_SET, name.c_str(), value.c_str(), ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        cfgRegVarRequest forwarded = variable;
        rc = forwardRequest(session, kSetCode, &forwarded, ca);
    }
    if (rc != 0) {
        // The old variable goes back; the call's sqlca keeps the failure.
        sqlca scratch{};
        if (restorable) (void)setByMode(session, scope, oldName.c_str(), oldValue.c_str(), scratch);
        return trace.result(rc);
    }
    cached = cache->find([&](const cfgReg& e) { return oldName == e.name; });
    if (cached) dropFromCache(*cache, cached);
    if (!appendVariable(*cache, name.c_str(), value.c_str())) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kChangeTag));
    return trace.result(0);
}

int deleteAllRegistryVariables(cfgSession& session, void*, int scope, sqlca& ca) {
    Trace trace(kTraceDeleteAllRegistry);
    cfgList<cfgReg>* cache = cacheOf(session, scope);
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        if (!cache) return trace.result(0);
        // Each variable leaves the list once the registry lost it.
        for (cfgReg* variable = cache->first(); variable; variable = cache->first()) {
            if (writeLocally(scope, CFG_REG_DELETE, variable->name, nullptr, ca) != 0)
                return trace.result(CFGICA_RC_REGISTRY);
            cache->removeCurrent();
        }
        return trace.result(0);
    }
    if (session.connectMode == CFGICA_MODE_REMOTE)
        if (const int rc = forwardRequest(session, deleteAllCodeOf(scope), nullptr, ca)) return trace.result(rc);
    if (cache)
        while (cache->first()) cache->removeCurrent();
    return trace.result(0);
}

int readRegistryNames(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceRegistryNames);
    cfgList<cfgString>* list = nullptr;
    const int rc = cfgReadRegVarList(&list, &ca);
    *static_cast<cfgList<cfgString>**>(data) = list;
    return trace.result(rc);
}

}  // namespace cfga
