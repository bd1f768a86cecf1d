// One directory entry: found by its alias in a scan of the system database
// directory, and built into a JQZKVT_Database instance in the order and
// under the conditions of its entry type.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "comref.h"
#include "databaseclass.h"
#include "instances.h"
#include "oleauto.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

// Turns raw directory entries into something WMI can return. The finder scans the directory and
// copies the matching entry out before it closes the scan; the builder spawns an object of the
// class and puts the entry's fields on it, stopping at the first put that fails. Entry fields have
// a fixed width and may be blank-filled or lack a terminator, so texts are bounded and trimmed
// before use, and a field that holds nothing is mostly left off the instance.
constexpr uint32_t kTraceFind = 0x1BC00055;
constexpr uint32_t kTraceBuild = 0x1BC00049;

// A field of the entry: at most `width` bytes up to a NUL, trailing white
// space removed (never the first byte).
std::string fieldText(const char* field, size_t width) {
    // strnlen stays inside a field filled to its last byte. With width 8, "SALES" and three blanks
    // gives n = 8, trimmed to 5; eight blanks stop at n = 1 and give " ", which putByType relies
    // on.
    size_t n = strnlen(field, width);
    while (n > 1 && std::isspace(static_cast<unsigned char>(field[n - 1]))) --n;
    return std::string(field, n);
}

// Tells a field that holds a text from one that is empty or blank-filled.
bool startsWithText(const char* field) { return field[0] != '\0' && field[0] != ' '; }

HRESULT putText(IWbemClassObject* object, const char16_t* name, const char* field, size_t width,
                const wmiTrace& trace) {
    const std::u16string text = wmiWide(fieldText(field, width));
    Variant value;
    V_VT(&value) = VT_BSTR;
    // The length is passed in UTF-16 units, not bytes.
    V_BSTR(&value) = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!V_BSTR(&value)) return WBEM_E_OUT_OF_MEMORY;
    const HRESULT hr = object->Put(name, 0, &value, 0);
    if (FAILED(hr)) {
        trace.error(98, std::u16string_view(name));
        trace.error(99, hr);
    }
    return hr;
}

HRESULT putInt(IWbemClassObject* object, const char16_t* name, int32_t number, const wmiTrace& trace) {
    Variant value;
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
    const HRESULT hr = object->Put(name, 0, &value, 0);
    if (FAILED(hr)) {
        trace.error(98, std::u16string_view(name));
        trace.error(99, hr);
    }
    return hr;
}

// The type's own properties: the path of a local database, the node of a
// remote one, the global name of one under a global name.
HRESULT putByType(IWbemClassObject* o, const sqledinfo_dx& e, const wmiTrace& trace) {
    const sqledinfo& d = e.entry;
    switch (d.type) {
        // Blank and empty differ here: a blank drive field trims to " " and lets the long path
        // take over, while one that starts with NUL gives "" and is put as it is.
        case SQLE_INDIRECT:
            // The engine leaves the short field blank for a longer path,
            // which the extended entry holds whole.
            if (fieldText(d.drive, sizeof d.drive) == " " && e.path[0])
                return putText(o, u"Path", e.path, sizeof e.path, trace);
            return putText(o, u"Path", d.drive, sizeof d.drive, trace);
        case SQLE_REMOTE:
        case SQLE_LDAP_ENTRY:
            return startsWithText(d.nodename) ? putText(o, u"NodeName", d.nodename, sizeof d.nodename, trace) : S_OK;
        case SQLE_DCE:
            return d.glbdbname[0] ? putText(o, u"GlobalDatabaseName", d.glbdbname, sizeof d.glbdbname, trace) : S_OK;
        // Another type has no property of its own; S_OK lets the common properties after it still
        // be put.
        default: return S_OK;
    }
}

