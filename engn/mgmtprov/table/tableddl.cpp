/*
 * Turns the properties of WMI objects into SQL statements on tables and runs them. The method
 * routines at the end let a builder make the whole text and pass it to wmiRunTableStatement only
 * when that builder answers true. Builders join clauses from the Process* routines and small
 * helpers, in the order the code reads the properties. Trouble travels two ways: a failed array or
 * context access comes back as an HRESULT, a refused value stands in err. A clause routine may
 * return S_OK after a refusal, so its text may be used only once err has been checked too, as
 * goesOn does.
 */
#include "tableddl.h"

#include <vector>

#include "columnclauses.h"
#include "comref.h"
#include "connection.h"
#include "namedvalues.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

// One trace id for each routine that opens a wmiTrace. ProccessColumnWithOptions and
// wmiBuildCopyOptions have none, so their work falls under the trace of the routine that called
// them.
constexpr uint32_t kTraceCreate = 0x1BC000C0;
constexpr uint32_t kTraceAlter = 0x1BC000C1;
constexpr uint32_t kTraceRename = 0x1BC000C2;
constexpr uint32_t kTraceComment = 0x1BC000C3;
constexpr uint32_t kTraceNotLogged = 0x1BC000C4;
constexpr uint32_t kTraceSummaryDefinition = 0x1BC000C5;
constexpr uint32_t kTraceTableOptions = 0x1BC000C6;
constexpr uint32_t kTraceColumnDefinition = 0x1BC000C7;
constexpr uint32_t kTraceTypedSetting = 0x1BC000C8;
constexpr uint32_t kTraceSummarySetting = 0x1BC000C9;
constexpr uint32_t kTraceDatalink = 0x1BC000CA;
// These three are whole buffer sizes, terminator included: 256 leaves 255 bytes of text.
// kCommentBytes also bounds the DATALINK prefixes and suffix, and kFullSelectBytes the column list
// of a summary table.
constexpr size_t kFullSelectBytes = 65536, kCommentBytes = 256, kInstanceNameBytes = 512;
// Unlike the sizes above, this counts text bytes alone; arrayText adds its own room for the
// terminator.
constexpr size_t kElementNameBytes = 128;

// The property with the refused character as the error shows it: DataCapture and 'q' give
// "DataCapture=q".
std::u16string badValue(const char16_t* property, BYTE c) { return std::u16string(property) + u"=" + char16_t(c); }

// Compares without regard to case. `upper` must be a capital from A to Z, since the small letter
// is reached by the fixed distance: 'D' is 68, and 68 - 65 + 97 = 100 is 'd'.
bool letter(BYTE c, char upper) { return c == BYTE(upper) || c == BYTE(upper - 'A' + 'a'); }

// A string element of an array, converted in full (at most 128 bytes):
// S_OK; S_FALSE for one that is longer or no string array.
HRESULT arrayText(SAFEARRAY* array, LONG index, std::string& out) {
    VARTYPE type = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    // The type has to be settled before the element is fetched: SafeArrayGetElement writes
    // whatever the array holds, and only a VT_BSTR array fits the BSTR variable below.
    if (type != VT_BSTR) return S_FALSE;
    BSTR element = nullptr;
    if (FAILED(hr = SafeArrayGetElement(array, &index, &element))) return hr;
    char text[kElementNameBytes + 2] = {};
    // Asks for one byte more than the limit, so that a longer string shows itself as n = 129 and
    // is refused instead of being cut to 128. The buffer has 130 bytes, which leaves a zero behind
    // even then. A null element counts as empty text.
    const size_t n = element ? wcstombs16(text, element, kElementNameBytes + 1) : 0;
    // SafeArrayGetElement hands out a copy of the string that belongs to the caller, so it is
    // freed here, before either return below.
    SysFreeString(element);
    if (n > kElementNameBytes) return S_FALSE;
    out.assign(text, n);
    return S_OK;
}

// Every element of a string array as a name: S_OK with the names, S_FALSE
// after a refusal recorded under `property`, or the failing call's HRESULT.
HRESULT arrayNames(SAFEARRAY* array, const char16_t* op, const char16_t* property, std::vector<std::string>& names,
                   struct sqlca& ca, wmiErrorRecord& err) {
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(array, lower, count);
    // Indexes start at the array's own lower bound, which need not be 0. A failed access ends the
    // loop through the SUCCEEDED test and reaches the caller as it is, with nothing recorded here.
    for (uint16_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
        std::string text;
        hr = arrayText(array, lower + i, text);
        std::optional<std::string> name = hr == S_OK ? wmiSqlName(text) : std::nullopt;
        // Two refusals meet here: arrayText's S_FALSE (too long, or no string array) and a text
        // that wmiSqlName does not accept. One bad element refuses the whole array, though names
        // may already hold the elements before it.
        if (hr == S_FALSE || (hr == S_OK && !name)) {
            wmiRecordParameterError(err, ca, op, property);
            return S_FALSE;
        }
        if (hr == S_OK) names.push_back(*name);
    }
    return hr;
}

