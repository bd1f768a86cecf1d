#include "columnclauses.h"

#include <cctype>
#include <cstring>

#include "comref.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceColumnOptions = 0x1BC00017;
constexpr uint32_t kTraceDataLink = 0x1BC00018;
constexpr uint32_t kTraceDataType = 0x1BC00019;

// "%s=%c": the property and its character.
std::u16string badValue(const char16_t* property, BYTE c) { return std::u16string(property) + u"=" + char16_t(c); }

bool oneOf(const std::string& type, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (wmiSameTypeName(type, n)) return true;
    return false;
}

// Type names are written as given: a name, schema.name, or one of the
// types of several words; anything else could change the statement.
bool writableTypeName(const std::string& type) {
    return wmiSqlQualifiedName(type) ||
           oneOf(type, {"CHARACTER VARYING", "CHAR VARYING", "LONG VARCHAR", "LONG VARGRAPHIC", "DOUBLE PRECISION"});
}

// A text of at most kClauseTextBytes: Present or Absent; one that does not
// fit is refused by name (it would otherwise read as empty).
wmiStringProperty clauseText(IWbemClassObject* o, const char16_t* property, char* buffer, const char16_t* op,
                             struct sqlca& ca, wmiErrorRecord& err) {
    const wmiStringProperty got = wmiGetStringPropertyEx(o, property, buffer, kClauseTextBytes + 1);
    if (got == wmiStringProperty::TooLong) wmiRecordParameterError(err, ca, op, property);
    return got;
}

// BitData as a boolean whatever its integer type: the column class
// declares it as an 8-bit number, a client may hand a boolean.
bool bitData(IWbemClassObject* o) {
    kvt::wbem::Variant v;
    if (FAILED(o->Get(u"BitData", 0, &v, nullptr, nullptr))) return false;
    switch (V_VT(&v)) {
        case VT_BOOL: return V_BOOL(&v) != 0;
        case VT_UI1: return V_UI1(&v) != 0;
        case VT_I2: return V_I2(&v) != 0;
        case VT_I4: return V_I4(&v) != 0;
        default: return false;
    }
}

bool letter(BYTE c, char upper) { return c == BYTE(upper) || c == BYTE(std::tolower(upper)); }

void identityAttributes(IWbemClassObject* o, std::string& clause) {
    LONG seed = 0, increment = 0, cache = 0;
    bool opened = false;
    auto attribute = [&](const std::string& text) {
        clause += (opened ? ", " : " ( ") + text;
        opened = true;
    };
    if (wmiGetIntProperty(o, u"IdentitySeed", &seed)) attribute("START WITH " + std::to_string(seed));
    if (wmiGetIntProperty(o, u"IdentityIncrement", &increment)) attribute("INCREMENT BY " + std::to_string(increment));
    if (wmiGetIntProperty(o, u"CacheValue", &cache)) attribute("CACHE " + std::to_string(cache));
    else attribute("NO CACHE");
    clause += " )";
}

// One DATALINK option: its text by letter, or a refusal ("%s=%c"), or
// "%s=(null)" when it is required and absent.
struct LinkWord {
    char letter;
    const char* text;
};
bool linkOption(IWbemClassObject* o, const char16_t* property, std::initializer_list<LinkWord> words,
                std::string& clause, struct sqlca& ca, wmiErrorRecord& err) {
    BYTE c = 0;
    if (!wmiGetByteProperty(o, property, &c)) {
        wmiRecordMissingProperty(err, ca, u"ProcessDataLinkOptions", property);
        return false;
    }
    for (const LinkWord& w : words)
        if (letter(c, w.letter)) {
            clause += w.text;
            return true;
        }
    wmiRecordParameterError(err, ca, u"ProcessDataLinkOptions", badValue(property, c));
    return false;
}

}  // namespace

bool wmiSameTypeName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    return true;
}

bool wmiIsLobType(const std::string& type) { return oneOf(type, {"BLOB", "CLOB", "DBCLOB"}); }

bool wmiIsVaryingCharacterType(const std::string& type) {
    return oneOf(type, {"VARCHAR", "CHARACTER VARYING", "CHAR VARYING"});
}

