// JQZKVT_Column: one column of a table, read from SYSCAT.COLUMNS through
// request 14 with its options in an embedded JQZKVT_ColumnOptions, added
// (ALTER TABLE ... ADD COLUMN with the column clauses) and changed (its
// VARCHAR length, generation expression, scope and comment) by statements
// run as request 1. No delete, enumeration or methods.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "columnclauses.h"
#include "column.h"
#include "columnpath.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "oleauto.h"
#include "properties.h"
#include "sqlidentifier.h"
#include "statementtext.h"
#include "tableddl.h"
#include "tablerequests.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceAdd = 0x1BC00012;
constexpr uint32_t kTraceAlter = 0x1BC00013;
constexpr uint32_t kTraceToInstance = 0x1BC00014;
constexpr uint32_t kTraceLookup = 0x1BC00015;
constexpr uint32_t kTraceGet = 0x1BC00016;
constexpr uint32_t kTracePut = 0x1BC0001A;
constexpr int16_t kNoRow = 100;
constexpr size_t kNameBytes = 128, kExpressionBytes = 65536;
constexpr LONG kGiga = 1073741824, kMega = 1048576, kKilo = 1024;

HRESULT putNumber(IWbemClassObject* o, const char16_t* name, VARTYPE type, LONG number) {
    Variant v;
    V_VT(&v) = type;
    if (type == VT_UI1) V_UI1(&v) = BYTE(number);
    else V_I4(&v) = number;
    return o->Put(name, 0, &v, 0);
}

HRESULT spawn(IWbemServices* ns, const OLECHAR* className, IWbemContext* context, ComRef<IWbemClassObject>& out) {
    ComRef<IWbemClassObject> c;
    BSTR name = SysAllocString(className);
    HRESULT hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (SUCCEEDED(hr)) hr = c->SpawnInstance(0, out.out());
    return hr;
}

// The options instance: one-character codes as strings, the texts, and
// for a DATALINK column the seven letters of DL_FEATURES.
HRESULT putOptions(IWbemClassObject* o, const wmiColumnRow& r) {
    struct Text {
        const char16_t* name;
        const char* text;
        size_t width;
    };
    const Text texts[] = {{u"Nullable", r.nulls, sizeof r.nulls},
                          {u"Logged", r.logged, sizeof r.logged},
                          {u"Compact", r.compact, sizeof r.compact},
                          {u"Identity", r.identity, sizeof r.identity},
                          {u"Generated", r.generated, sizeof r.generated},
                          {u"Expression", r.expression, sizeof r.expression},
                          {u"ScopeName", r.scopeTabname, sizeof r.scopeTabname},
                          {u"ScopeSchema", r.scopeTabschema, sizeof r.scopeTabschema},
                          {u"DefaultValue", r.defaultValue, sizeof r.defaultValue}};
    HRESULT hr = S_OK;
    for (const Text& t : texts)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, t.name, t.text, t.width);
    if (FAILED(hr) || !wmiSameTypeName(r.typename_, "DATALINK") || !r.dlFeatures[0]) return hr;
    const char16_t* const features[] = {u"LinkType",         u"FileLinkControl",         u"FileLinkIntegrity",
                                        u"FileLinkReadPermission", u"FileLinkWritePermission", u"FileLinkRecovery",
                                        u"OnUnlink"};
    for (size_t i = 0; i < std::size(features) && SUCCEEDED(hr); ++i) {
        const char letter[2] = {r.dlFeatures[i], 0};
        hr = wmiPutEngineText(o, features[i], letter, sizeof letter);
        if (!r.dlFeatures[i]) break;
    }
    return hr;
}

HRESULT putColumn(IWbemClassObject* o, const wmiColumnRow& r, IWbemClassObject* options) {
    HRESULT hr = wmiPutEngineText(o, u"Name", r.colname, sizeof r.colname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TableName", r.tabname, sizeof r.tabname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TableSchema", r.tabschema, sizeof r.tabschema);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TypeName", r.typename_, sizeof r.typename_);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"TypeSchema", r.typeschema, sizeof r.typeschema);
    // A LOB's length in the largest unit that divides it exactly.
    LONG length = r.length;
    const char* unit = nullptr;
    if (wmiIsLobType(r.typename_)) {
        for (auto [size, letter] : {std::pair{kGiga, "G"}, {kMega, "M"}, {kKilo, "K"}})
            if (length >= size && length % size == 0) {
                length /= size;
                unit = letter;
                break;
            }
    }
    if (SUCCEEDED(hr)) hr = putNumber(o, u"Length", VT_I4, length);
    if (SUCCEEDED(hr) && unit) hr = wmiPutEngineText(o, u"LOBUnit", unit, 2);
    if (SUCCEEDED(hr)) hr = putNumber(o, u"Scale", VT_I4, r.scale);
    if (SUCCEEDED(hr)) hr = putNumber(o, u"InlineLength", VT_I4, r.inlineLength);
    if (SUCCEEDED(hr) && wmiIsCharacterType(r.typename_)) hr = putNumber(o, u"BitData", VT_UI1, r.codepage == 0);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"SourceName", r.sourceTabname, sizeof r.sourceTabname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"SourceSchema", r.sourceTabschema, sizeof r.sourceTabschema);
    if (SUCCEEDED(hr)) {
        Variant v;
        V_VT(&v) = VT_UNKNOWN;
        V_UNKNOWN(&v) = options;
        options->AddRef();
        hr = o->Put(u"ColumnOptions", 0, &v, 0);
    }
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Comment", r.remarks, sizeof r.remarks);
    return hr;
}