// A clause builder's outcome: go on only after S_OK with nothing recorded.
bool goesOn(HRESULT hr, const wmiErrorRecord& err) { return hr == S_OK && !wmiHoldsError(err); }

// A character property: false after recording the bad-value text.
bool characterOf(IWbemClassObject* o, const char16_t* property, BYTE& c, bool& present) {
    // Nothing is recorded here: false means just that the property could not be read as a byte.
    // Judging the character is left to the caller, which knows the letters it accepts.
    present = wmiGetByteProperty(o, property, &c) != 0;
    return present;
}

void refreshClause(BYTE mode, bool present, std::string& text, const char* deferred, const char* immediate) {
    if (!present || letter(mode, 'D')) text += deferred;
    else text += immediate;
}

// Three outcomes: true writes DISABLE, false writes ENABLE, and an absent property writes no
// clause, leaving the choice to the engine.
void queryOptimization(IWbemClassObject* o, std::string& text) {
    LONG disable = 0;
    if (wmiGetBoolProperty(o, u"DisableQueryOptimization", &disable))
        text += disable ? " DISABLE QUERY OPTIMIZATION" : " ENABLE QUERY OPTIMIZATION";
}

// The key of a method as the statement writes it.
bool keyName(const char* key, const char16_t* op, std::string& out, struct sqlca& ca, wmiErrorRecord& err) {
    // The key may carry a schema. A null key is judged like an empty name instead of being
    // dereferenced.
    std::optional<std::string> name = wmiSqlQualifiedName(key ? key : "");
    if (!name) {
        wmiRecordParameterError(err, ca, op, u"Name");
        return false;
    }
    out = *name;
    return true;
}

// The table name of Create: Name, or Schema.Name.
bool createName(IWbemClassObject* in, std::string& table, struct sqlca& ca, wmiErrorRecord& err) {
    std::string name, schema;
    bool present = false;
    if (!wmiNameProperty(in, u"Name", u"CreateTable", true, false, name, present, ca, err)) return false;
    // This second call overwrites `present`, so from here on it tells whether Schema was given; a
    // missing Name has already ended the routine.
    if (!wmiNameProperty(in, u"Schema", u"CreateTable", false, false, schema, present, ca, err)) return false;
    // Both parts were checked as single names, so the dot between them is added here: Schema APP
    // and Name T1 give APP.T1, Name alone gives T1.
    table = present ? schema + "." + name : name;
    return true;
}

// Appends the table options when an options object was given.
bool appendOptions(IWbemClassObject* options, std::string& statement, HRESULT& hr, struct sqlca& ca,
                   wmiErrorRecord& err) {
    if (!options) return true;
    std::string text;
    hr = ProcessTableOptions(options, text, ca, err);
    // On a refusal hr stays S_OK and err holds the reason; false alone tells the builder to stop.
    // The statement is extended only after this test, so it never receives a half-built option
    // text.
    if (!goesOn(hr, err)) return false;
    statement += text;
    return true;
}

// Translates one named value of the call's context into one ALTER TABLE clause. Clauses are
// appended in the order the values arrive. A name other than the five handled here is refused, not
// skipped, so a misspelled setting cannot pass unnoticed.
bool alterClause(std::u16string_view name, const VARIANT& v, std::string& statement, struct sqlca& ca,
                 wmiErrorRecord& err) {
    const char16_t* const op = u"AlterTable";
    const BYTE c = wmiValueByte(v);
    // Records the property with its character and answers false, which lets each branch refuse in
    // a single return.
    auto bad = [&](const char16_t* property) {
        wmiRecordParameterError(err, ca, op, badValue(property, c));
        return false;
    };
    if (wmiSameName(name, u"DataCapture")) {
        // L asks for more than Y here, as it adds the long columns. ProcessTableOptions, which
        // serves CREATE TABLE, writes the same clause for both letters.
        if (letter(c, 'L')) statement += " DATA CAPTURE CHANGES INCLUDE LONGVAR COLUMNS";
        else if (letter(c, 'Y')) statement += " DATA CAPTURE CHANGES";
        else if (letter(c, 'N')) statement += " DATA CAPTURE NONE";
        else return bad(u"DataCapture");
    } else if (wmiSameName(name, u"LogAttribute")) {
        // '0' is a valid value that adds no clause; any other character except '1' is refused.
        if (c == '1') statement += " ACTIVATE NOT LOGGED INITIALLY";
        else if (c != '0') return bad(u"LogAttribute");
    } else if (wmiSameName(name, u"PercentFree")) {
        LONG n = 0;
        if (!wmiValueInt(v, &n)) {
            wmiRecordParameterError(err, ca, op, u"PercentFree");
            return false;
        }
        // The low 16 bits are written as a signed number: 20 gives PCTFREE 20, 65535 gives PCTFREE
        // -1. No range is checked at this point.
        statement += " PCTFREE " + std::to_string(int16_t(uint16_t(n & 0xFFFF)));
    } else if (wmiSameName(name, u"AppendMode")) {
        if (letter(c, 'Y')) statement += " APPEND ON";
        else if (letter(c, 'N')) statement += " APPEND OFF";
        else return bad(u"AppendMode");
    } else if (wmiSameName(name, u"Volatile")) {
        if (letter(c, 'C')) statement += " VOLATILE CARDINALITY";
        else return bad(u"Volatile");
    } else {
        wmiRecordParameterError(err, ca, op, std::u16string(name));
        return false;
    }
    return true;
}

