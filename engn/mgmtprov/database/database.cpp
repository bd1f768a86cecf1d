// The database class's instance handlers over the current instance's
// system database directory: the list, one entry, catalog and uncatalog.
// A catalog that replaces an entry (flags 0 and 1) reads the old entry
// first and catalogues it again when the new one is refused, so that a
// failed update never loses the entry.
#include "databaseclass.h"

#include <cstdio>
#include <cstring>

#include "comref.h"
#include "instances.h"
#include "objectpath.h"
#include "oleauto.h"
#include "properties.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

// Answers WMI requests on the database directory: a handler checks its pointers, does its engine
// work while a wmiImpersonation object lives, and hands the outcome to wmiEndCall after that scope
// has closed. Failures travel in two ways, as an HRESULT or as S_OK with a nonzero sqlcode and a
// filled error record, so a caller that goes on after a helper has to test both. Reads pass
// through the entry finder or a scan to the instance builder. Writes pass through a Catalog,
// filled from the client's object or from a saved entry and then sent to the engine.
HRESULT wmiDatabaseExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags,
                              IWbemContext* context, IWbemClassObject* in, IWbemObjectSink* sink,
                              wmiErrorRecord* err);

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceEnum = 0x1BC0004A;
constexpr uint32_t kTraceDelete = 0x1BC0004C;
constexpr uint32_t kTracePut = 0x1BC00053;
constexpr uint32_t kTraceGet = 0x1BC0004F;
// PutInstance's text limits, in bytes.
constexpr size_t kPathBytes = 260, kCommentBytes = 30, kPrincipalBytes = 1024;

// Indicates one instance per entry. A get-next that fails skips its entry
// (with a sqlca of its own, so that the entries after it still build); a
// failed build ends the walk with its HRESULT.
HRESULT indicateEntries(IWbemServices* ns, const BSTR className, IWbemContext* context, IWbemObjectSink* sink,
                        struct sqlca& ca, wmiErrorRecord& err, const wmiTrace& trace) {
    // Once the open succeeds the handle has to reach sqledcls_dx, so the loop below leaves through
    // hr or continue and never returns.
    uint16_t handle = 0, count = 0;
    sqledosd_dx(nullptr, &handle, 8, &count, &ca);
    // S_OK here, as the failure is already in ca and err; no scan is open, so there is nothing to
    // close.
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqledosd_dx", nullptr, ca);
        return S_OK;
    }
    HRESULT hr = S_OK;
    for (uint16_t i = 0; i < count && SUCCEEDED(hr); ++i) {
        sqledinfo_dx* entry = nullptr;
        struct sqlca next {};
        sqledgne_dx(handle, &entry, &next);
        if (next.sqlcode || !entry) {
            trace.error(10, next.sqlcode);
            continue;
        }
        IWbemClassObject* instance = nullptr;
        // ca still holds the open's 0, and has to: the builder withholds the instance when the
        // sqlcode it is given is not 0.
        hr = wmiBuildDatabaseInstance(ns, *entry, &instance, className, context, ca, err);
        if (instance) {
            // Indicate's result replaces the build's, so a sink that fails the call ends the loop
            // through SUCCEEDED(hr). A sink that keeps the object takes its own reference, so this
            // one is released whatever the result.
            hr = sink->Indicate(1, &instance);
            instance->Release();
        }
    }
    sqledcls_dx(handle, &ca);
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqledcls_dx", nullptr, ca);
    return hr;
}

