// The SQL descriptor area: the parameters that the database server hands a
// stored procedure (kvtproc plays the server). A native struct with the
// logical fields in their order; its byte offsets are this machine's (64-bit
// pointers), not those of the 32-bit layout, so nothing copies it as bytes.
//
// `sqld` entries are in use, each one parameter; a large-object parameter k
// (from 0) also has an extension, the entry at `sqld + k`
// (`sqlda_extension`), which gives its declared maximum length and where the
// length of a returned value goes. SQLDA_SIZE(n) is the room for n entries
// and their n extensions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLDA_EYECATCHER "SQLDA   "  // 8 characters, not terminated
#define SQLDA_NAME_SIZE 30

// A name: its length, then its characters (no terminator).
struct sqlda_name {
    uint16_t length;
    char data[SQLDA_NAME_SIZE];
};

// One parameter: its SQL type code (sqla.h; odd: with an indicator), its
// length, where its value is and its 16-bit indicator (-1 NULL on input;
// on output 0 returned, -128 not returned).
struct sqlvar {
    uint16_t sqltype;
    uint16_t sqllen;
    void* sqldata;
    int16_t* sqlind;
    struct sqlda_name sqlname;
};

// The extension of a large-object parameter.
struct sqlvar_lob {
    uint32_t maxLength;       // the declared maximum length of the value
    char reserved[4];
    uint32_t* actualLength;   // receives the length of a returned value
    struct sqlda_name typeName;
};

union sqlda_entry {
    struct sqlvar var;
    struct sqlvar_lob lob;
};

struct sqlda {
    char sqldaid[8];   // SQLDA_EYECATCHER
    int32_t sqldabc;   // the total size in bytes: SQLDA_SIZE(sqln)
    int16_t sqln;      // entries allocated (parameters, not counting extensions)
    int16_t sqld;      // entries in use
    union sqlda_entry sqlvar[1];
};

#define SQLDA_SIZE(n) (offsetof(struct sqlda, sqlvar) + 2 * (size_t)((n) > 0 ? (n) : 1) * sizeof(union sqlda_entry))

// The extension of parameter k (from 0).
static inline struct sqlvar_lob* sqlda_extension(struct sqlda* da, int k) { return &da->sqlvar[da->sqld + k].lob; }

#ifdef __cplusplus
}  // extern "C"
#endif