// One DATALINK prefix or suffix between double quotes; false after a
// refusal (a double quote would end the value early).
bool quotedValue(IWbemClassObject* o, const char16_t* property, const char* word, std::string& text, bool& present,
                 const char16_t* op, struct sqlca& ca, wmiErrorRecord& err) {
    char value[kCommentBytes] = {};
    const wmiStringProperty got = wmiGetStringPropertyEx(o, property, value, sizeof value);
    // Absence is no refusal: the routine then answers true with the text unchanged, and `present`
    // lets the caller try another property instead.
    present = got != wmiStringProperty::Absent;
    if (!present) return true;
    if (got == wmiStringProperty::TooLong || std::string_view(value).find('"') != std::string_view::npos) {
        wmiRecordParameterError(err, ca, op, property);
        return false;
    }
    text += std::string(word) + "\"" + value + "\"";
    return true;
}

}  // namespace

// True does not mean that a name was found: an optional property that is absent also answers true,
// with `present` false. `out` is written only on success and otherwise keeps its old value, so a
// caller that reuses one string for several properties must test `present` before it reads it.
bool wmiNameProperty(IWbemClassObject* o, const char16_t* property, const char16_t* operation, bool required,
                     bool qualified, std::string& out, bool& present, struct sqlca& ca, wmiErrorRecord& err,
                     size_t bytes) {
    // One byte beyond the limit for the terminator, so a name of exactly `bytes` bytes still fits.
    // AlterTable passes 511 for that reason and gets a buffer of 512.
    std::vector<char> buffer(bytes + 1, '\0');
    const wmiStringProperty got = wmiGetStringPropertyEx(o, property, buffer.data(), buffer.size());
    present = got != wmiStringProperty::Absent;
    if (got == wmiStringProperty::Absent) {
        if (required) wmiRecordMissingProperty(err, ca, operation, property);
        return !required;
    }
    // A name that is too long takes the same path as one that is badly formed, so it is refused
    // and not shortened to the name of some other table.
    std::optional<std::string> name = got == wmiStringProperty::TooLong ? std::nullopt
                                      : qualified                        ? wmiSqlQualifiedName(buffer.data())
                                                                         : wmiSqlName(buffer.data());
    if (!name) {
        wmiRecordParameterError(err, ca, operation, property);
        return false;
    }
    out = *name;
    return true;
}

void wmiRunTableStatement(const std::string& statement, const char16_t* operation, const char16_t* property,
                          struct sqlca& ca, wmiErrorRecord& err) {
    // A text of 65535 bytes still runs, one of 65536 is refused before anything reaches the
    // engine. There is no return value: both this refusal and the outcome of the run have to be
    // read from err.
    if (statement.size() > kTableStatementLimit) {
        wmiRecordParameterError(err, ca, operation, property);
        return;
    }
    wmiRunStatement(statement, operation, property, ca, err);
}

