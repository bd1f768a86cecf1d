// The records of the constraint readers (requests 15 and 16 of the
// connection thread), in plain types: the handler owns them and the thread
// writes into them. Request 15 leaves its statement open and later
// fetches (request 8) write into the row and its indicator words, so the
// record stays at one address until request 9. Filters are NUL-terminated
// texts, null for none; text widths include the terminator.
#pragma once

#include <cstdint>

inline constexpr int32_t kConstraintsRequest = 15, kKeyColumnsRequest = 16;
inline constexpr size_t kCheckTextBytes = 65536;

// The three classes that request 15 reads for.
enum class wmiConstraintKind { Unique, Check, Referential };

struct wmiConstraintRow {
    char constname[129];
    char tabname[129];
    char tabschema[129];
    char type[2];
    char remarks[256];
    char refkeyname[129];
    char reftabschema[129];
    char reftabname[129];
    char deleterule[2];
    char updaterule[2];
    char* checkText;  // the caller's kCheckTextBytes buffer (checks only)
};

// Request 15: the constraints of the kind; with a name, those of that
// name on the table (its schema too when given).
struct wmiConstraintQuery {
    const char* tableName;
    const char* tableSchema;
    const char* name;
    wmiConstraintKind kind;
    wmiConstraintRow row;
    int64_t indicators[10];
    void* statement;
};

// Request 16: the key columns of the row's constraint, in key order, as
// an array that namearray.h makes (the caller destroys it); result is the
// array's HRESULT.
struct wmiKeyColumnQuery {
    const wmiConstraintRow* row;
    void* names;
    int32_t result;
};
