// The scheme the authority classes share, over a table of each class's
// properties: the list routine (row mode and sink mode), the instance
// maker, the reading of a client's instance, the walk of the wanted
// privileges, and the REVOKE and GRANT statements.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// One text field of a class's row: its property, offset and width.
struct wmiAuthField {
    const char16_t* property;
    size_t offset;
    size_t width;
};

enum class wmiGrantOption { Separate, Refused };  // "G" wanted: GRANT ... WITH GRANT OPTION, or an error
enum class wmiSchemaFrom { PropertyOrRow, Property, None };  // the statements' schema
enum class wmiRevokeWhen { Y, NotN };                        // what DeleteInstance revokes

// Adds to an instance after its fields (the table's column authorities):
// a failure drops the instance.
using wmiAuthExtra = HRESULT (*)(IWbemServices* ns, const void* row, IWbemClassObject* instance,
                                 IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err);

struct wmiAuthClass {
    const char16_t* className;
    int32_t request;
    std::span<const wmiAuthField> fields;      // instance order: UserName, UserType, Name, [Schema], privileges
    std::span<const wmiAuthField> privileges;  // walk order
    const char* objectKeyword;                 // "ON PACKAGE", "OF TABLESPACE", ...
    wmiGrantOption grantOption;
    wmiSchemaFrom schemaFrom;
    wmiRevokeWhen revokeWhen;
    bool splitName;         // a path's Name is schema.name
    long schemaOffset;      // of the row's Schema, -1 for none
    size_t userTypeOffset;  // of the row's UserType
    wmiAuthExtra extra;

    // The object clause: the keyword, then schema.name (delimited) when a
    // schema is known, else the name split at its first full stop; a
    // table space's name stands whole.
    std::string objectClause(const char* schema, const char* name) const;
};

// A request of the list routine: the class, the record with its filters
// set, the row inside it and the record's statement slot.
struct wmiAuthListing {
    const wmiAuthClass& c;
    void* record;
    void* row;
    size_t rowSize;
    void* const* statement;
};

// Row mode (out given): the first row, trimmed, copied to out. Sink mode:
// one instance per row. WBEM_E_NOT_FOUND when no row came; 0 after a
// failed read (the record holds it); else the last maker's result.
HRESULT wmiLoadAuthorities(const wmiAuthListing& listing, void* out, const OLECHAR* className, IWbemServices* ns,
                           IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err);

// The privilege lists of one PutInstance or DeleteInstance.
struct wmiAuthLists {
    std::string revoke, grant, grantWithOption;
};
void wmiAddPrivilege(std::string& list, const std::string& entry);

// A client's instance: the names folded, at most 127 bytes each.
struct wmiAuthInput {
    char user[128] = {};
    char name[128] = {};
    char schema[128] = {};
    bool hasSchema = false;
    unsigned char type = 0;
    bool hasType = false;
};
// UserName and Name are required ("UpdateAuthority", "%s=(null)"); a name
// too long for its buffer is refused by its property. False on either.
bool wmiReadAuthorityInput(IWbemClassObject* o, const wmiAuthClass& c, wmiAuthInput& in, struct sqlca& ca,
                           wmiErrorRecord& err);
// The walk of the class's privileges against the current row: absent or
// unchanged skipped, "Y" grant, "G" grant with option (or refused), "N"
// revoke; another character "%s=%c" and false.
bool wmiWalkPrivileges(IWbemClassObject* o, const wmiAuthClass& c, const void* row, wmiAuthLists& lists,
                       struct sqlca& ca, wmiErrorRecord& err);
// The row's privileges that DeleteInstance revokes, into lists.revoke.
void wmiRevokeHeld(const wmiAuthClass& c, const void* row, wmiAuthLists& lists);

// A property name as the keyword of its privilege (the names are ASCII).
std::string wmiNarrowAscii(const char16_t* text);
// The grantee clause: PUBLIC, GROUP "G" for type 'G', else USER "U".
std::string wmiGranteeClause(const std::string& grantee, char granteeType);
// Whether a grantee is PUBLIC (without regard to case).
bool wmiIsPublic(std::string_view grantee);
// REVOKE, then GRANT, then GRANT ... WITH GRANT OPTION for the lists not
// empty.
std::vector<std::string> wmiAuthorityStatementTexts(const wmiAuthLists& lists, const std::string& objectClause,
                                                    const char* grantee, char granteeType);
// Runs statements in order as request 1, stopping at the first failure.
void wmiRunAuthorityStatements(const std::vector<std::string>& statements, struct sqlca& ca, wmiErrorRecord& err);
void wmiRunAuthorityStatements(const wmiAuthLists& lists, const std::string& objectClause, const char* grantee,
                               char granteeType, struct sqlca& ca, wmiErrorRecord& err);

// The statements' schema: the one given, else the row's when the class
// takes it (null for none).
const char* wmiStatementSchema(const wmiAuthClass& c, const char* given, const void* row);
// What a PutInstance of the package, index, table-space or table class
// runs against the current row (all zero for none): the statements in
// order, or none with the refusal recorded (or an array call's HRESULT).
HRESULT wmiPlanAuthorityUpdate(IWbemClassObject* o, const wmiAuthClass& c, const wmiAuthInput& in, const void* row,
                               std::vector<std::string>& statements, struct sqlca& ca, wmiErrorRecord& err);
// The class of request 3, 5, 6 or 7; null for another code.
const wmiAuthClass* wmiAuthorityClassOf(int32_t request);

// JQZKVT_TableAuthority's column privileges: the ColumnAuthority array's
// REFERENCES(...) and UPDATE(...) entries for a wanted "N", added to the
// grant lists; an array call's failure answered before any statement.
HRESULT wmiTableColumnLists(IWbemClassObject* o, const void* row, wmiAuthLists& lists, struct sqlca& ca,
                            wmiErrorRecord& err);
// The ColumnAuthority array of a table-authority row (request 4): on S_OK
// with a clean record the caller owns *out.
HRESULT wmiBuildColumnAuthorities(const void* row, IWbemServices* ns, IWbemContext* context, SAFEARRAY** out,
                                  struct sqlca& ca, wmiErrorRecord& err);