// Builds the clauses that follow the table body. A refusal returns S_OK with the text built so
// far, so the caller has to test err and drop that text. A failing HRESULT can come only from
// reading the partitioning columns.
HRESULT ProcessTableOptions(IWbemClassObject* options, std::string& text, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceTableOptions);
    const char16_t* const op = u"ProcessTableOptions";
    text.clear();
    BYTE capture = 0;
    bool present = false;
    if (characterOf(options, u"DataCapture", capture, present)) {
        if (letter(capture, 'Y') || letter(capture, 'L')) text += " DATA CAPTURE CHANGES";
        else if (letter(capture, 'N')) text += " DATA CAPTURE NONE";
        else {
            wmiRecordParameterError(err, ca, op, badValue(u"DataCapture", capture));
            return trace.result(S_OK);
        }
    }
    std::string space;
    if (!wmiNameProperty(options, u"TableSpaceName", op, false, false, space, present, ca, err))
        return trace.result(S_OK);
    // The index and long-data table spaces count only beside a main one: without TableSpaceName
    // neither property is read and no IN clause is written. `space` is reused for all three, which
    // is why each use waits for `present`.
    if (present) {
        text += " IN " + space;
        if (!wmiNameProperty(options, u"IndexTableSpace", op, false, false, space, present, ca, err))
            return trace.result(S_OK);
        if (present) text += " INDEX IN " + space;
        if (!wmiNameProperty(options, u"LongDataTableSpace", op, false, false, space, present, ca, err))
            return trace.result(S_OK);
        if (present) text += " LONG IN " + space;
    }
    ComRef<IWbemClassObject> key;
    if (wmiGetObjectProperty(options, u"PartitioningKeyOptions", key.out())) {
        SAFEARRAY* columns = nullptr;
        // An options object without its column array is an error, since the clause cannot be
        // written without columns. Leaving out PartitioningKeyOptions altogether is allowed.
        if (!wmiGetArrayProperty(key.get(), u"ColumnName", &columns)) {
            wmiRecordParameterError(err, ca, op, u"PartitioningKeyOptions.ColumnName=(null)");
            return trace.result(S_OK);
        }
        std::vector<std::string> names;
        const HRESULT hr = arrayNames(columns, op, u"PartitioningKeyOptions.ColumnName", names, ca, err);
        // The array came from wmiGetArrayProperty and is released here, ahead of the test of hr,
        // so that success, refusal and failure all free it once.
        SafeArrayDestroy(columns);
        // S_FALSE is an agreement between arrayNames and its callers. It becomes S_OK here because
        // the refusal already stands in err; real failures pass on unchanged.
        if (hr != S_OK) return trace.result(hr == S_FALSE ? S_OK : hr);
        text += " PARTITIONING KEY ( ";
        // The comma follows every name but the last: A and B give " A, B" between the parentheses.
        for (size_t i = 0; i < names.size(); ++i) text += " " + names[i] + (i + 1 < names.size() ? "," : "");
        text += " )";
        BYTE mode = 0;
        // Only H adds a clause. Another mode, or none, is passed over without an error.
        if (wmiGetByteProperty(key.get(), u"PartitioningMode", &mode) && letter(mode, 'H')) text += " USING HASHING";
    }
    LONG notLogged = 0;
    // A false value writes nothing, just like an absent one.
    if (wmiGetBoolProperty(options, u"NotLoggedInitially", &notLogged) && notLogged) text += " NOT LOGGED INITIALLY";
    return trace.result(S_OK);
}

// Writes the parenthesised column list of CREATE TABLE. The array stays the caller's and is not
// destroyed here. A refused column leaves the loop with hr still S_OK, and the closing parenthesis
// is added even then, so a complete-looking text proves nothing until err has been checked.
HRESULT ProcessColumnDefinition(SAFEARRAY* columns, std::string& text, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceColumnDefinition);
    const char16_t* const op = u"ProcessColumnDefinition";
    text = " (";
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(columns, lower, count);
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        ComRef<IWbemClassObject> column;
        if (FAILED(hr = wmiArrayObject(columns, lower + i, column))) break;
        std::string name;
        bool present = false;
        if (!wmiNameProperty(column.get(), u"Name", op, true, false, name, present, ca, err)) break;
        // wmiColumnDefinitionText receives the text with the name already in it and continues from
        // there, so the name must be appended first.
        text += " " + name;
        if (!wmiColumnDefinitionText(column.get(), text, hr, ca, err)) break;
        if (i + 1 < count) text += ",";
    }
    text += " )";
    return trace.result(hr);
}

// Makes one element of a typed table's column list, such as " C1 WITH OPTIONS" followed by the
// option clauses. Both the options object and at least one resulting clause are required, as the
// words WITH OPTIONS cannot stand alone. On a refusal the text may already hold the name; the
// caller discards it.
HRESULT ProccessColumnWithOptions(IWbemClassObject* column, const std::string& typeName, std::string& text,
                                  struct sqlca& ca, wmiErrorRecord& err) {
    const char16_t* const op = u"ProccessColumnWithOptions";
    text.clear();
    std::string name;
    bool present = false;
    if (!wmiNameProperty(column, u"Name", op, true, false, name, present, ca, err)) return S_OK;
    text = " " + name + " WITH OPTIONS";
    ComRef<IWbemClassObject> options;
    if (!wmiGetObjectProperty(column, u"ColumnOptions", options.out())) {
        wmiRecordMissingProperty(err, ca, op, u"ColumnOptions");
        return S_OK;
    }
    std::string clause;
    const HRESULT hr = ProcessColumnOptions(options.get(), typeName, clause, ca, err);
    if (!goesOn(hr, err)) return hr;
    if (clause.empty()) {
        wmiRecordMissingProperty(err, ca, op, u"Options");
        return S_OK;
    }
    text += clause;
    return S_OK;
}

