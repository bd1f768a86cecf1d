// The scheme of the authority classes: list routine, instance maker,
// input, privilege walk and statements.
#include "authscheme.h"

#include <cctype>
#include <cstring>

#include "catalogobject.h"
#include "cliwork.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceList = 0x1BC001B0;
constexpr uint32_t kTraceMake = 0x1BC001B1;
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3;
// The value of SQL_NO_DATA: the end of the rows, not a failure, so it is tested apart from the
// negative codes.
constexpr int16_t kNoRow = 100;
constexpr const char16_t* kOperation = u"UpdateAuthority";

// Rows are reached by byte offset, so one set of routines serves every class; the row must be the
// struct that the class's offsets were taken from.
const char* fieldOf(const void* row, size_t offset) { return static_cast<const char*>(row) + offset; }

// Trailing white space off the name fields (never their first character).
void trimRow(const wmiAuthClass& c, void* row) {
    for (const wmiAuthField& f : c.fields) {
        char* text = static_cast<char*>(row) + f.offset;
        // strnlen stops at the field's width even if no terminator is there. "ABC  " becomes
        // "ABC", while a value of blanks only keeps one, so a one-character field is never
        // emptied.
        size_t n = strnlen(text, f.width);
        while (n > 1 && std::isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
    }
}

HRESULT makeInstance(const wmiAuthClass& c, IWbemServices* ns, const void* row, const OLECHAR* className,
                     IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err, IWbemClassObject** out) {
    // Once a step fails the later ones are skipped through hr, and ComRef releases the half-filled
    // instance. *out is written on success only, so the caller must set it to null beforehand.
    wmiTrace trace(kTraceMake);
    ComRef<IWbemClassObject> instance;
    HRESULT hr = wmiSpawnInstance(ns, className, context, instance.out());
    for (const wmiAuthField& f : c.fields)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(instance.get(), f.property, fieldOf(row, f.offset), f.width);
    // Runs last, so the extra step finds the class's own fields already on the instance.
    if (SUCCEEDED(hr) && c.extra) hr = c.extra(ns, row, instance.get(), context, ca, err);
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.release();
    return trace.result(S_OK);
}

// Upper-cases in place; the cast keeps bytes above 127 from reaching toupper as negative values,
// which is undefined.
void fold(char* text) {
    for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// A name of the instance into its 128-byte buffer: Absent, Present, or
// refused (TooLong) with a parameter error naming the property.
wmiStringProperty readName(IWbemClassObject* o, const char16_t* property, char* buffer, size_t size,
                           struct sqlca& ca, wmiErrorRecord& err) {
    // Only TooLong is recorded here. Absent is left to the caller, because a missing Schema is
    // allowed while a missing name is not.
    const wmiStringProperty read = wmiGetStringPropertyEx(o, property, buffer, size);
    if (read == wmiStringProperty::TooLong) wmiRecordParameterError(err, ca, kOperation, property);
    if (read == wmiStringProperty::Present) fold(buffer);
    return read;
}

// The refused value is shown with its property: X wanted for BIND is recorded as "BIND=X".
void badValue(const char16_t* property, unsigned char value, struct sqlca& ca, wmiErrorRecord& err) {
    wmiRecordParameterError(err, ca, kOperation, std::u16string(property) + u"=" + char16_t(value));
}

}  // namespace

// Each unit is cut to its low byte, which is right for ASCII alone.
std::string wmiNarrowAscii(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out += char(*text);
    return out;
}

std::string wmiAuthClass::objectClause(const char* schema, const char* name) const {
    // Tested first, so a table space name that contains a full stop is never split. For the others
    // an empty schema counts as none: S and P give "S"."P" after the keyword, while a null or
    // empty schema leaves the split to the name.
    if (schemaFrom == wmiSchemaFrom::None) return std::string(objectKeyword) + " " + wmiSqlDelimited(name);
    if (schema && schema[0])
        return std::string(objectKeyword) + " " + wmiSqlDelimited(schema) + "." + wmiSqlDelimited(name);
    return std::string(objectKeyword) + " " + wmiSqlDelimitedQualified(name);
}

HRESULT wmiLoadAuthorities(const wmiAuthListing& listing, void* out, const OLECHAR* className, IWbemServices* ns,
                           IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceList);
    // This first request both runs the query and fetches row one into listing.row; the requests at
    // the loop's end refill the same memory. The class's request code and the record's type must
    // therefore belong together.
    int16_t rc = DB_SendRequest(listing.c.request, listing.record, &ca, &err);
    HRESULT hr = S_OK;
    bool seen = false;
    while (rc >= 0 && rc != kNoRow) {
        seen = true;
        trimRow(listing.c, listing.row);
        if (out) {
            // Row mode needs one row only; the break still passes through the freeing of the
            // statement below. out must have room for rowSize bytes.
            std::memcpy(out, listing.row, listing.rowSize);
            break;
        }
        IWbemClassObject* instance = nullptr;
        hr = makeInstance(listing.c, ns, listing.row, className, context, ca, err, &instance);
        // A row whose instance could not be made is not sent, but reading goes on. The sink takes
        // its own reference if it keeps the object, so ours is released right after.
        if (hr == S_OK && !wmiHoldsError(err) && instance) (void)sink->Indicate(1, &instance);
        if (instance) instance->Release();
        // A NULL column sets only its indicator and leaves the buffer alone, so without this the
        // previous row's value would show up in the next one.
        std::memset(listing.row, 0, listing.rowSize);
        rc = DB_SendRequest(kFetchRequest, *listing.statement, &ca, &err);
    }
    // Only a clean end without rows counts as not found; after a failed read hr stays S_OK and the
    // error is in the record.
    if (rc >= 0 && !seen) hr = WBEM_E_NOT_FOUND;
    // Reached from every way out of the loop. A null slot means that no statement was opened, and
    // the result of the free is dropped so that it does not replace that of the read.
    if (*listing.statement) {
        wmiFreeHandleRequest request{kStatementHandle, *listing.statement};
        (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
    }
    return trace.result(hr);
}

void wmiAddPrivilege(std::string& list, const std::string& entry) {
    // The comma goes in only between entries, so an empty list stays empty and BIND followed by
    // EXECUTE gives "BIND,EXECUTE".
    if (!list.empty()) list += ",";
    list += entry;
}

bool wmiReadAuthorityInput(IWbemClassObject* o, const wmiAuthClass& c, wmiAuthInput& in, struct sqlca& ca,
                           wmiErrorRecord& err) {
    for (auto [property, buffer] : {std::pair{u"UserName", in.user}, std::pair{u"Name", in.name}}) {
        // sizeof in.user stands for both buffers, which holds only as long as user and name have
        // the same size.
        wmiStringProperty read = readName(o, property, buffer, sizeof in.user, ca, err);
        // An empty name names nothing: it is refused as missing, not written as "".
        if (read == wmiStringProperty::Present && !buffer[0]) read = wmiStringProperty::Absent;
        if (read == wmiStringProperty::Absent) wmiRecordMissingProperty(err, ca, kOperation, property);
        // The first property refused ends the reading; a name that is too long was already
        // recorded by readName.
        if (read != wmiStringProperty::Present) return false;
    }
    if (c.schemaFrom != wmiSchemaFrom::None) {
        const wmiStringProperty read = readName(o, u"Schema", in.schema, sizeof in.schema, ca, err);
        if (read == wmiStringProperty::TooLong) return false;
        // An empty Schema still counts as given. It then keeps the row's schema from being used,
        // and objectClause falls back to splitting the name.
        in.hasSchema = read == wmiStringProperty::Present;
    }
    in.hasType = wmiGetByteProperty(o, u"UserType", &in.type) != 0;
    return true;
}

bool wmiWalkPrivileges(IWbemClassObject* o, const wmiAuthClass& c, const void* row, wmiAuthLists& lists,
                       struct sqlca& ca, wmiErrorRecord& err) {
    for (const wmiAuthField& p : c.privileges) {
        unsigned char wanted = 0;
        // Only the first character of the row's field is compared. Against an all-zero row any
        // letter differs, so each privilege the client set goes on to the choice below.
        if (!wmiGetByteProperty(o, p.property, &wanted) || wanted == static_cast<unsigned char>(fieldOf(row, p.offset)[0]))
            continue;
        const std::string keyword = wmiNarrowAscii(p.property);
        if (wanted == 'Y') {
            wmiAddPrivilege(lists.grant, keyword);
        } else if (wanted == 'G' && c.grantOption == wmiGrantOption::Separate) {
            wmiAddPrivilege(lists.grantWithOption, keyword);
        } else if (wanted == 'N') {
            wmiAddPrivilege(lists.revoke, keyword);
        } else {
            // A wanted G lands here too when the class refuses the grant option. The lists may be
            // half filled by then, so the caller must drop them on false.
            badValue(p.property, wanted, ca, err);
            return false;
        }
    }
    return true;
}

void wmiRevokeHeld(const wmiAuthClass& c, const void* row, wmiAuthLists& lists) {
    for (const wmiAuthField& p : c.privileges) {
        const char held = fieldOf(row, p.offset)[0];
        // With Y a held G is left alone; with NotN both Y and G are revoked. The zero test keeps
        // an empty row from revoking anything.
        const bool revoke = c.revokeWhen == wmiRevokeWhen::Y ? held == 'Y' : held != 'N' && held != '\0';
        if (revoke) wmiAddPrivilege(lists.revoke, wmiNarrowAscii(p.property));
    }
}

bool wmiIsPublic(std::string_view grantee) {
    // The length check also keeps the index below within the six letters.
    if (grantee.size() != 6) return false;
    for (size_t i = 0; i < 6; ++i)
        if (std::toupper(static_cast<unsigned char>(grantee[i])) != "PUBLIC"[i]) return false;
    return true;
}

std::string wmiGranteeClause(const std::string& grantee, char granteeType) {
    // PUBLIC is tested before the type, as it is a keyword and not a delimited name: type G with
    // grantee public still gives PUBLIC. Any type but G, zero included, gives USER.
    if (wmiIsPublic(grantee)) return "PUBLIC";
    return (granteeType == 'G' ? "GROUP " : "USER ") + wmiSqlDelimited(grantee);
}

std::vector<std::string> wmiAuthorityStatementTexts(const wmiAuthLists& lists, const std::string& objectClause,
                                                    const char* grantee, char granteeType) {
    const std::string who = wmiGranteeClause(grantee, granteeType);
    std::vector<std::string> out;
    // An empty list yields no statement, so the result has zero to three entries. BIND in the
    // grant list for package S.P and user U gives GRANT BIND ON PACKAGE "S"."P" TO USER "U".
    if (!lists.revoke.empty()) out.push_back("REVOKE " + lists.revoke + " " + objectClause + " FROM " + who);
    if (!lists.grant.empty()) out.push_back("GRANT " + lists.grant + " " + objectClause + " TO " + who);
    if (!lists.grantWithOption.empty())
        out.push_back("GRANT " + lists.grantWithOption + " " + objectClause + " TO " + who + " WITH GRANT OPTION");
    return out;
}

void wmiRunAuthorityStatements(const std::vector<std::string>& statements, struct sqlca& ca, wmiErrorRecord& err) {
    for (const std::string& statement : statements) {
        wmiRunStatement(statement, kOperation, u"Name", ca, err);
        if (wmiHoldsError(err)) return;  // the ones before stay in effect
    }
}

void wmiRunAuthorityStatements(const wmiAuthLists& lists, const std::string& objectClause, const char* grantee,
                               char granteeType, struct sqlca& ca, wmiErrorRecord& err) {
    wmiRunAuthorityStatements(wmiAuthorityStatementTexts(lists, objectClause, grantee, granteeType), ca, err);
}

const char* wmiStatementSchema(const wmiAuthClass& c, const char* given, const void* row) {
    // A given schema wins even when it is empty, as only null counts as not given. The test for a
    // negative offset must come before the cast to size_t below.
    if (given || c.schemaFrom != wmiSchemaFrom::PropertyOrRow || c.schemaOffset < 0) return given;
    const char* fromRow = fieldOf(row, size_t(c.schemaOffset));
    return fromRow[0] ? fromRow : nullptr;
}

HRESULT wmiPlanAuthorityUpdate(IWbemClassObject* o, const wmiAuthClass& c, const wmiAuthInput& in, const void* row,
                               std::vector<std::string>& statements, struct sqlca& ca, wmiErrorRecord& err) {
    // Emptied first, so every early return leaves no statement to run. A refusal returns S_OK as
    // well, so the caller has to look at the error record and not at the HRESULT alone.
    statements.clear();
    wmiAuthLists lists;
    if (!wmiWalkPrivileges(o, c, row, lists, ca, err)) return S_OK;
    // The column entries join the same lists before any text is built, so table and column
    // privileges of one kind share one statement.
    if (c.request == 3) {  // the table's column privileges
        const HRESULT hr = wmiTableColumnLists(o, row, lists, ca, err);
        if (hr != S_OK || wmiHoldsError(err)) return hr;
    }
    // The client's type goes before the row's; with neither, the zero from an empty row makes the
    // grantee a USER.
    const char type = in.hasType ? char(in.type) : fieldOf(row, c.userTypeOffset)[0];
    // Null, not an empty text, must stand for a missing schema, or the row's schema would not be
    // considered.
    const char* schema = wmiStatementSchema(c, in.hasSchema ? in.schema : nullptr, row);
    statements = wmiAuthorityStatementTexts(lists, c.objectClause(schema, in.name), in.user, type);
    return S_OK;
}