// The name a client wrote, as the catalog holds it (an ordinary one upper-cased).
std::string catalogForm(const std::string& name) { return kvt::values::identifierName(name); }

struct ColumnKeys {
    std::string column, table, schema;  // as the statements write them
    bool hasSchema = false;
};

// Name, TableName and TableSchema of the instance; false with hr set when
// a required one is missing (nothing recorded), or after a recorded refusal.
bool readKeys(IWbemClassObject* instance, ColumnKeys& keys, HRESULT& hr, struct sqlca& ca, wmiErrorRecord& err) {
    const char16_t* const op = u"wmiPutColumn";
    hr = S_OK;
    char name[kNameBytes + 1] = {}, table[kNameBytes + 1] = {}, schema[kNameBytes + 1] = {};
    const wmiStringProperty n = wmiGetStringPropertyEx(instance, u"Name", name, sizeof name);
    const wmiStringProperty t = wmiGetStringPropertyEx(instance, u"TableName", table, sizeof table);
    if (n == wmiStringProperty::Absent || t == wmiStringProperty::Absent) {
        hr = WBEM_E_INVALID_PARAMETER;
        return false;
    }
    const wmiStringProperty s = wmiGetStringPropertyEx(instance, u"TableSchema", schema, sizeof schema);
    keys.hasSchema = s != wmiStringProperty::Absent;
    size_t end = std::strlen(schema);
    while (end > 1 && std::isspace(static_cast<unsigned char>(schema[end - 1]))) schema[--end] = 0;
    struct Key {
        const char16_t* property;
        wmiStringProperty got;
        const char* text;
        std::string* out;
    } all[] = {{u"Name", n, name, &keys.column}, {u"TableName", t, table, &keys.table}, {u"TableSchema", s, schema, &keys.schema}};
    for (const Key& k : all) {
        if (k.got == wmiStringProperty::Absent) continue;
        std::optional<std::string> checked = k.got == wmiStringProperty::Present ? wmiSqlName(k.text) : std::nullopt;
        if (!checked) {
            wmiRecordParameterError(err, ca, op, k.property);
            return false;
        }
        *k.out = *checked;
    }
    return true;
}

HRESULT addColumn(const ColumnKeys& keys, IWbemClassObject* instance, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceAdd);
    const std::string table = keys.hasSchema ? keys.schema + "." + keys.table : keys.table;
    std::string statement = "ALTER TABLE " + table + " ADD COLUMN " + keys.column;
    HRESULT hr = S_OK;
    if (wmiColumnDefinitionText(instance, statement, hr, ca, err))
        wmiRunTableStatement(statement, u"wmiAddColumn", u"Name", ca, err);
    return trace.result(hr);
}

bool run(const std::string& statement, const char16_t* property, struct sqlca& ca, wmiErrorRecord& err) {
    wmiRunTableStatement(statement, u"wmiAlterColumn", property, ca, err);
    return !wmiHoldsError(err);
}

bool sameWithoutCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// What changed, one statement each in order; the first failure ends it.
HRESULT alterColumn(IWbemClassObject* instance, const wmiColumnRow& row, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceAlter);
    const char16_t* const op = u"wmiAlterColumn";
    const std::string table = wmiSqlCatalogName(row.tabschema) + "." + wmiSqlCatalogName(row.tabname);
    const std::string head = "ALTER TABLE " + table + " ALTER COLUMN " + wmiSqlCatalogName(row.colname);
    LONG length = 0;
    if (wmiIsVaryingCharacterType(row.typename_) && wmiGetIntProperty(instance, u"Length", &length) &&
        length != row.length && !run(head + " SET DATA TYPE VARCHAR (" + std::to_string(length) + ")", u"Length", ca, err))
        return trace.result(S_OK);
    ComRef<IWbemClassObject> options;
    const bool hasOptions = wmiGetObjectProperty(instance, u"ColumnOptions", options.out()) != 0;
    const bool generated = row.generated[0] == 'A' || row.generated[0] == 'D';
    if (generated && hasOptions) {
        std::vector<char> expression(kExpressionBytes + 1, '\0');
        const wmiStringProperty got =
            wmiGetStringPropertyEx(options.get(), u"Expression", expression.data(), expression.size());
        if (got == wmiStringProperty::TooLong) {
            wmiRecordParameterError(err, ca, op, u"Expression");
            return trace.result(S_OK);
        }
        if (got == wmiStringProperty::Present &&
            !run(head + " SET EXPRESSION AS (" + expression.data() + ")", u"Expression", ca, err))
            return trace.result(S_OK);
    }
    if (row.scopeTabname[0] && hasOptions) {
        std::string scope, scopeSchema;
        bool present = false, schemaPresent = false;
        if (!wmiNameProperty(options.get(), u"ScopeName", op, false, false, scope, present, ca, err) ||
            !wmiNameProperty(options.get(), u"ScopeSchema", op, false, false, scopeSchema, schemaPresent, ca, err))
            return trace.result(S_OK);
        if (present && !run(head + " ADD SCOPE " + (schemaPresent ? scopeSchema + "." : "") + scope, u"ScopeName", ca, err))
            return trace.result(S_OK);
    }
    char comment[kNameBytes + 1] = {};
    const wmiStringProperty got = wmiGetStringPropertyEx(instance, u"Comment", comment, sizeof comment);
    if (got == wmiStringProperty::TooLong) {
        wmiRecordParameterError(err, ca, op, u"Comment");
        return trace.result(S_OK);
    }
    if (got == wmiStringProperty::Present && !sameWithoutCase(comment, row.remarks))
        (void)run("COMMENT ON COLUMN " + table + "." + wmiSqlCatalogName(row.colname) + " IS " + wmiSqlLiteral(comment),
                  u"Comment", ca, err);
    return trace.result(S_OK);
}