HRESULT ProcessTypedTableSetting(IWbemClassObject* setting, std::string& text, struct sqlca& ca,
                                 wmiErrorRecord& err) {
    wmiTrace trace(kTraceTypedSetting);
    const char16_t* const op = u"ProcessTypedTableSetting";
    text.clear();
    std::string typed, other, oid;
    bool present = false;
    if (!wmiNameProperty(setting, u"TypedName", op, true, true, typed, present, ca, err)) return trace.result(S_OK);
    text = " OF " + typed;
    if (!wmiNameProperty(setting, u"HierarchyName", op, false, true, other, present, ca, err))
        return trace.result(S_OK);
    // The hierarchy has precedence: when HierarchyName is given, SuperTableName is not even read.
    // With neither, the type stands alone after OF.
    if (present) {
        text += " HIERARCHY " + other;
    } else {
        if (!wmiNameProperty(setting, u"SuperTableName", op, false, true, other, present, ca, err))
            return trace.result(S_OK);
        if (present) text += " UNDER " + other + " INHERIT SELECT PRIVILEGES";
    }
    bool hasOid = false;
    // Read before the column array is fetched, so that the return after a refusal has no array to
    // free.
    if (!wmiNameProperty(setting, u"OIDColumnName", op, false, false, oid, hasOid, ca, err)) return trace.result(S_OK);
    SAFEARRAY* columns = nullptr;
    const bool hasColumns = wmiGetArrayProperty(setting, u"ColumnWithOptions", &columns) != 0;
    // The parentheses are opened only if an object id column or a column array will stand in them.
    if (!hasOid && !hasColumns) return trace.result(S_OK);
    text += " (";
    // The object id column comes first in the list, and its comma depends on whether column
    // options follow: REF IS OID USER GENERATED, then "," only with hasColumns.
    if (hasOid) text += " REF IS " + oid + " USER GENERATED" + (hasColumns ? "," : "");
    HRESULT hr = S_OK;
    if (hasColumns) {
        LONG lower = 0;
        uint16_t count = 0;
        hr = wmiArrayBounds(columns, lower, count);
        for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
            ComRef<IWbemClassObject> column;
            if (FAILED(hr = wmiArrayObject(columns, lower + i, column))) break;
            std::string element;
            // The type's name goes along for ProcessColumnOptions. `element` is a fresh string in
            // each round and joins the text only after goesOn, so no part of a refused column is
            // added.
            hr = ProccessColumnWithOptions(column.get(), typed, element, ca, err);
            if (!goesOn(hr, err)) break;
            text += element + (i + 1 < count ? "," : "");
        }
        // Both breaks in the loop land here, so the array is freed on failure and refusal as well.
        SafeArrayDestroy(columns);
    }
    text += " )";
    return trace.result(hr);
}

// Cannot fail or refuse. Each flag has three outcomes: true writes INCLUDING, false writes
// EXCLUDING, and an absent property writes nothing.
void wmiBuildCopyOptions(IWbemClassObject* copyOptions, std::string& text) {
    text.clear();
    LONG flag = 0;
    if (wmiGetBoolProperty(copyOptions, u"IncludingColumnDefaults", &flag))
        text += flag ? " INCLUDING COLUMN DEFAULTS" : " EXCLUDING COLUMN DEFAULTS";
    if (wmiGetBoolProperty(copyOptions, u"IncludingIdentity", &flag))
        text += flag ? " INCLUDING IDENTITY COLUMN ATTRIBUTES" : " EXCLUDING IDENTITY COLUMN ATTRIBUTES";
}