bool wmiIsCharacterType(const std::string& type) {
    return oneOf(type, {"CHARACTER", "CHAR", "VARCHAR", "CHARACTER VARYING", "CHAR VARYING", "LONG VARCHAR"});
}

HRESULT ProcessDataType(IWbemClassObject* column, std::string& typeName, std::string& clause, struct sqlca& ca,
                        wmiErrorRecord& err) {
    wmiTrace trace(kTraceDataType);
    const char16_t* const op = u"ProcessDataType";
    clause.clear();
    typeName.clear();
    char type[kClauseTextBytes + 1] = {};
    const wmiStringProperty got = clauseText(column, u"TypeName", type, op, ca, err);
    if (got == wmiStringProperty::TooLong) return trace.result(S_OK);
    if (got == wmiStringProperty::Absent) {
        wmiRecordMissingProperty(err, ca, op, u"TypeName");
        return trace.result(S_OK);
    }
    typeName = type;
    if (!writableTypeName(typeName)) {
        wmiRecordParameterError(err, ca, op, u"TypeName");
        return trace.result(S_OK);
    }
    clause = " " + typeName;
    LONG length = 0, scale = 0;
    const bool hasLength = wmiGetIntProperty(column, u"Length", &length);
    if (oneOf(typeName, {"CHARACTER", "CHAR", "DATALINK"})) {
        if (hasLength) clause += "(" + std::to_string(length) + ")";
    } else if (wmiIsVaryingCharacterType(typeName)) {
        if (!hasLength) {
            wmiRecordParameterError(err, ca, op, u"TypeName=VARCHAR, Length=0");
            return trace.result(S_OK);
        }
        clause += "(" + std::to_string(length) + ")";
    } else if (wmiIsLobType(typeName)) {
        if (!hasLength) {
            wmiRecordParameterError(err, ca, op, u"TypeName=LOB, Length=0");
            return trace.result(S_OK);
        }
        BYTE unit = 0;
        // A unit is written as it comes; a NUL one would end the statement's text.
        const bool hasUnit = wmiGetByteProperty(column, u"LOBUnit", &unit) && unit != 0;
        clause += "(" + std::to_string(length) + (hasUnit ? std::string(1, char(unit)) : "") + ")";
    } else if (oneOf(typeName, {"DECIMAL", "DEC", "NUMERIC", "NUM"})) {
        const bool hasScale = wmiGetIntProperty(column, u"Scale", &scale);
        if (!hasLength || !hasScale) {
            wmiRecordParameterError(err, ca, op,
                                    !hasLength ? u"TypeName=DECIMAL, Length=(null)" : u"TypeName=DECIMAL, Scale=(null)");
            return trace.result(S_OK);
        }
        clause += "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
    }
    if (bitData(column) && wmiIsCharacterType(typeName))
        clause += " FOR BIT DATA";
    return trace.result(S_OK);
}

