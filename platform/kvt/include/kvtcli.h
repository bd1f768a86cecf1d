// The CLI extras of libkvtcli.so, beside the ODBC calls.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The engine's SQL code for one ODBC diagnostic: the SQLSTATE (its first five
// characters; no terminator needed), the driver's native code and its message
// text (or null). The same table as the first family's normaliseSqlCode
// (sqlerrors.h): 0 for success and warning states, 100 for no data; a
// failure from the SQLSTATE where it is specific, else from the driver's text
// and code; without a match (or without a state) the generic failure -9999,
// never the native code, which the caller keeps beside it.
int kvtcliNormaliseSqlCode(const char* sqlstate, long native_error, const char* message);

// The memory blocks of the JDBC natives' converted texts, from a pool of
// the CLI's in the layer's allocator: CLI_memAllocJDBC sets *block to a
// block of `size` bytes (at least 1) and answers 0, or sets it to null and
// answers 1 when there is no memory; CLI_memFreeJDBC gives back the block
// *block names (null: nothing) and sets *block to null.
unsigned short CLI_memAllocJDBC(void** block, unsigned long size);
void CLI_memFreeJDBC(void** block);

// The driver manager's handle that the calls of `connection` (a CLI
// connection handle, SQLHDBC) reach: its own, or that of the connection it
// stands over (KVTCLI_ATTR_KEEP_CONNECTIONS, an XA session); a handle that
// is not the CLI's is answered as it is. For a caller's own driver-manager
// calls on the connection, which the CLI neither records nor counts.
void* kvtcliDriverConnection(void* connection);

struct sqlca;
// Makes the catalog of a new, empty SQL-store database (SYSCAT, SYSJQZ and
// their rows, the default buffer pool and table spaces, the creator's
// schema and authorities) on `connection`, a connected CLI connection
// handle (SQLHDBC) of the database's data source, as the connection's
// authorization id. `table_spaces` holds `count` (at most 3) CREATE
// TABLESPACE statements for SYSCATSPACE, TEMPSPACE1 and USERSPACE1 in that
// order; a null or empty one, or one left out, gets a path container of the
// engine's naming under the database folder. One transaction: on a failure
// nothing is left. Answers the sqlca's SQLCODE (0, or the failure's).
int kvtcliCreateStoreCatalog(void* connection, const char* const* table_spaces, int count, struct sqlca* ca);

// A package as the static-SQL bind makes it: a section's text is null for a
// dynamic section (prepared at run time).
struct kvtcli_package_section {
    unsigned short number;
    const char* text;
};
struct kvtcli_package {
    const char* collection;  // NULLID
    const char* name;
    const char* token;       // the consistency token
    const char* isolation;   // RR, CS, UR or RS
    const char* blocking;    // U unambiguous, B all, N none
    unsigned int count;
    const struct kvtcli_package_section* sections;
};
// Replaces the package's rows of SYSCAT.PACKAGES, STATEMENTS and
// PACKAGEAUTH on `connection` (a connected CLI connection handle of an
// SQL-store data source) in one unit, as the connection's authorization id:
// a transaction of its own, or a savepoint of the connection's unit of
// work. Answers the sqlca's SQLCODE: 0, +25 when sections whose texts the
// store could not prepare were stored as they stand (their numbers the
// token), or the failure's.
int kvtcliBindStorePackage(void* connection, const struct kvtcli_package* package, struct sqlca* ca);

// The statistics of a table of an SQL-store database on `connection` (a
// connected CLI connection handle of its data source): the back end's
// ANALYZE of the table, and its rows and the time into CARD and
// STATS_TIME of its SYSCAT.TABLES row, in one unit (a transaction of its
// own, or a savepoint of the connection's unit of work). `schema` null or
// empty: the connection's authorization id. The `count` indexes
// (`index_schemas[i]` null or empty: the table's schema) must be indexes of
// the table. Names as the catalog holds them. Answers the sqlca's SQLCODE:
// 0, -204 for a table or index that is not there, or the back end's failure.
int kvtcliStoreStatistics(void* connection, const char* schema, const char* table, unsigned int count,
                          const char* const* index_schemas, const char* const* indexes, struct sqlca* ca);
// The reorganisation of a table of an SQL-store database on `connection`:
// SQLite's VACUUM of the schema file it lives in, PostgreSQL's VACUUM FULL
// of the table, or with an index CLUSTER of the table by the index. Neither
// runs inside a transaction: the connection's unit of work is committed
// first, as a utility does, and its commit setting comes back after.
// Answers the sqlca's SQLCODE: 0, -204, or the back end's failure.
int kvtcliStoreReorganize(void* connection, const char* schema, const char* table, const char* index_schema,
                          const char* index, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