// Writes what follows the name in CREATE SUMMARY TABLE: an optional column list, the required full
// select, then either DEFINITION ONLY or the refresh clauses. Like the other clause routines it
// returns S_OK after a refusal, with the reason in err.
HRESULT ProcessSummaryTableSetting(IWbemClassObject* setting, IWbemClassObject* copyOptions, std::string& text,
                                   struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceSummarySetting);
    const char16_t* const op = u"ProcessSummaryTableSetting";
    text.clear();
    SAFEARRAY* columns = nullptr;
    if (wmiGetArrayProperty(setting, u"ColumnName", &columns)) {
        std::vector<std::string> names;
        // Serves purely as a check; the collected names are not used. wmiArrayToList formats the
        // same array afterwards, so elements that are no names must be stopped before its output
        // enters the statement.
        HRESULT hr = arrayNames(columns, op, u"ColumnName", names, ca, err);
        std::vector<char> list(kFullSelectBytes, '\0');
        if (hr == S_OK) hr = wmiArrayToList(columns, list.data(), list.size());
        SafeArrayDestroy(columns);
        if (hr != S_OK) return trace.result(hr == S_FALSE ? S_OK : hr);
        text += std::string(" ") + list.data();
    }
    std::vector<char> select(kFullSelectBytes, '\0');
    const wmiStringProperty got = wmiGetStringPropertyEx(setting, u"FullSelect", select.data(), select.size());
    if (got == wmiStringProperty::Absent) {
        wmiRecordMissingProperty(err, ca, op, u"FullSelect");
        return trace.result(S_OK);
    }
    if (got == wmiStringProperty::TooLong) {
        wmiRecordParameterError(err, ca, op, u"FullSelect");
        return trace.result(S_OK);
    }
    text += std::string(" AS (") + select.data() + ")";
    LONG definitionOnly = 0;
    // This form ends the routine early: RefreshMode and DisableQueryOptimization are not read for
    // it. The copy options, in turn, are used only here and have no effect on a table that is
    // refreshed.
    if (wmiGetBoolProperty(setting, u"DefinitionOnly", &definitionOnly) && definitionOnly) {
        text += " DEFINITION ONLY";
        if (copyOptions) {
            std::string copy;
            wmiBuildCopyOptions(copyOptions, copy);
            text += copy;
        }
        return trace.result(S_OK);
    }
    BYTE mode = 0;
    bool present = false;
    characterOf(setting, u"RefreshMode", mode, present);
    // Must come before refreshClause, which would take any letter other than D for immediate. An
    // absent mode passes and ends as REFRESH DEFERRED.
    if (present && !letter(mode, 'D') && !letter(mode, 'I')) {
        wmiRecordParameterError(err, ca, op, badValue(u"RefreshMode", mode));
        return trace.result(S_OK);
    }
    refreshClause(mode, present, text, " DATA INITIALLY DEFERRED REFRESH DEFERRED",
                  " DATA INITIALLY DEFERRED REFRESH IMMEDIATE");
    queryOptimization(setting, text);
    return trace.result(S_OK);
}

// Writes one parenthesised group for each element. An element with DefaultPrefix p and no suffix
// gives (DL_LINKTYPE URL DL_URL_DEFAULT_PREFIX "p"), and later groups are preceded by a comma.
// After a refusal the result is S_OK and the last group stays open, so callers must look at err
// before using the text. The array remains theirs to free.
HRESULT wmiBuildDatalinkSpecification(SAFEARRAY* elements, std::string& text, const char16_t* operation,
                                      struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDatalink);
    text = " DATALINK SPECIFICATION";
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(elements, lower, count);
    for (uint16_t i = 0; hr == S_OK && i < count; ++i) {
        ComRef<IWbemClassObject> element;
        if (FAILED(hr = wmiArrayObject(elements, lower + i, element))) break;
        text += std::string(i ? "," : "") + " (DL_LINKTYPE URL";
        bool present = false;
        if (!quotedValue(element.get(), u"DefaultPrefix", " DL_URL_DEFAULT_PREFIX ", text, present, operation, ca,
                         err))
            break;
        // The two prefixes exclude each other: ReplacePrefix is looked at only when the element
        // has no DefaultPrefix, and it is then ignored rather than refused if both are given.
        if (!present &&
            !quotedValue(element.get(), u"ReplacePrefix", " DL_URL_REPLACE_PREFIX ", text, present, operation, ca, err))
            break;
        if (!quotedValue(element.get(), u"Suffix", " DL_URL_SUFFIX ", text, present, operation, ca, err)) break;
        text += ")";
    }
    return trace.result(hr);
}

