// The CLI/ODBC settings: the data sources of the two kinds (2 the
// system's, 1 the user's), each kind's cached in a list of the session
// read from its settings store: read (95, 96), reset (97, 98), list names
// and aliases (99, 100), add (101, 102), remove (103, 104), change (105,
// 106), hand out one (108, 109) or all (217, 218), and merge an
// optimisation set of "kvtcli.opt" into a cached one (185 the user's, 186
// the system's). A change is written first and the cache follows it; each
// operation forwards the code of its kind, whoever called it.
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

constexpr const char* kReadTag = "cfgrCliF";
constexpr const char* kListTag = "cfggCliL";
constexpr const char* kGetTag = "cfggCli";
constexpr const char* kAddTag = "cfgCaCli";
constexpr const char* kRemoveTag = "cfguCli";
constexpr const char* kCopyTag = "cfggClDL";
constexpr const char* kOptimizeTag = "cfgOpCli";
// The parameter that names a data source's database.
constexpr const char* kAliasParameter = "DBALIAS";

// The system kind's codes; the user kind's are one more.
constexpr int32_t kReadCode = 95;
constexpr int32_t kResetCode = 97;
constexpr int32_t kAddCode = 101;
constexpr int32_t kRemoveCode = 103;

bool isUser(int kind) { return kind == CFG_CLI_ODBC_USER; }
int32_t codeOf(int32_t systemCode, int kind) { return systemCode + (isUser(kind) ? 1 : 0); }
// The merge's codes run the other way: 185 the user's, 186 the system's.
int32_t optimizeCodeOf(int kind) { return isUser(kind) ? 185 : 186; }

cfgList<cfgCliDsn>*& cacheOf(cfgSession& session, int kind) {
    return isUser(kind) ? session.userCliList : session.systemCliList;
}

bool isEmpty(const cfgList<cfgCliDsn>* cache) { return !cache || cache->count == 0; }

// The first parameter of `entry` named `name` without regard to case.
cfgINIparam* parameterOf(cfgCliDsn& entry, const char* name) {
    return entry.params ? findNamed(entry.params, name) : nullptr;
}

// A deep copy of a data source (kind, name, every parameter, its text):
// null when memory runs out, with nothing left behind.
cfgCliDsn* deepCopy(const cfgCliDsn& source) {
    auto* copy = new cfgCliDsn(source);
    if (copy && ((source.params && !copy->params) || copy->text.length() != source.text.length())) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Appends a deep copy of `source` to `list`: false when memory runs out.
bool appendCopy(cfgList<cfgCliDsn>& list, const cfgCliDsn& source) {
    cfgCliDsn* copy = deepCopy(source);
    if (copy && cfgListAppend(&list, copy) == 0) return true;
    delete copy;
    return false;
}

// The data sources of a kind's settings store, one per group, each taking
// over its group's parameters: 0 with `*list` the new list (null for an
// empty store), or the code.
int readStore(int kind, cfgList<cfgCliDsn>** list, sqlca& ca) {
    cfgINIfile file;
    if (const int rc = file.readFile(kind, &ca)) return rc;
    if (!file.groups || file.groups->count == 0) {
        *list = nullptr;
        return 0;
    }
    cfgList<cfgCliDsn>* read = cfgList<cfgCliDsn>::create();
    if (!read) return report(ca, CFGICA_RC_NO_MEMORY, kReadTag);
    for (cfgGroup* group = file.groups->first(); group; group = file.groups->next()) {
        auto* entry = new cfgCliDsn;
        if (!entry || cfgListAppend(read, entry) != 0) {
            delete entry;
            cfgList<cfgCliDsn>::release(read);
            return report(ca, CFGICA_RC_NO_MEMORY, kReadTag);
        }
        entry->setName(group->name);
        entry->kind = kind;
        cfgList<cfgINIparam>::release(entry->params);
        entry->params = group->params;
        group->params = nullptr;
    }
    *list = read;
    return 0;
}

// Writes a new group of the data source's name with its parameters. A
// group that this write made is removed again when a parameter fails, so
// that the store keeps nothing the cache will not hold.
int writeGroup(const cfgCliDsn& entry, int kind, sqlca& ca) {
    cfgINIfile file;
    if (const int rc = file.readFile(kind, &ca)) return rc;
    const bool existed = file.findGroup(entry.name) != nullptr;
    if (const int rc = file.createGroup(entry.name, &ca)) return rc;
    const auto store = static_cast<uint16_t>(kind);
    for (cfgINIparam* param = entry.params ? entry.params->first() : nullptr; param; param = entry.params->next()) {
        if (const int rc = file.createParameter(store, entry.name, param->name, param->value, &ca)) {
            sqlca scratch{};
            if (!existed) (void)file.deleteGroup(store, entry.name, &scratch);
            return rc;
        }
    }
    return 0;
}

int removeGroup(const char* name, int kind, sqlca& ca) {
    cfgINIfile file;
    if (const int rc = file.readFile(kind, &ca)) return rc;
    return file.deleteGroup(static_cast<uint16_t>(kind), name, &ca);
}

int removeAllGroups(int kind, sqlca& ca) {
    cfgINIfile file;
    if (const int rc = file.readFile(kind, &ca)) return rc;
    return file.deleteAllGroups(static_cast<uint16_t>(kind), &ca);
}

// The merge of an optimisation set's parameters into a data source: a
// parameter it has (without regard to case) takes the set's value, any
// other is appended. 0, or -3004 when memory runs out.
int merge(cfgCliDsn& entry, const cfgGroup& set, sqlca& ca) {
    if (!set.params) return 0;
    for (cfgINIparam* param = set.params->first(); param; param = set.params->next()) {
        if (cfgINIparam* held = parameterOf(entry, param->name)) held->setValue(param->value);
        else if (entry.addParm(param->name, param->value) != 0) return report(ca, CFGICA_RC_NO_MEMORY, kOptimizeTag);
    }
    return 0;
}

}  // namespace

