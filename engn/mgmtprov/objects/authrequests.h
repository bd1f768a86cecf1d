// The records of the authority readers (requests 2-7 of the connection
// thread), in plain types: the handler owns them and the thread writes
// into them. A reader leaves its statement open and later fetches
// (request 8) write into the row and its indicator words, so a record
// stays at one address until request 9. Filters are NUL-terminated texts,
// null for none; names are 129 bytes and one-character values 2, with
// their terminators.
#pragma once

#include <cstdint>

inline constexpr int32_t kDatabaseAuthRequest = 2, kTableAuthRequest = 3, kColumnAuthRequest = 4,
                         kTableSpaceAuthRequest = 5, kIndexAuthRequest = 6, kPackageAuthRequest = 7;

struct wmiPackageAuthRow {
    char Name[129];
    char Schema[129];
    char UserName[129];
    char UserType[2];
    char CONTROL[2];
    char BIND[2];
    char EXECUTE[2];
};

struct wmiIndexAuthRow {
    char Name[129];
    char Schema[129];
    char UserName[129];
    char UserType[2];
    char CONTROL[2];
};

struct wmiTableSpaceAuthRow {
    char Name[129];
    char UserName[129];
    char UserType[2];
    char USE[2];
};

struct wmiTableAuthRow {
    char UserName[129];
    char Name[129];
    char Schema[129];
    char UserType[2];
    char CONTROL[2];
    char ALTER[2];
    char DELETE[2];
    char INDEX[2];
    char INSERT[2];
    char REFERENCES[2];
    char SELECT[2];
    char UPDATE[2];
};

struct wmiDatabaseAuthRow {
    char UserName[129];
    char UserType[2];
    char DBADM[2];
    char CREATETAB[2];
    char BINDADD[2];
    char CONNECT[2];
    char CREATE_NOT_FENCED[2];
    char IMPLICIT_SCHEMA[2];
    char LOAD[2];
};

// Requests 7, 6 and 3: grantee and name (and the schema when given), or
// every row ordered by GRANTEE unless both grantee and name are given.
struct wmiPackageAuthRequest {
    const char* grantee;
    const char* name;
    const char* schema;
    wmiPackageAuthRow row;
    int64_t indicators[7];
    void* statement;
};

struct wmiIndexAuthRequest {
    const char* grantee;
    const char* name;
    const char* schema;
    wmiIndexAuthRow row;
    int64_t indicators[5];
    void* statement;
};

struct wmiTableAuthRequest {
    const char* grantee;
    const char* name;
    const char* schema;
    wmiTableAuthRow row;
    int64_t indicators[12];
    void* statement;
};

// Request 5: grantee and table space when both are given, else every row
// ordered by GRANTEE.
struct wmiTableSpaceAuthRequest {
    const char* grantee;
    const char* name;
    wmiTableSpaceAuthRow row;
    int64_t indicators[4];
    void* statement;
};

// Request 2: the grantee's row, or every row ordered by GRANTEE.
struct wmiDatabaseAuthRequest {
    const char* grantee;
    wmiDatabaseAuthRow row;
    int64_t indicators[9];
    void* statement;
};

// Request 4: the column privileges of the grantee on the row's table: the
// count first (its own statement, freed), then the rows on the statement
// left open (100 after a count of 0).
struct wmiColumnAuthRequest {
    const wmiTableAuthRow* row;
    int32_t count;
    char ColumnName[129];
    char PrivilegeType[2];
    char Grantable[2];
    int64_t indicators[4];
    void* statement;
};