// Chooses the form of the statement by the first property found, in the order ColumnDefinition,
// TypedTableSetting, SummaryTableSetting, LikeTableName; later ones are not read. Changing that
// order changes the result for parameters that hold several. False with hr at S_OK means a refusal
// recorded in err; false with another hr means a failed access.
bool wmiBuildCreateTable(IWbemClassObject* in, std::string& statement, HRESULT& hr, struct sqlca& ca,
                         wmiErrorRecord& err) {
    const char16_t* const op = u"CreateTable";
    hr = S_OK;
    std::string table;
    if (!createName(in, table, ca, err)) return false;
    ComRef<IWbemClassObject> options, copy, typed, summary;
    // The results are not tested because both objects are optional: an absent one leaves its
    // reference empty, which appendOptions and the copy-option branches check for.
    wmiGetObjectProperty(in, u"Options", options.out());
    wmiGetObjectProperty(in, u"CopyOptions", copy.out());
    std::string body, like;
    SAFEARRAY* columns = nullptr;
    bool present = false;
    if (wmiGetArrayProperty(in, u"ColumnDefinition", &columns)) {
        statement = "CREATE TABLE " + table;
        hr = ProcessColumnDefinition(columns, body, ca, err);
        SafeArrayDestroy(columns);
    } else if (wmiGetObjectProperty(in, u"TypedTableSetting", typed.out())) {
        statement = "CREATE TABLE " + table;
        hr = ProcessTypedTableSetting(typed.get(), body, ca, err);
    } else if (wmiGetObjectProperty(in, u"SummaryTableSetting", summary.out())) {
        statement = "CREATE SUMMARY TABLE " + table;
        hr = ProcessSummaryTableSetting(summary.get(), copy.get(), body, ca, err);
    } else if (!wmiNameProperty(in, u"LikeTableName", op, false, true, like, present, ca, err, 258)) {
        return false;
    } else if (present) {
        statement = "CREATE TABLE " + table + " LIKE " + like;
        // With LIKE the copy options are the whole body; without them it stays empty and the
        // statement ends after the other table's name until the table options are added.
        if (copy) wmiBuildCopyOptions(copy.get(), body);
    } else {
        wmiRecordMissingProperty(err, ca, op, u"ColumnDefinition");
        return false;
    }
    // One test for all four forms, before body joins the statement, since each clause routine may
    // have left partial text behind.
    if (!goesOn(hr, err)) return false;
    statement += body;
    return appendOptions(options.get(), statement, hr, ca, err);
}

// The instance supplies nothing but the table's name; the changes come from the context's named
// values, one clause each. Context values Volatile=C and AppendMode=Y, met in that order, give
// ALTER TABLE T1 VOLATILE CARDINALITY APPEND ON.
bool wmiBuildAlterTable(IWbemClassObject* instance, IWbemContext* context, std::string& statement, HRESULT& hr,
                        struct sqlca& ca, wmiErrorRecord& err) {
    hr = S_OK;
    std::string name;
    bool present = false;
    if (!wmiNameProperty(instance, u"Name", u"AlterTable", true, true, name, present, ca, err, kInstanceNameBytes - 1))
        return false;
    statement = "ALTER TABLE " + name;
    hr = wmiWalkContext(context, [&](std::u16string_view n, const VARIANT& v) {
        return alterClause(n, v, statement, ca, err) ? S_OK : S_FALSE;
    });
    // The callback answers S_FALSE after a refusal. That is no failure of the walk, so it is
    // turned back to S_OK, and goesOn still answers false because err holds the error.
    if (hr == S_FALSE) hr = S_OK;
    return goesOn(hr, err);
}

// The old name may be qualified, the new one may not: APP.T1 and T2 give RENAME TABLE APP.T1 TO
// T2.
bool wmiBuildTableRename(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                         wmiErrorRecord& err) {
    std::string table, name;
    bool present = false;
    if (!keyName(key, u"wmiTableRename", table, ca, err)) return false;
    if (!wmiNameProperty(in, u"Name", u"wmiTableRename", true, false, name, present, ca, err)) return false;
    statement = "RENAME TABLE " + table + " TO " + name;
    return true;
}

bool wmiBuildTableComment(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                          wmiErrorRecord& err) {
    const char16_t* const op = u"wmiTableChangeComment";
    std::string table;
    if (!keyName(key, op, table, ca, err)) return false;
    char comment[kCommentBytes] = {};
    const wmiStringProperty got = wmiGetStringPropertyEx(in, u"Comment", comment, sizeof comment);
    // Absent and too long are recorded differently, as a missing property and as a bad parameter.
    // The comment is never shortened to fit.
    if (got != wmiStringProperty::Present) {
        if (got == wmiStringProperty::Absent) wmiRecordMissingProperty(err, ca, op, u"Comment");
        else wmiRecordParameterError(err, ca, op, u"Comment");
        return false;
    }
    statement = "COMMENT ON TABLE " + table + " IS " + wmiSqlLiteral(comment);
    return true;
}

bool wmiBuildActivateNotLogged(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                               wmiErrorRecord& err) {
    std::string table;
    if (!keyName(key, u"wmiTableActivateNotLoggedInitially", table, ca, err)) return false;
    statement = "ALTER TABLE " + table + " ACTIVATE NOT LOGGED INITIALLY";
    LONG empty = 0;
    // `in` may be null here, as the method has no required parameter; the test guards the read.
    if (in && wmiGetBoolProperty(in, u"WithEmptyTable", &empty) && empty) statement += " WITH EMPTY TABLE";
    return true;
}

