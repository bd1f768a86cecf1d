// The ODBC data sources of the two kinds, each in its cached list of the
// session (kind 2 the system's, kind 1 the user's). The odd code of each
// pair serves kind 2, the even code kind 1; an operation forwards the code
// of its kind, whoever called it.
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

constexpr const char* kAddTag = "cfgaODBC";
constexpr const char* kRemoveTag = "cfguODBC";
constexpr const char* kGetTag = "cfggODBC";
constexpr const char* kCopyTag = "cfggODBL";
// The system kind's codes; the user kind's are one more.
constexpr int32_t kReadCode = 113;
constexpr int32_t kResetCode = 117;
constexpr int32_t kAddCode = 119;
constexpr int32_t kRemoveCode = 121;

bool isUser(int kind) { return kind == CFG_CLI_ODBC_USER; }
int32_t codeOf(int32_t systemCode, int kind) { return systemCode + (isUser(kind) ? 1 : 0); }
cfgList<cfgODBC>*& cacheOf(cfgSession& session, int kind) {
    return isUser(kind) ? session.userOdbcList : session.systemOdbcList;
}

// A new entry named like `source`, for the cache or the caller.
cfgODBC* namedLike(const cfgODBC& source) {
    auto* entry = new cfgODBC;
    if (entry) entry->setName(source.name);
    return entry;
}

}  // namespace

int readOdbcSources(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceReadOdbc);
    cfgList<cfgODBC>*& cache = cacheOf(session, kind);
    replaceSlot<cfgODBC>(cache, nullptr);
    cfgList<cfgODBC>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        // The class library's list is kept whatever the status.
        rc = cfgReadOdbcDataSources(kind, &list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, codeOf(kReadCode, kind), &list, ca);
        if (rc != 0 || (list && list->count == 0)) replaceSlot<cfgODBC>(list, nullptr);
    }
    cache = list ? list : cfgList<cfgODBC>::create();
    return trace.result(rc);
}

int copyOdbcSources(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceCopyOdbc);
    const int rc = copyOutNullWhenEmpty(cacheOf(session, kind), data, kCopyTag, ca);
    if (rc != 0) trace.data(18, sizeof rc, &rc);
    return trace.result(rc);
}

int resetOdbcSources(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceResetOdbc);
    const int rc = byMode(session, codeOf(kResetCode, kind), nullptr, ca,
                          [&] { return cfgResetOdbcDataSources(kind, &ca); });
    if (rc != 0) return trace.result(rc);
    replaceSlot(cacheOf(session, kind), cfgList<cfgODBC>::create());
    return trace.result(0);
}

int getOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceGetOdbc);
    auto& request = *static_cast<cfgGetODBC*>(data);
    request.entry = nullptr;
    cfgList<cfgODBC>* cache = cacheOf(session, kind);
    if (!cache || cache->count == 0) return trace.result(0);
    const std::string name = nameText(request.name.name, sizeof request.name.name);
    const cfgODBC* found = findNamed(cache, name.c_str());
    if (!found) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kGetTag, kNoDiagnostic, name.c_str()));
    request.entry = namedLike(*found);
    if (!request.entry) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kGetTag));
    return trace.result(0);
}

int addOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceAddOdbc);
    auto& entry = *static_cast<cfgODBC*>(data);
    cfgList<cfgODBC>*& cache = cacheOf(session, kind);
    const std::string name = nameText(entry.name, sizeof entry.name);
    if (findNamed(cache, name.c_str()))
        return trace.result(report(ca, CFGICA_RC_EXISTS, kAddTag, kNoDiagnostic, name.c_str()));
    const int rc = byMode(session, codeOf(kAddCode, kind), &entry, ca, [&] { return entry.add(kind, &ca); });
    // A warning tells that the source was registered: the cache follows.
    if (rc < 0) return trace.result(rc);
    if (!cache) cache = cfgList<cfgODBC>::create();
    cfgODBC* cached = cache ? namedLike(entry) : nullptr;
    if (!cached || cfgListAppend(cache, cached) != 0) {
        delete cached;
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kAddTag));
    }
    return trace.result(rc);
}

int removeOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceRemoveOdbc);
    cfgList<cfgODBC>* cache = cacheOf(session, kind);
    const std::string name = nameText(data, sizeof cfgDsnName::name);
    cfgODBC* entry = findNamed(cache, name.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kRemoveTag, kNoDiagnostic, name.c_str()));
    const int rc = byMode(session, codeOf(kRemoveCode, kind), data, ca, [&] { return entry->remove(kind, &ca); });
    // A warning tells that the source was removed: the cache follows.
    if (rc < 0) return trace.result(rc);
    dropFromCache(*cache, entry);
    return trace.result(rc);
}

int renameOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceRenameOdbc);
    auto& change = *static_cast<cfgChgODBC*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    cfgDsnName name;
    name.setName(nameText(change.current->name, sizeof name.name).c_str());
    int rc = removeOdbcSource(session, &name, kind, ca);
    if (rc != 0) return trace.result(rc);
    cfgODBC replacement(change.replacement);
    rc = addOdbcSource(session, &replacement, kind, ca);
    if (rc < 0) {
        // The old source goes back; the caller's sqlca keeps the add's failure.
        replacement = *change.current;
        sqlca scratch{};
        (void)addOdbcSource(session, &replacement, kind, scratch);
    }
    return trace.result(rc);
}

}  // namespace cfga
