// The system database directory in the session's cache, which holds the
// directory's entries and those registered through LDAP (type '4'); and
// the database directories read for the caller alone: at a path, and of
// another instance of this machine.
#include <cstring>
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"

namespace cfga {

namespace {

constexpr const char* kAddTag = "cfgaDb";
constexpr const char* kDeleteTag = "cfgdDB";
constexpr int32_t kAddCode = 8;
constexpr int32_t kGeneratingCode = 231;
constexpr int32_t kDeleteCode = 10;
constexpr char kLdapType = '4';

// Takes a list that the administration server answered only when the
// request succeeded and the list has entries; releases any other.
cfgList<cfgDB>* keptFromServer(int rc, cfgList<cfgDB>* list) {
    if (rc == 0 && list && list->count > 0) return list;
    cfgList<cfgDB>::release(list);
    return nullptr;
}

}  // namespace

int resetDatabaseDirectory(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceResetDb);
    // The entries registered through LDAP are not the directory's: they stay.
    if (cfgList<cfgDB>* cache = session.dbDirList)
        while (cache->find([](const cfgDB& entry) { return entry.type != kLdapType; })) cache->removeCurrent();
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgResetDbDirectory(&ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, 85, nullptr, ca);
        if (rc != 0) return trace.result(rc);
    }
    if (!session.dbDirList) session.dbDirList = cfgList<cfgDB>::create();
    return trace.result(rc);
}

int readDatabaseDirectory(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadDb);
    replaceSlot<cfgDB>(session.dbDirList, nullptr);
    cfgList<cfgDB>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadDbDirectory(nullptr, &list, 1, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, 73, &list, ca);
        list = keptFromServer(rc, list);
    }
    session.dbDirList = list ? list : cfgList<cfgDB>::create();
    return trace.result(rc);
}

int copyDatabases(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyDb);
    return trace.result(copyOutNullWhenEmpty(session.dbDirList, data, "cfggDB", ca));
}

int readDatabaseDirectoryAtPath(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbAtPath);
    auto& record = *static_cast<cfgLocalDbDirRecord*>(data);
    const std::string path = nameText(record.path, sizeof record.path);
    cfgList<cfgDB>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadDbDirectory(path.c_str(), &list, 1, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        cfgLocalDbDirRecord request{};
        cfgSetText(request.path, sizeof request.path, path.c_str());
        rc = forwardRequest(session, session.currentCode, &request, ca);
        list = keptFromServer(rc, request.list);
    }
    record.list = list;
    return trace.result(rc);
}

int deleteDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceDeleteDb);
    cfgList<cfgDB>* cache = session.dbDirList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kDeleteTag, kNoCache));
    const std::string alias = nameText(data, sizeof cfgDB::name);
    cfgDB* entry = findNamed(cache, alias.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kDeleteTag, kNoDiagnostic, alias.c_str()));
    const int rc = byMode(session, kDeleteCode, data, ca, [&] { return entry->uncatalog(&ca); });
    if (rc < 0) return trace.result(rc);
    dropFromCache(*cache, entry);
    return trace.result(rc);
}

int addDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceAddDb);
    cfgList<cfgDB>* cache = session.dbDirList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kAddTag, kNoCache));
    auto& entry = *static_cast<cfgDB*>(data);
    if (!entry.name[0] && session.currentCode == kGeneratingCode) {
        // The caller's record keeps the generated alias.
        std::string alias;
        if (const int rc = generateName(cache, "DBA", kAddTag, alias, ca)) return trace.result(rc);
        entry.setName(alias.c_str());
    }
    const int rc = byMode(session, kAddCode, &entry, ca, [&] { return entry.catalog(&ca); });
    if (rc < 0) return trace.result(rc);
    if (const int failed = cacheCopy(*cache, entry, kAddTag, ca)) return trace.result(failed);
    return trace.result(rc);
}

int changeDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeDb);
    auto& change = *static_cast<cfgChgDB*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    char alias[sizeof cfgDB::name] = {};
    cfgSetText(alias, sizeof alias, nameText(change.current->name, sizeof alias).c_str());
    int rc = deleteDatabase(session, alias, 0, ca);
    if (rc != 0) return trace.result(rc);
    cfgDB replacement(change.replacement);
    rc = addDatabase(session, &replacement, 0, ca);
    if (rc < 0) {
        // The current entry goes back; the caller's sqlca keeps the add's failure.
        replacement = *change.current;
        sqlca scratch{};
        (void)addDatabase(session, &replacement, 0, scratch);
    }
    return trace.result(rc);
}

int readDatabaseDirectoryOfInstance(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbOfInstance);
    auto& record = *static_cast<cfgInstDbDirRecord*>(data);
    cfgSysInst instance;
    instance.setSystemName(session.localSystemName);
    instance.setInstanceName(nameText(record.instance, sizeof record.instance).c_str());
    if (const int rc = instance.switchToInstance(&ca)) return trace.result(rc);
    cfgList<cfgDB>* list = nullptr;
    const int rc = cfgReadDbDirectory(nullptr, &list, 1, &ca);
    // Back to the session's instance, under an sqlca of its own.
    instance.setInstanceName(session.instanceName);
    sqlca back{};
    if (const int switched = instance.switchToInstance(&back)) {
        cfgList<cfgDB>::release(list);
        if (rc != 0) return trace.result(rc);
        ca = back;
        return trace.result(switched);
    }
    record.list = list;
    return trace.result(rc);
}

}  // namespace cfga