HRESULT putProperties(IWbemClassObject* o, const sqledinfo_dx& e, const wmiTrace& trace) {
    const sqledinfo& d = e.entry;
    HRESULT hr = putText(o, u"Name", d.alias, sizeof d.alias, trace);
    // The long name is preferred; the short field serves only when the long one is empty or blank.
    if (SUCCEEDED(hr))
        hr = startsWithText(e.long_dbname) ? putText(o, u"DatabaseName", e.long_dbname, sizeof e.long_dbname, trace)
                                           : putText(o, u"DatabaseName", d.dbname, sizeof d.dbname, trace);
    // The type is a digit character: '1' is 49, less 48 gives 1. The cast keeps a byte above 127
    // from turning negative.
    if (SUCCEEDED(hr)) hr = putInt(o, u"DirectoryEntryType", int32_t(static_cast<unsigned char>(d.type)) - '0', trace);
    if (SUCCEEDED(hr)) hr = putByType(o, e, trace);
    if (SUCCEEDED(hr) && d.authentication != SQLE_AUTHENTICATION_NOT_SET)
        hr = putInt(o, u"Authentication", d.authentication, trace);
    if (SUCCEEDED(hr) && startsWithText(d.dceprincipal))
        hr = putText(o, u"Principal", d.dceprincipal, sizeof d.dceprincipal, trace);
    if (SUCCEEDED(hr) && d.comment[0] != ' ') hr = putText(o, u"Comment", d.comment, sizeof d.comment, trace);
    // -1 marks an entry without a catalog node, so the property is left unset instead of showing
    // -1.
    if (SUCCEEDED(hr) && d.cat_nodenum != -1) hr = putInt(o, u"CatalogNodeNumber", d.cat_nodenum, trace);
    return hr;
}

}  // namespace

HRESULT wmiFindDatabaseEntry(const char* alias, sqledinfo_dx* entry, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceFind);
    uint16_t handle = 0, count = 0;
    sqledosd_dx(nullptr, &handle, 8, &count, &ca);
    // A missing directory simply has no such alias. ca is cleared so that the caller sees
    // WBEM_E_NOT_FOUND and not an engine error.
    if (ca.sqlcode == SQLE_RC_DB_DIR_MISSING) {
        ca = {};
        return trace.result(WBEM_E_NOT_FOUND);
    }
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqledosd_dx", nullptr, ca);
        return trace.result(S_OK);
    }
    HRESULT hr = WBEM_E_NOT_FOUND;
    for (uint16_t i = 0; i < count; ++i) {
        sqledinfo_dx* next = nullptr;
        sqledgne_dx(handle, &next, &ca);
        // Unlike the enumeration, which skips an entry it cannot read, the search stops: the
        // unread entry might be the one looked for, so not found would be a guess.
        if (ca.sqlcode || !next) {
            wmiRecordEngineError(err, u"sqledgne_dx", nullptr, ca);
            hr = S_OK;
            break;
        }
        // An alias of 8 characters fills its field without a terminator; the ninth byte stays 0
        // and ends it.
        char name[kAliasChars + 1] = {};
        std::memcpy(name, next->entry.alias, kAliasChars);
        wmiTrimName(name);
        // Only the directory's side is trimmed here, so the caller's alias has to come without
        // trailing blanks.
        if (strcasecmp(name, alias) == 0) {
            // Copied while the scan is still open, since next points to storage the engine handed
            // out.
            std::memcpy(entry, next, kDatabaseEntryBytes);
            hr = S_OK;
            break;
        }
    }
    // Closed with a separate sqlca so that the close cannot overwrite a get-next failure the
    // caller still has to see in ca.
    struct sqlca closing {};
    sqledcls_dx(handle, &closing);
    return trace.result(hr);
}

HRESULT wmiBuildDatabaseInstance(IWbemServices* ns, const sqledinfo_dx& entry, IWbemClassObject** instance,
                                 const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                 wmiErrorRecord&) {
    wmiTrace trace(kTraceBuild);
    *instance = nullptr;
    ComRef<IWbemClassObject> cls, object;
    BSTR classText = SysAllocString(className);
    HRESULT hr = classText ? ns->GetObject(classText, 0, context, cls.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(classText);
    if (FAILED(hr)) {
        trace.error(10, hr);
        return trace.result(hr);
    }
    if (FAILED(hr = cls->SpawnInstance(0, object.out()))) {
        trace.error(20, hr);
        return trace.result(hr);
    }
    hr = putProperties(object.get(), entry, trace);
    // Nothing here sets ca; the test respects an error the caller already had. If it fails, object
    // releases the instance and the caller's pointer stays null.
    if (SUCCEEDED(hr) && ca.sqlcode == 0) *instance = object.release();
    return trace.result(hr);
}