int readCliSources(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceReadCli);
    cfgList<cfgCliDsn>*& cache = cacheOf(session, kind);
    replaceSlot<cfgCliDsn>(cache, nullptr);
    cfgList<cfgCliDsn>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = readStore(kind, &list, ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, codeOf(kReadCode, kind), &list, ca);
        if (rc != 0 || isEmpty(list)) replaceSlot<cfgCliDsn>(list, nullptr);
    }
    cache = list ? list : cfgList<cfgCliDsn>::create();
    return trace.result(rc);
}

int resetCliSources(cfgSession& session, void*, int kind, sqlca& ca) {
    Trace trace(kTraceResetCli);
    const int rc =
        byMode(session, codeOf(kResetCode, kind), nullptr, ca, [&] { return removeAllGroups(kind, ca); });
    if (rc != 0) return trace.result(rc);
    replaceSlot(cacheOf(session, kind), cfgList<cfgCliDsn>::create());
    return trace.result(0);
}

int listCliSources(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceListCli);
    auto& out = *static_cast<cfgList<cfgDsn>**>(data);
    cfgList<cfgCliDsn>* cache = cacheOf(session, kind);
    if (isEmpty(cache)) {
        out = nullptr;
        return trace.result(0);
    }
    cfgList<cfgDsn>* list = cfgList<cfgDsn>::create();
    for (cfgCliDsn* entry = list ? cache->first() : nullptr; entry; entry = cache->next()) {
        cfgDsn* line = list->append();
        if (!line) break;
        line->setName(entry->name);
        const cfgINIparam* alias = parameterOf(*entry, kAliasParameter);
        line->setAlias(alias ? alias->value : "");
    }
    if (!list || list->count != cache->count) {
        cfgList<cfgDsn>::release(list);
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kListTag));
    }
    out = list;
    return trace.result(0);
}

int getCliSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceGetCli);
    auto& request = *static_cast<cfgGetCliReq*>(data);
    request.result = nullptr;
    cfgList<cfgCliDsn>* cache = cacheOf(session, kind);
    if (isEmpty(cache)) return trace.result(0);
    const std::string name = nameText(request.dsn.name, sizeof request.dsn.name);
    cfgCliDsn* entry = findNamed(cache, name.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kGetTag, kNoDiagnostic, name.c_str()));
    // The name and the parameters only: the copy keeps its new kind and text.
    auto* copy = new cfgCliDsn;
    bool whole = copy != nullptr;
    if (whole) copy->setName(entry->name);
    for (cfgINIparam* param = whole && entry->params ? entry->params->first() : nullptr; whole && param;
         param = entry->params->next())
        whole = copy->addParm(param->name, param->value) == 0;
    if (!whole) {
        delete copy;
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kGetTag));
    }
    request.result = copy;
    return trace.result(0);
}

int addCliSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceAddCli);
    auto& entry = *static_cast<cfgCliDsn*>(data);
    entry.kind = kind;
    cfgList<cfgCliDsn>*& cache = cacheOf(session, kind);
    const std::string name = nameText(entry.name, sizeof entry.name);
    if (!isEmpty(cache) && findNamed(cache, name.c_str()))
        return trace.result(report(ca, CFGICA_RC_EXISTS, kAddTag, kNoDiagnostic, name.c_str()));
    const int rc = byMode(session, codeOf(kAddCode, kind), data, ca, [&] { return writeGroup(entry, kind, ca); });
    if (rc != 0) return trace.result(rc);
    if (!cache) cache = cfgList<cfgCliDsn>::create();
    // The store holds the source already; only the cache lacks it.
    if (!cache || !appendCopy(*cache, entry)) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kAddTag));
    return trace.result(0);
}

int removeCliSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceRemoveCli);
    cfgList<cfgCliDsn>* cache = cacheOf(session, kind);
    const std::string name = nameText(data, sizeof cfgDsnName::name);
    cfgCliDsn* entry = isEmpty(cache) ? nullptr : findNamed(cache, name.c_str());
    if (!entry) {
        // This one names the source also when its name is empty.
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NOT_FOUND, kRemoveTag, {name.c_str()});
        return trace.result(CFGICA_RC_NOT_FOUND);
    }
    const int rc =
        byMode(session, codeOf(kRemoveCode, kind), data, ca, [&] { return removeGroup(name.c_str(), kind, ca); });
    // A warning tells that the source was removed: the cache follows.
    if (rc < 0) return trace.result(rc);
    dropFromCache(*cache, entry);
    return trace.result(rc);
}

int changeCliSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceChangeCli);
    auto& change = *static_cast<cfgChgCli*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    change.replacement.kind = kind;
    cfgDsnName name;
    name.setName(nameText(change.current->name, sizeof name.name).c_str());
    int rc = removeCliSource(session, name.name, kind, ca);
    if (rc != 0) return trace.result(rc);
    cfgCliDsn replacement(change.replacement);
    rc = addCliSource(session, &replacement, kind, ca);
    if (rc < 0) {
        // The current source goes back; the caller's sqlca keeps the add's failure.
        cfgCliDsn current(*change.current);
        sqlca scratch{};
        (void)addCliSource(session, &current, kind, scratch);
    }
    return trace.result(rc);
}

int copyCliSources(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceCopyCli);
    auto& out = *static_cast<cfgList<cfgCliDsn>**>(data);
    cfgList<cfgCliDsn>* cache = cacheOf(session, kind);
    if (isEmpty(cache)) {
        out = nullptr;
        return trace.result(0);
    }
    cfgList<cfgCliDsn>* list = cfgList<cfgCliDsn>::create();
    for (cfgCliDsn* entry = list ? cache->first() : nullptr; entry; entry = cache->next())
        if (!appendCopy(*list, *entry)) break;
    if (!list || list->count != cache->count) {
        cfgList<cfgCliDsn>::release(list);
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kCopyTag));
    }
    out = list;
    return trace.result(0);
}

int optimizeCliSource(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceOptimizeCli);
    auto& request = *static_cast<cfgOptCliReq*>(data);
    cfgList<cfgCliDsn>* cache = cacheOf(session, kind);
    if (isEmpty(cache)) return trace.result(report(ca, CFGICA_RC_INTERNAL, kOptimizeTag, kNoCache));
    const std::string name = nameText(request.dsnName ? request.dsnName : "", sizeof cfgDsnName::name);
    const char* setName = request.setName ? request.setName : "";
    cfgCliDsn* entry = findNamed(cache, name.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kOptimizeTag, kNoDiagnostic, name.c_str()));
    if (request.recordFlag != 0) entry->text = setName;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        (void)entry->optimize();
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        if (const int rc = forwardRequest(session, optimizeCodeOf(kind), data, ca)) return trace.result(rc);
    }
    cfgINIfile sets;
    if (const int rc = sets.readFile(CFG_OPTIMIZE_FILE, &ca)) return trace.result(rc);
    // Only the cached entry changes; a later change request writes it.
    const cfgGroup* set = sets.findGroup(setName);
    return trace.result(set ? merge(*entry, *set, ca) : 0);
}

}  // namespace cfga
