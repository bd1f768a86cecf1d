// The data movement utilities (libkvtapp.so): import of a delimited (DEL)
// file into a table and export of a query's rows into one, on the calling
// thread's current CLI connection (kvtsqlcli.h).
//
// DEL: a row per line (LF or CR LF), fields split by the column delimiter
// (','), character fields in the character delimiter ('"') with the
// delimiter doubled inside and line ends kept, an empty unquoted field
// NULL; the modifiers "coldel<c>", "chardel<c>" and "decpt<c>" (decimal
// point), separated by blanks, change the three characters.
//
// Import: the action "INSERT INTO <table> [(<columns>)]" or "REPLACE INTO
// ..." (REPLACE deletes the table's rows first, in the same unit of work);
// names pass the identifier check and values are bound, never pasted. A
// row the store refuses is rejected (line, SQLCODE and SQLSTATE in the
// message file) and the import goes on, ending with SQLU_RC_ROWS_REJECTED.
// Export: the action is the SELECT whose rows are written.
//
// Refusals: SQLU_RC_FILE_TYPE (another file type), SQLU_RC_MODIFIER (an
// unknown modifier), SQLU_RC_NOT_SUPPORTED (INSERT_UPDATE, CREATE, LOB
// columns, column methods other than 'D' and 'P', a caller action other
// than 0), SQLU_RC_FILE_OPEN (a data or message file that cannot be
// opened), SQLU_RC_NO_CONNECTION (no current connection). Data files are
// created 0640 and message files replaced, never through a link.
#pragma once
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif
#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The authorities of the calling process's user (sqluadau): 16-bit flags,
// 1 when held. The user holds system administration when it owns the
// instance (its folder), and an authority through a group when one of its
// groups (getgrouplist) is the SYSADM_GROUP, SYSCTRL_GROUP or
// SYSMAINT_GROUP of the attached, else the current instance's dbm.cfg
// (names compared without case). The database authorities come from a
// connected database's grants: 0 without a connection.
struct sql_authorizations {
    int16_t sql_authorizations_len;  //  0  the caller sets it: 58
    int16_t sql_sysadm_auth;         //  2
    int16_t sql_dbadm_auth;          //  4
    int16_t sql_reserved6[3];        //  6  further database authorities
    int16_t sql_sysadm_grp_auth;     // 12
    int16_t sql_dbadm_grp_auth;      // 14
    int16_t sql_reserved16[3];       // 16  further database authorities through a group
    int16_t sql_sysctrl_auth;        // 22
    int16_t sql_sysctrl_grp_auth;    // 24
    int16_t sql_sysmaint_auth;       // 26
    int16_t sql_sysmaint_grp_auth;   // 28
    int16_t sql_reserved30[14];      // 30  further database authorities
};
#define SQL_AUTHORIZATIONS_SIZE 58
static_assert(sizeof(struct sql_authorizations) == SQL_AUTHORIZATIONS_SIZE, "the authority record is 58 bytes");
static_assert(offsetof(struct sql_authorizations, sql_sysmaint_grp_auth) == 28, "sql_sysmaint_grp_auth");
// A record whose length is not 58 answers SQLE_RC_PARAMETER_NOT_VALID naming
// "sql_authorizations_len"; no instance, SQLE_RC_NO_INSTANCE.
int sqluadau(struct sql_authorizations* authorizations, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
#ifdef __cplusplus
extern "C" {
#endif
#define SQLU_RC_NO_CONNECTION (-1024)
#define SQLU_RC_FILE_TYPE (-3012)       // %1: the file type
#define SQLU_RC_NOT_SUPPORTED (-3018)   // %1: what
#define SQLU_RC_FILE_OPEN (-3025)       // %1: the file
#define SQLU_RC_MODIFIER (-3047)        // %1: the modifier
#define SQLU_RC_ROWS_REJECTED 3107
// A delimited name that is not one: no quotes around it, a lone quote
// inside, a character cut by the closing quote, or no room for it.
#define SQLU_RC_DELIMITED (-10)
// The column methods of a column descriptor.
#define SQL_METH_N 'N'   // names
#define SQL_METH_P 'P'   // positions (from 1) of the file's fields
#define SQL_METH_L 'L'   // locations
#define SQL_METH_D 'D'   // the default: the fields in order
// A counted text: its length in bytes, then the text (not terminated).
struct sqlchar {
    uint16_t length;
    char data[1];
};
// A LOB path (media type 'L') or LOB file (media type 'C') list.
struct sqlu_media_entry {
    uint32_t reserve_len;
    char media_entry[216];
};
struct sqlu_location_entry {
    uint32_t reserve_len;
    char location_entry[256];
};
// The statement of a load from a query (media type 'Q'): its text and length.
struct sqlu_statement_entry {
    uint32_t length;
    char* pEntry;
};
struct sqlu_media_list {
    char media_type;
    int32_t sessions;
    union {
        struct sqlu_media_entry* media;
        struct sqlu_location_entry* location;
        struct sqlu_statement_entry* statement;
        void* other;
    } target;
};
// A column descriptor: for method 'P' each entry's length is a position.
struct sqldcoln {
    int16_t dcolnlen;
    char* dcolnptr;
};
struct sqldcol {
    int16_t dcolmeth;
    int16_t dcolnum;
    struct sqldcoln dcolname[1];
};
// The import's input (12 bytes) and output (28 bytes), the export's output
// (8 bytes); sizeOfStruct is the record's size.
struct sqluimpt_in {
    uint32_t sizeOfStruct;
    uint32_t commitcnt;
    uint32_t restartcnt;
};
struct sqluimpt_out {
    uint32_t sizeOfStruct;
    uint32_t rowsRead;
    uint32_t rowsSkipped;
    uint32_t rowsInserted;
    uint32_t rowsUpdated;
    uint32_t rowsRejected;
    uint32_t rowsCommitted;
};
struct sqluexpt_out {
    uint32_t sizeOfStruct;
    uint32_t rowsExported;
};
// Imports `dataFile`. The restart count skips that many rows, the commit
// count commits after every that many rows; the end of the file commits.
int sqluimpr_api(const char* dataFile, struct sqlu_media_list* lobPaths, struct sqldcol* columns,
                 struct sqlchar* action, const char* fileType, struct sqlchar* modifiers, const char* messageFile,
                 int16_t callerAction, struct sqluimpt_in* input, struct sqluimpt_out* output,
                 int32_t* nullIndicators, void* reserved, struct sqlca* ca);
// The application's code page, for the utilities' text rules: 0, or the
// code-page service's reason code.
int sqlurgds(uint32_t* codepage);
// A delimited name without its double quotes, doubled quotes inside made
// one, into `out` of `size` bytes (terminated), read in `codepage`: 0, or
// SQLU_RC_DELIMITED.
int sqlurdel(const char* delimited, size_t length, char* out, size_t size, uint32_t codepage);
// Exports the rows of the SELECT in `action` into `dataFile`.
int sqluexpr_api(const char* dataFile, struct sqlu_media_list* lobPaths, struct sqlu_media_list* lobFiles,
                 struct sqldcol* columns, struct sqlchar* action, const char* fileType, struct sqlchar* modifiers,
                 const char* messageFile, int16_t callerAction, struct sqluexpt_out* output, void* reserved,
                 struct sqlca* ca);
#ifdef __cplusplus
}  // extern "C"
#endif
static_assert(sizeof(struct sqlu_media_entry) == 220, "LOB path entry");
static_assert(sizeof(struct sqlu_location_entry) == 260, "LOB file entry");
static_assert(sizeof(struct sqluimpt_in) == 12, "import input");
static_assert(sizeof(struct sqluimpt_out) == 28, "import output");
static_assert(sizeof(struct sqluexpt_out) == 8, "export output");
