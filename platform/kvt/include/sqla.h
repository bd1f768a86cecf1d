// The static-SQL runtime of the administration interface (libkvtapp.so): a
// module of precompiled SQL (its program identification record, its
// sections) runs its statements on the calling thread's current CLI
// connection (kvtcliSetConnection), each statement one sequence:
//
//   sqlastrt(module, runtime, sqlca)         the statement begins
//   sqlaaloc(list, count, statement, 0)      per host-variable list
//   sqlasetdata(list, 0, count, vars, 0, 0)  its variables
//   sqlastls(length, text, 0)                a text to prepare or execute
//   sqlacall(kind, section, in, out, 0)      the statement runs
//   sqlastop(0)                              the statement ends
//
// List 2 holds inputs, list 3 outputs (SQLA_INPUT_LIST, SQLA_OUTPUT_LIST);
// call kinds are those of tables/sqlacalls.def. Sections' texts come from
// the package bound in the database's catalog (SYSCAT.PACKAGES and
// SYSCAT.STATEMENTS, collection NULLID): a package that is not bound is
// -805 (51002), one bound with another consistency token -818 (51003).
// The outcome of the statement is in the sqlca given to sqlastrt, which
// every call writes through the CLI's normaliser; the calls themselves
// answer 0 (-1 only without a statement begun).
//
// Host variables are the caller's memory: a value is never written past
// its declared length, a text output of type 460/461 always ends with a
// NUL inside it, a value cut to fit sets sqlwarn[0] and sqlwarn[1] to 'W'
// (SQLSTATE 01004) and its indicator to the full length, and NULL into a
// variable without indicator is -305 (22002), the variable untouched.
#pragma once

#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The records' sizes; their fields are those of tables/sqlarecords.def.
#define SQLA_MODULE_RECORD_SIZE 42
#define SQLA_RUNTIME_RECORD_SIZE 14
#define SQLA_COLLECTION "NULLID  "

// The SQL type codes of host variables; an odd code has an indicator.
#define SQLA_TYPE_CLOB 408           // u32 length, then the bytes
#define SQLA_TYPE_VARCHAR 448        // u16 length, then the bytes
#define SQLA_TYPE_CHAR 452           // fixed: the declared length, blank-padded
#define SQLA_TYPE_CSTRING 460        // NUL-terminated: the length counts the NUL
#define SQLA_TYPE_INTEGER 496        // 32-bit
#define SQLA_TYPE_SMALLINT 500       // 16-bit

// One host variable: where its value is, its 16-bit indicator (null for
// a variable without one; -1 is NULL), its type code and declared length.
struct sqla_host_var {
    void* data;
    int16_t* indicator;
    uint16_t sqltype;
    uint32_t length;
};

// A section of a module as the precompiler (kvtprecomp) describes it
// beside the module's records: its number, its kind and the type code and
// declared length of each host variable of its input and output lists.
#define SQLA_SECTION_CURSOR 1     // a cursor: OPEN, FETCH, CLOSE
#define SQLA_SECTION_STATEMENT 2  // a statement without rows
#define SQLA_SECTION_DYNAMIC 3    // no text bound: prepared at run time
struct sqla_section_var {
    uint16_t sqltype;
    uint32_t length;
};
struct sqla_section {
    uint16_t number;
    uint16_t kind;
    uint16_t inputCount;
    const struct sqla_section_var* inputs;
    uint16_t outputCount;
    const struct sqla_section_var* outputs;
};

int sqlastrt(const void* module, const void* runtime, struct sqlca* ca);
int sqlaaloc(uint16_t list, uint16_t count, uint16_t statement, void* reserved);
int sqlasetdata(uint16_t list, uint16_t first, uint16_t count, const struct sqla_host_var* vars, void* reserved1,
                void* reserved2);
// length 0: the runtime measures the NUL-terminated text.
int sqlastls(uint16_t length, const char* text, void* reserved);
int sqlacall(uint16_t kind, uint16_t section, uint16_t input, uint16_t output, void* reserved);
int sqlastop(void* reserved);

// The bind: the packages of bind files (our format, described in
// platform/kvt/README.md) into the catalog of the database of the thread's
// current CLI connection. `file` names a bind file, or with a leading '@'
// a list of them (one a line, in the list's folder); it lies in the
// installation's bnd folder ($KVT_INSTALL_PATH/bnd; a name without a folder
// is taken there, backslashes are separators). Each package's rows are
// replaced in one transaction on a connection of its own to the same
// data source, so that the caller's ROLLBACK keeps them; on SQLite, while
// the caller's connection has a unit of work open, on that connection
// under a savepoint instead (a ROLLBACK of the caller undoes it). Answers 0
// when the bind ran, its outcome in the sqlca (0; +25 when sections that
// the store could not prepare were stored as they stand, the message file
// naming them); 1 when a file or list is missing or unreadable, 2 when one
// is out of format: then nothing is bound, and the message file (when
// given) has a line saying why.
#define SQLA_BIND_ISOLATION 4  // values 0 RR, 1 CS, 2 UR, 3 RS
#define SQLA_BIND_BLOCKING 5   // values 0 unambiguous, 1 all, 2 no
#define SQLA_BIND_NOT_FOUND 1
#define SQLA_BIND_MALFORMED 2
struct sqla_bind_option {
    uint32_t type;
    uint32_t value;
};
// The options record: `allocated` options of which `used` are given.
struct sqla_bind_options {
    uint32_t allocated;
    uint32_t used;
    struct sqla_bind_option option[1];
};
int sqlabndx(const char* file, const char* messageFile, const struct sqla_bind_options* options, struct sqlca* ca);
// Binds "@kvtcli.lst" of the bnd folder: the CLI's packages.
int sqlebindCli(void* reserved, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