HRESULT columnGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                        wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kColumnPathUnits + 1] = {};
    char column[kColumnKeyBytes] = {}, table[kColumnKeyBytes] = {};
    wmiScanColumnPath(path, className, column, table);
    HRESULT hr = S_OK;
    {
        wmiImpersonation impersonation;
        auto row = std::make_unique<wmiColumnRow>();
        if (wmiLookupColumn(column, table, nullptr, *row, ca, *err) == 0) {
            IWbemClassObject* instance = nullptr;
            hr = wmiColumnToInstance(ns, *row, &instance, className, context, *err);
            if (hr == S_OK && !wmiHoldsError(*err)) hr = sink->Indicate(1, &instance);
            if (instance) instance->Release();
        }
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT columnPutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    ColumnKeys keys;
    HRESULT hr = S_OK;
    if (!readKeys(instance, keys, hr, ca, *err)) {
        if (hr != S_OK) return trace.result(hr);  // no status: the call did not begin
        wmiReturnStatus(ns, context, sink, err);
        return trace.result(S_OK);
    }
    {
        wmiImpersonation impersonation;
        if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_UPDATE_ONLY) {
            // The lookup matches the catalog's forms of the names, the
            // schema apart from the table when one is given.
            const std::string column = catalogForm(keys.column), table = catalogForm(keys.table),
                              schema = catalogForm(keys.schema);
            auto row = std::make_unique<wmiColumnRow>();
            const int16_t rc =
                wmiLookupColumn(column.c_str(), table.c_str(), keys.hasSchema ? schema.c_str() : nullptr, *row, ca, *err);
            if (rc == 0) hr = alterColumn(instance, *row, ca, *err);
            else if (rc == kNoRow && flags == WBEM_FLAG_UPDATE_ONLY) hr = WBEM_E_NOT_FOUND;
            else if (rc == kNoRow) hr = addColumn(keys, instance, ca, *err);
        } else if (flags == WBEM_FLAG_CREATE_ONLY) {
            hr = addColumn(keys, instance, ca, *err);
        } else {
            hr = WBEM_E_UNSUPPORTED_PARAMETER;
        }
    }
    if (wmiHoldsError(*err)) wmiReturnStatus(ns, context, sink, err);
    else sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(hr);
}

const wmiClassRegistration registration(u"JQZKVT_Column", wmiClassHandlers{.getObject = columnGetObject,
                                                                           .putInstance = columnPutInstance});

}  // namespace

int16_t wmiLookupColumn(const char* column, const char* table, const char* schema, wmiColumnRow& row,
                        struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceLookup);
    auto request = std::make_unique<wmiColumnRequest>();
    request->column = column;
    request->table = table;
    request->schema = schema;
    const int16_t rc = DB_SendRequest(kColumnRequest, request.get(), &ca, &err);
    if (rc >= 0) row = request->row;
    // A row read with a value cut is still the row.
    return trace.result(rc == 1 ? int16_t(0) : rc);
}

HRESULT wmiColumnToInstance(IWbemServices* ns, const wmiColumnRow& row, IWbemClassObject** out,
                            const OLECHAR* className, IWbemContext* context, wmiErrorRecord&) {
    wmiTrace trace(kTraceToInstance);
    *out = nullptr;
    ComRef<IWbemClassObject> instance, options;
    HRESULT hr = spawn(ns, className, context, instance);
    if (SUCCEEDED(hr)) hr = spawn(ns, u"JQZKVT_ColumnOptions", context, options);
    if (SUCCEEDED(hr)) hr = putOptions(options.get(), row);
    if (SUCCEEDED(hr)) hr = putColumn(instance.get(), row, options.get());
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.release();
    return trace.result(S_OK);
}
