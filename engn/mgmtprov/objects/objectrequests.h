// The records of the index, index-column, schema, package and trigger
// readers (requests 17-21 of the connection thread), in plain types: the
// handler owns them and the thread writes into them. Each reader leaves its
// statement open and later fetches (request 8) write into the row and its
// indicator words, so a record stays at one address until request 9. The
// caller zeroes a record before its request and the row before each
// further fetch. Filters are NUL-terminated texts, null for none; text
// widths include the terminator; 16-bit numbers are signed.
#pragma once

#include <cstdint>

inline constexpr int32_t kIndexesRequest = 17, kIndexColumnsRequest = 18, kSchemasRequest = 19,
                         kPackagesRequest = 20, kTriggersRequest = 21;

struct wmiIndexRow {
    char indname[19];
    char indschema[129];
    char tabname[129];
    char tabschema[129];
    char uniquerule[2];
    int16_t colcount;
    char indextype[5];
    int16_t pctfree;
    int16_t minpctused;
    char reverseScans[2];
    char remarks[256];
};

// Request 17: by name and schema, by name in every schema, or every index
// ordered by TABNAME (a schema without a name is ignored).
struct wmiIndexRequest {
    const char* name;
    const char* schema;
    wmiIndexRow row;
    int64_t indicators[11];
    void* statement;
};

// Request 18: the columns of one index (both names required), in the
// order the catalog gives them.
struct wmiIndexColumnRequest {
    const char* indexName;
    const char* indexSchema;
    char colname[128];
    char colorder[2];
    int64_t indicators[2];
    void* statement;
};

struct wmiSchemaRow {
    char schemaname[129];
    char owner[129];
    char remarks[256];
};

// Request 19: by name, or every schema ordered by SCHEMANAME.
struct wmiSchemaRequest {
    const char* name;
    wmiSchemaRow row;
    int64_t indicators[3];
    void* statement;
};

struct wmiPackageRow {
    char pkgschema[129];
    char pkgname[129];
    char boundby[129];
    char valid[2];
    int16_t totalSect;
    char format[2];
    char isolation[3];
    char blocking[2];
    char remarks[256];
};

// Request 20: as request 17, ordered by PKGNAME.
struct wmiPackageRequest {
    const char* name;
    const char* schema;
    wmiPackageRow row;
    int64_t indicators[9];
    void* statement;
};

struct wmiTriggerRow {
    char trigschema[129];
    char trigname[129];
    char tabschema[129];
    char tabname[129];
    char trigtime[2];
    char trigevent[2];
    char granularity[2];
    char valid[2];
    char remarks[256];
};

// Request 21: as request 17, ordered by TRIGNAME.
struct wmiTriggerRequest {
    const char* name;
    const char* schema;
    wmiTriggerRow row;
    int64_t indicators[9];
    void* statement;
};