HRESULT databaseEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    // Without a namespace the sink is completed directly instead of through wmiEndCall, which is
    // handed ns.
    if (!ns) {
        if (sink) sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_INVALID_PARAMETER, nullptr, nullptr);
        return trace.result(WBEM_E_INVALID_PARAMETER);
    }
    if (!sink || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = indicateEntries(ns, className, context, sink, ca, *err, trace);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT databaseGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                          wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    HRESULT hr = S_OK;
    // A bad path leaves hr at S_OK; the failure reaches wmiEndCall through ca and the record.
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else {
        wmiImpersonation impersonation;
        sqledinfo_dx entry{};
        hr = wmiFindDatabaseEntry(key, &entry, ca, *err);
        IWbemClassObject* instance = nullptr;
        // S_OK from the finder also covers a directory that could not be read, where entry was not
        // filled; the sqlcode tells the two apart. An unknown alias arrives as WBEM_E_NOT_FOUND,
        // skips the build and is passed on unchanged.
        if (hr == S_OK && ca.sqlcode == 0) hr = wmiBuildDatabaseInstance(ns, entry, &instance, className, context, ca, *err);
        if (instance) {
            hr = sink->Indicate(1, &instance);
            instance->Release();
        }
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

// What PutInstance catalogues.
struct Catalog {
    // The buffers have one byte more than their field and start zeroed, so a field copied at full
    // width is still terminated. restoreEntry sets the OrNull pointers to the object's own
    // buffers: a copied Catalog would still point into its source.
    char alias[kAliasChars + 1] = {};
    char name[kAliasChars + 1] = {};
    char type = SQLE_INDIRECT;
    char node[kAliasChars + 1] = {};
    char path[kPathBytes + 1] = {};
    char comment[kCommentBytes + 1] = {};
    char principal[kPrincipalBytes + 1] = {};
    const char* nodeOrNull = nullptr;
    const char* pathOrNull = nullptr;
    const char* commentOrNull = nullptr;
    const char* principalOrNull = nullptr;
    SHORT authentication = 0;

    // The engine takes the database name before the alias, the reverse of the order of the fields
    // here. A null pointer stands for a text that is not given.
    void send(struct sqlca& ca) const {
        sqlecadb_api(name, alias, type, nodeOrNull, pathOrNull, commentOrNull, uint16_t(authentication),
                     principalOrNull, &ca);
    }
};

// Reads the instance's properties: S_OK, WBEM_E_INVALID_PARAMETER for a
// missing Name or an entry type other than 0 and 1, or S_OK with a text
// that does not fit refused in the record.
HRESULT readCatalog(IWbemClassObject* o, Catalog& c, struct sqlca& ca, wmiErrorRecord& err) {
    // The first refusal sticks: later reads return null at once, so the record keeps the text that
    // was refused first.
    bool refused = false;
    auto text = [&](const char16_t* property, char* buffer, size_t size) {
        return refused ? nullptr : wmiReadTextParameter(o, property, buffer, size, u"PutInstanceAsync", ca, err, &refused);
    };
    // Null has two meanings, told apart by refused: a Name that did not fit is already recorded, a
    // missing one is the caller's invalid parameter.
    if (!text(u"Name", c.alias, sizeof c.alias)) return refused ? S_OK : WBEM_E_INVALID_PARAMETER;
    // Without a DatabaseName the database is taken to be named like its alias: alias SALES gives
    // name SALES. Both buffers have the same size, so the copy brings the terminator along.
    if (!text(u"DatabaseName", c.name, sizeof c.name)) std::memcpy(c.name, c.alias, sizeof c.name);
    SHORT type = 0;
    wmiGetShortProperty(o, u"DirectoryEntryType", &type);
    // The engine's entry type is a digit character, so the number 1 becomes '1'; putProperties
    // does the reverse when it builds an instance.
    c.type = char('0' + type);
    if (c.type == SQLE_REMOTE)
        c.nodeOrNull = text(u"NodeName", c.node, sizeof c.node);
    else if (c.type == SQLE_INDIRECT)
        c.pathOrNull = text(u"Path", c.path, sizeof c.path);
    else
        return WBEM_E_INVALID_PARAMETER;
    c.commentOrNull = text(u"Comment", c.comment, sizeof c.comment);
    c.principalOrNull = text(u"Principal", c.principal, sizeof c.principal);
    wmiGetShortProperty(o, u"Authentication", &c.authentication);
    return S_OK;
}

// The catalog that puts a replaced entry back.
void restoreEntry(const sqledinfo_dx& old) {
    const sqledinfo& d = old.entry;
    Catalog c;
    // The directory's fields have a fixed width and a full one has no terminator; the zeroed extra
    // byte of the Catalog buffer supplies it before wmiTrimName runs.
    std::memcpy(c.alias, d.alias, kAliasChars);
    wmiTrimName(c.alias);
    std::memcpy(c.name, d.dbname, kAliasChars);
    wmiTrimName(c.name);
    c.type = d.type;
    std::memcpy(c.node, d.nodename, kAliasChars);
    wmiTrimName(c.node);
    // An entry under a global name has that name where the others have a path, and it is sent
    // through the same argument.
    const bool global = d.type == SQLE_DCE;
    const char* path = global ? d.glbdbname : old.path;
    const size_t width = global ? sizeof d.glbdbname : sizeof old.path;
    // The precision keeps the read inside a field that has no NUL, and snprintf bounds and
    // terminates the copy.
    std::snprintf(c.path, sizeof c.path, "%.*s", int(strnlen(path, width)), path);
    std::memcpy(c.comment, d.comment, kCommentBytes);
    wmiTrimName(c.comment);
    std::memcpy(c.principal, d.dceprincipal, kPrincipalBytes);
    wmiTrimName(c.principal);
    // An empty or blank node goes as null, not as a text of blanks; the principal is treated
    // alike.
    c.nodeOrNull = c.node[0] && c.node[0] != ' ' ? c.node : nullptr;
    c.pathOrNull = c.path[0] ? c.path : nullptr;
    c.commentOrNull = c.comment;
    c.principalOrNull = c.principal[0] && c.principal[0] != ' ' ? c.principal : nullptr;
    c.authentication = SHORT(d.authentication);
    // A sqlca of its own, so that the caller's ca still tells why the new entry was refused.
    struct sqlca again {};
    c.send(again);
}

// Flags 0 and 1: the old entry goes first; an alias that is not there is
// no failure (flag 1 also catalogues a new alias), a missing directory is
// one with flag 1. False when the uncatalog failed (recorded).
bool uncatalogFirst(const Catalog& c, LONG flags, struct sqlca& ca, wmiErrorRecord& err) {
    sqleuncd_api(c.alias, &ca);
    const bool accepted = ca.sqlcode == SQLE_RC_ALIAS_NOT_FOUND ||
                          (ca.sqlcode == SQLE_RC_DB_DIR_MISSING && flags == WBEM_FLAG_CREATE_OR_UPDATE);
    // Clearing the accepted codes lets the test below see success and keeps them from being
    // reported to the client.
    if (accepted) ca = {};
    if (ca.sqlcode == 0) return true;
    wmiRecordEngineError(err, u"sqleuncd_api", nullptr, ca);
    return false;
}

HRESULT catalog(IWbemClassObject* object, LONG flags, struct sqlca& ca, wmiErrorRecord& err) {
    Catalog c;
    HRESULT hr = readCatalog(object, c, ca, err);
    // Stops before the directory is touched; a refused text comes back as S_OK with its sqlcode in
    // ca.
    if (hr != S_OK || ca.sqlcode) return hr;
    const bool replaces = flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_UPDATE_ONLY;
    // Has to precede the uncatalog, so that a call with unknown flags changes nothing.
    if (!replaces && flags != WBEM_FLAG_CREATE_ONLY) return WBEM_E_INVALID_PARAMETER;
    sqledinfo_dx old{};
    bool hadEntry = false;
    if (replaces) {
        // The lookup has its own sqlca and record because its failure must not count as the
        // update's: an alias that is not there yet is normal with flag 0.
        struct sqlca look {};
        wmiErrorRecord ignored{};
        // Must run before uncatalogFirst, which removes the entry. The finder copies it whole, so
        // old stays valid after its scan is closed.
        hadEntry = wmiFindDatabaseEntry(c.alias, &old, look, ignored) == S_OK && look.sqlcode == 0;
        wmiResetErrorRecord(ignored);
        if (!uncatalogFirst(c, flags, ca, err)) return S_OK;
    }
    c.send(ca);
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqlecadb_api", nullptr, ca);
        // With flag 2, or when no old entry was read, hadEntry is false and there is nothing to
        // put back.
        if (hadEntry) restoreEntry(old);
    }
    return S_OK;
}

HRESULT databasePutInstance(IWbemServices* ns, IWbemClassObject* object, LONG flags, IWbemContext* context,
                            IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!object || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = catalog(object, flags, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT databaseDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                               IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char key[kKeyBytes] = {};
    if (FAILED(wmiParseObjectPath(path, nullptr, key))) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else {
        wmiImpersonation impersonation;
        // Unlike uncatalogFirst, a delete accepts no code but 0: an alias that is not there is
        // recorded as a failure. The HRESULT stays S_OK, and ca and err carry the outcome.
        sqleuncd_api(key, &ca);
        if (ca.sqlcode) wmiRecordEngineError(*err, u"sqleuncd_api", nullptr, ca);
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

// Constructing this object is its whole use; nothing else here names it. The designated
// initializers have to keep the order in which wmiClassHandlers declares its members.
const wmiClassRegistration registration(u"JQZKVT_Database",
                                        wmiClassHandlers{.getObject = databaseGetObject,
                                                         .putInstance = databasePutInstance,
                                                         .deleteInstance = databaseDeleteInstance,
                                                         .enumInstances = databaseEnumInstances,
                                                         .execMethod = wmiDatabaseExecMethod});

}  // namespace
