// The DCS directory in the session's cache: read and reset replace the
// cache whole, add and delete change it by one entry when the change was
// not refused (warnings included), and a change is a delete and an add
// that puts the old entry back when the add fails.
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"

namespace cfga {

namespace {

constexpr const char* kAddTag = "cfgaDCS";
constexpr const char* kDeleteTag = "cfgdDCS";
constexpr const char* kCopyTag = "cfggDCS";
constexpr int32_t kReadCode = 86;
constexpr int32_t kResetCode = 87;
constexpr int32_t kAddCode = 88;
constexpr int32_t kDeleteCode = 89;
constexpr int32_t kGeneratingCode = 149;

}  // namespace

int readDcsDirectory(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadDcs);
    replaceSlot<cfgDCS>(session.dcsList, nullptr);
    cfgList<cfgDCS>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        // The class library's list is kept whatever the status.
        rc = cfgReadDcsDirectory(&list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, kReadCode, &list, ca);
        if (rc != 0) replaceSlot<cfgDCS>(list, nullptr);
    }
    session.dcsList = list ? list : cfgList<cfgDCS>::create();
    return trace.result(rc);
}

int resetDcsDirectory(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceResetDcs);
    replaceSlot<cfgDCS>(session.dcsList, nullptr);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgResetDcsDirectory(&ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        // After a failed remote reset the directory's state is not known: no list.
        rc = forwardRequest(session, kResetCode, nullptr, ca);
        if (rc != 0) return trace.result(rc);
    }
    session.dcsList = cfgList<cfgDCS>::create();
    return trace.result(rc);
}

int copyDcsEntries(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyDcs);
    const int rc = copyOutNullWhenEmpty(session.dcsList, data, kCopyTag, ca);
    if (rc != 0) trace.data(18, sizeof rc, &rc);
    return trace.result(rc);
}

int deleteDcsEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceDeleteDcs);
    cfgList<cfgDCS>* cache = session.dcsList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kDeleteTag, kNoCache));
    const std::string name = nameText(data, sizeof cfgDCS::name);
    cfgDCS* entry = findNamed(cache, name.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kDeleteTag, kNoDiagnostic, name.c_str()));
    const int rc = byMode(session, kDeleteCode, data, ca, [&] { return entry->uncatalog(&ca); });
    if (rc < 0) return trace.result(rc);
    dropFromCache(*cache, entry);
    return trace.result(rc);
}

int addDcsEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceAddDcs);
    auto& entry = *static_cast<cfgDCS*>(data);
    cfgList<cfgDCS>* cache = session.dcsList;
    if (!entry.name[0] && session.currentCode == kGeneratingCode) {
        // Without a cache there is nothing to compare with: the first name serves.
        std::string generated;
        if (const int rc = generateName(cache, "DCS", kAddTag, generated, ca)) return trace.result(rc);
        entry.setName(generated.c_str());
    }
    const std::string name = nameText(entry.name, sizeof entry.name);
    if (findNamed(cache, name.c_str()))
        return trace.result(report(ca, CFGICA_RC_EXISTS, kAddTag, kNoDiagnostic, name.c_str()));
    // Code 149 reaches the administration server as code 88, the entry named.
    const int rc = byMode(session, kAddCode, &entry, ca, [&] { return entry.catalog(&ca); });
    if (!cache || rc < 0) return trace.result(rc);
    if (const int failed = cacheCopy(*cache, entry, kAddTag, ca)) return trace.result(failed);
    return trace.result(rc);
}

int changeDcsEntry(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeDcs);
    auto& change = *static_cast<cfgChgDCS*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    cfgDcsName name;
    name.setName(nameText(change.current->name, sizeof name.name).c_str());
    int rc = deleteDcsEntry(session, &name, 0, ca);
    if (rc != 0) return trace.result(rc);
    cfgDCS replacement(change.replacement);
    rc = addDcsEntry(session, &replacement, 0, ca);
    if (rc < 0) {
        // The old entry goes back; the caller's sqlca keeps the add's failure.
        replacement = *change.current;
        sqlca scratch{};
        (void)addDcsEntry(session, &replacement, 0, scratch);
    }
    return trace.result(rc);
}

}  // namespace cfga