// Without a full select, or without any parameters, the summary table is turned into a plain
// definition and the refresh properties are not read. With one, the select replaces the definition
// and the refresh clauses follow it.
bool wmiBuildSummaryDefinition(const char* key, IWbemClassObject* in, std::string& statement, struct sqlca& ca,
                               wmiErrorRecord& err) {
    const char16_t* const op = u"SetSummaryTableDefinition";
    std::string table;
    if (!keyName(key, op, table, ca, err)) return false;
    std::vector<char> select(kFullSelectBytes, '\0');
    const wmiStringProperty got =
        in ? wmiGetStringPropertyEx(in, u"FullSelect", select.data(), select.size()) : wmiStringProperty::Absent;
    if (got == wmiStringProperty::Absent) {
        statement = "ALTER TABLE " + table + " SET SUMMARY AS DEFINITION ONLY";
        return true;
    }
    if (got == wmiStringProperty::TooLong) {
        wmiRecordParameterError(err, ca, op, u"FullSelect");
        return false;
    }
    statement = "ALTER TABLE " + table + " SET SUMMARY AS (" + select.data() + ") DATA INITIALLY DEFERRED";
    BYTE mode = 0;
    bool present = false;
    characterOf(in, u"RefreshMode", mode, present);
    // No mode means no REFRESH clause here, whereas ProcessSummaryTableSetting writes the deferred
    // one in that case.
    if (present) {
        if (letter(mode, 'D')) statement += " REFRESH DEFERRED";
        else if (letter(mode, 'I')) statement += " REFRESH IMMEDIATE";
        else {
            wmiRecordParameterError(err, ca, op, badValue(u"RefreshMode", mode));
            return false;
        }
    }
    queryOptimization(in, statement);
    return true;
}

HRESULT CreateTable(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    std::string statement;
    HRESULT hr = S_OK;
    // Checked ahead of the builder, which reads `in` without a test. The caller sees S_OK and
    // finds the missing Name in err.
    if (!in) {
        wmiRecordMissingProperty(err, ca, u"CreateTable", u"Name");
        return trace.result(S_OK);
    }
    // Only a full select can make the statement pass its buffer.
    if (wmiBuildCreateTable(in, statement, hr, ca, err))
        wmiRunTableStatement(statement, u"CreateTable", u"FullSelect", ca, err);
    return trace.result(hr);
}

HRESULT AlterTable(IWbemClassObject* instance, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceAlter);
    std::string statement;
    HRESULT hr = S_OK;
    // hr carries only trouble from building. Since wmiRunTableStatement returns nothing, an engine
    // error leaves hr at S_OK and is found in err.
    if (wmiBuildAlterTable(instance, context, statement, hr, ca, err))
        wmiRunTableStatement(statement, u"AlterTable", u"Name", ca, err);
    return trace.result(hr);
}

HRESULT wmiTableRename(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRename);
    std::string statement;
    // The builder reads `in` directly, so a null one is refused first and the builder is not
    // entered.
    if (!in) wmiRecordMissingProperty(err, ca, u"wmiTableRename", u"Name");
    else if (wmiBuildTableRename(key, in, statement, ca, err))
        wmiRunTableStatement(statement, u"wmiTableRename", u"Name", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiTableChangeComment(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceComment);
    std::string statement;
    if (!in) wmiRecordMissingProperty(err, ca, u"wmiTableChangeComment", u"Comment");
    else if (wmiBuildTableComment(key, in, statement, ca, err))
        wmiRunTableStatement(statement, u"wmiTableChangeComment", u"Comment", ca, err);
    return trace.result(S_OK);
}

HRESULT wmiTableActivateNotLoggedInitially(const char* key, IWbemClassObject* in, struct sqlca& ca,
                                           wmiErrorRecord& err) {
    wmiTrace trace(kTraceNotLogged);
    std::string statement;
    // No test for a null `in` is needed before this call, because the builder accepts it and then
    // leaves out WITH EMPTY TABLE.
    if (wmiBuildActivateNotLogged(key, in, statement, ca, err))
        wmiRunTableStatement(statement, u"wmiTableActivateNotLoggedInitially", u"Name", ca, err);
    return trace.result(S_OK);
}

HRESULT SetSummaryTableDefinition(const char* key, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceSummaryDefinition);
    std::string statement;
    // A null `in` is valid here too and selects the DEFINITION ONLY form. FullSelect is the
    // property named if the text is too long, being the one part that can grow that far.
    if (wmiBuildSummaryDefinition(key, in, statement, ca, err))
        wmiRunTableStatement(statement, u"SetSummaryTableDefinition", u"FullSelect", ca, err);
    return trace.result(S_OK);
}