HRESULT ProcessColumnOptions(IWbemClassObject* options, const std::string& typeName, std::string& clause,
                             struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceColumnOptions);
    const char16_t* const op = u"ProcessColumnOptions";
    clause.clear();
    BYTE generated = 0;
    const bool isGenerated = wmiGetByteProperty(options, u"Generated", &generated) && generated != ' ';
    if (isGenerated) {
        if (letter(generated, 'A')) clause += " GENERATED ALWAYS AS";
        else if (letter(generated, 'D')) clause += " GENERATED BY DEFAULT AS";
        else {
            wmiRecordParameterError(err, ca, op, badValue(u"Generated", generated));
            return trace.result(S_OK);
        }
        BYTE identity = 0;
        if (wmiGetByteProperty(options, u"Identity", &identity) && letter(identity, 'Y')) {
            clause += " IDENTITY";
            identityAttributes(options, clause);
        } else {
            char expression[kClauseTextBytes + 1] = {};
            const wmiStringProperty got = clauseText(options, u"Expression", expression, op, ca, err);
            if (got == wmiStringProperty::TooLong) return trace.result(S_OK);
            if (got == wmiStringProperty::Absent) {
                wmiRecordParameterError(err, ca, op, u"Identity=N, Expression=(null)");
                return trace.result(S_OK);
            }
            clause += std::string(" (") + expression + ")";
        }
    } else {
        BYTE nullable = 0;
        if (wmiGetByteProperty(options, u"Nullable", &nullable) && letter(nullable, 'N')) clause += " NOT NULL";
        char value[kClauseTextBytes + 1] = {};
        const wmiStringProperty got = clauseText(options, u"DefaultValue", value, op, ca, err);
        if (got == wmiStringProperty::TooLong) return trace.result(S_OK);
        if (got == wmiStringProperty::Present) clause += std::string(" WITH DEFAULT ") + value;
    }
    if (wmiIsLobType(typeName)) {
        BYTE logged = 0, compact = 0;
        if (wmiGetByteProperty(options, u"Logged", &logged)) clause += letter(logged, 'Y') ? " LOGGED" : " NOT LOGGED";
        if (wmiGetByteProperty(options, u"Compact", &compact))
            clause += letter(compact, 'Y') ? " COMPACT" : " NOT COMPACT";
    }
    if (wmiSameTypeName(typeName, "DATALINK")) {
        std::string link;
        (void)ProcessDataLinkOptions(options, link, ca, err);
        if (wmiHoldsError(err)) return trace.result(S_OK);
        clause += link;
    }
    trace.data(40, clause.size(), clause.data());
    return trace.result(S_OK);
}

HRESULT ProcessDataLinkOptions(IWbemClassObject* options, std::string& clause, struct sqlca& ca,
                               wmiErrorRecord& err) {
    wmiTrace trace(kTraceDataLink);
    const char16_t* const op = u"ProcessDataLinkOptions";
    BYTE c = 0;
    if (wmiGetByteProperty(options, u"LinkType", &c) && !letter(c, 'U')) {
        wmiRecordParameterError(err, ca, op, badValue(u"LinkType", c));
        return trace.result(S_OK);
    }
    clause += " LINKTYPE URL";
    if (!wmiGetByteProperty(options, u"FileLinkControl", &c)) return trace.result(S_OK);
    if (letter(c, 'N')) {
        clause += " NO LINK CONTROL";
        return trace.result(S_OK);
    }
    if (!letter(c, 'F')) {
        wmiRecordParameterError(err, ca, op, badValue(u"FileLinkControl", c));
        return trace.result(S_OK);
    }
    clause += " FILE LINK CONTROL";
    BYTE integrity = 0;
    if (!wmiGetByteProperty(options, u"FileLinkIntegrity", &integrity) || !letter(integrity, 'A')) {
        clause += " MODE KVTOPTIONS";
        return trace.result(S_OK);
    }
    clause += " INTEGRITY ALL";
    (void)(linkOption(options, u"FileLinkReadPermission", {{'D', " READ PERMISSION DB"}, {'F', " READ PERMISSION FS"}},
                      clause, ca, err) &&
           linkOption(options, u"FileLinkWritePermission",
                      {{'B', " WRITE PERMISSION BLOCKED"}, {'F', " WRITE PERMISSION FS"}}, clause, ca, err) &&
           linkOption(options, u"FileLinkRecovery", {{'N', " RECOVERY NO"}, {'Y', " RECOVERY YES"}}, clause, ca, err) &&
           linkOption(options, u"OnUnlink", {{'D', " ON UNLINK DELETE"}, {'R', " ON UNLINK RESTORE"}}, clause, ca,
                      err));
    return trace.result(S_OK);
}

bool wmiColumnDefinitionText(IWbemClassObject* column, std::string& out, HRESULT& hr, struct sqlca& ca,
                             wmiErrorRecord& err) {
    std::string typeName, clause;
    hr = ProcessDataType(column, typeName, clause, ca, err);
    if (hr != S_OK || wmiHoldsError(err)) return false;
    out += clause;
    ComRef<IWbemClassObject> options;
    if (!wmiGetObjectProperty(column, u"ColumnOptions", options.out())) return true;
    hr = ProcessColumnOptions(options.get(), typeName, clause, ca, err);
    if (hr != S_OK || wmiHoldsError(err)) return false;
    out += clause;
    return true;
}
