// Database creation: the Create method of the database class reads its
// in-parameters (the name, alias and path, a territory and a database
// descriptor with up to three table-space descriptors) into the engine's
// records and makes one sqlecrea_api. A text that does not fit its field
// is refused by the property's name before the engine is called: an empty
// field would create under no name, or in another folder than the one
// asked for.
#include <cstring>

#include "databaseclass.h"
#include "descriptors.h"
#include "namedvalues.h"
#include "oleauto.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceCreate = 0x1BC00048;
constexpr uint32_t kTraceCountry = 0x1BC00050;
constexpr uint32_t kTraceDescriptor = 0x1BC00051;
// The engine's database path (dftdbpath) is at most 215 bytes.
constexpr size_t kPathBytes = 216;
constexpr size_t kNameBytes = kAliasChars + 1;
const char16_t* const kOperation = u"wmiCreateDatabase";

// A text value into its field, or the property refused (S_FALSE).
HRESULT fill(std::u16string_view property, const VARIANT& value, char* field, size_t size, struct sqlca& ca,
             wmiErrorRecord& err) {
    if (wmiValueText(value, field, size) == wmiStringProperty::TooLong) {
        const std::u16string name(property);
        wmiRecordSystemError(err, ca, kOperation, name.c_str(), kInvalidParameterCode);
        return S_FALSE;
    }
    return S_OK;
}

// The three table-space records of a descriptor, freed on every path.
void freeTableSpaces(sqledbdesc& d) {
    for (void** record : {&d.sqlcatts, &d.sqlusrts, &d.sqltmpts}) {
        CoTaskMemFree(*record);
        *record = nullptr;
    }
}

// What Create collected.
struct Creation {
    char name[kNameBytes] = {};
    char alias[kNameBytes] = {};
    char path[kPathBytes] = {};
    sqledbterritoryinfo territory{};
    sqledbdesc descriptor{};
    const char* nameOrNull = nullptr;
    const char* aliasOrName = name;  // without Alias, the name's field
    const char* pathOrNull = nullptr;
    sqledbterritoryinfo* territoryOrNull = nullptr;
    sqledbdesc* descriptorOrNull = nullptr;
    ~Creation() { freeTableSpaces(descriptor); }
};

}  // namespace

HRESULT wmiReadCountryInfo(IWbemClassObject* object, sqledbterritoryinfo* territory, struct sqlca& ca,
                           wmiErrorRecord& err) {
    wmiTrace trace(kTraceCountry);
    std::memset(territory, 0, sizeof *territory);
    const HRESULT hr = wmiWalkProperties(object, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
        if (wmiSameName(name, u"Codeset"))
            return fill(u"Codeset", v, territory->sqldbcodeset, sizeof territory->sqldbcodeset, ca, err);
        if (wmiSameName(name, u"Locale"))
            return fill(u"Locale", v, territory->sqldblocale, sizeof territory->sqldblocale, ca, err);
        return S_OK;
    });
    return trace.result(hr);
}

HRESULT wmiReadDatabaseDescriptor(IWbemClassObject* object, sqledbdesc* d, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDescriptor);
    freeTableSpaces(*d);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->sqldbdid, SQLE_DBDESC_EYECATCHER, sizeof d->sqldbdid);
    d->sqldbnsg = -1;
    d->sqltsext = -1;
    const struct {
        const char16_t* property;
        void** record;
    } tableSpaces[] = {{u"CatalogTableSpace", &d->sqlcatts}, {u"UserTableSpace", &d->sqlusrts},
                       {u"TempTableSpace", &d->sqltmpts}};
    const HRESULT hr = wmiWalkProperties(object, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
        LONG n = 0;
        if (wmiSameName(name, u"Comment")) return fill(u"Comment", v, d->sqldbcmt, sizeof d->sqldbcmt, ca, err);
        if (wmiSameName(name, u"UserDefinedCollatingSequence")) {
            d->sqldbcss = -1;
            return fill(u"UserDefinedCollatingSequence", v, reinterpret_cast<char*>(d->sqldbudc),
                        sizeof d->sqldbudc, ca, err);
        }
        if (wmiSameName(name, u"NumSegments") && wmiValueInt(v, &n)) d->sqldbnsg = int16_t(n);
        if (wmiSameName(name, u"DefaultExtentSize") && wmiValueInt(v, &n)) d->sqltsext = int32_t(n);
        for (const auto& t : tableSpaces) {
            if (!wmiSameName(name, t.property)) continue;
            kvt::wbem::ComRef<IWbemClassObject> o = wmiValueObject(v);
            if (!o) return WBEM_E_TYPE_MISMATCH;
            CoTaskMemFree(*t.record);
            *t.record = nullptr;
            return wmiProcessTableSpaceDescriptor(o.get(), reinterpret_cast<sqletsdesc**>(t.record), ca, err);
        }
        return S_OK;
    });
    return trace.result(hr);
}

HRESULT wmiCreateDatabase(IWbemClassObject* in, IWbemClassObject*, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    Creation c;
    HRESULT hr = S_OK;
    if (in) {
        hr = wmiWalkProperties(in, WBEM_FLAG_LOCAL_ONLY, [&](std::u16string_view name, const VARIANT& v) {
            if (wmiSameName(name, u"Path")) {
                c.pathOrNull = c.path;
                return fill(u"Path", v, c.path, sizeof c.path, ca, err);
            }
            if (wmiSameName(name, u"Name")) {
                c.nameOrNull = c.name;
                return fill(u"Name", v, c.name, sizeof c.name, ca, err);
            }
            if (wmiSameName(name, u"Alias")) {
                c.aliasOrName = c.alias;
                return fill(u"Alias", v, c.alias, sizeof c.alias, ca, err);
            }
            const bool country = wmiSameName(name, u"CountryInfo"), descriptor = wmiSameName(name, u"DatabaseDescriptor");
            if (!country && !descriptor) return S_OK;
            kvt::wbem::ComRef<IWbemClassObject> o = wmiValueObject(v);
            if (!o) return WBEM_E_TYPE_MISMATCH;
            if (country) {
                c.territoryOrNull = &c.territory;
                return wmiReadCountryInfo(o.get(), &c.territory, ca, err);
            }
            c.descriptorOrNull = &c.descriptor;
            return wmiReadDatabaseDescriptor(o.get(), &c.descriptor, ca, err);
        });
    }
    // A refused text (S_FALSE) is the method's outcome, in ReturnValue.
    if (hr == S_FALSE) return trace.result(S_OK);
    if (FAILED(hr)) return trace.result(hr);
    trace.data(1, std::strlen(c.aliasOrName), c.aliasOrName);
    sqlecrea_api(c.nameOrNull, c.aliasOrName, c.pathOrNull, c.descriptorOrNull, c.territoryOrNull, 0, nullptr, &ca);
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqlecrea", nullptr, ca);
    return trace.result(S_OK);
}
