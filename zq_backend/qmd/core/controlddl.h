// The data definition of the control database's metadata tables, built
// through the connection's dialect and run statement by statement on the
// caller's connection. Every table lies under the caller's schema; all but
// RELATIONSHIP, RZTSTRINGS and BINARYDATA begin with the five common columns
// (rztid, updated_by, update_ts, name, short_description). Tables carry no
// keys: uniqueness comes from the unique indexes (controlindexes.h).
//
// A table is tried first in the control database's table space where the
// back end has table spaces (ZQOdbcConnect::executeCreateTable), then
// without it; a table that exists already (whatever its columns) counts as
// created. Nothing here commits or rolls back, except
// that createTables records the control database's identity through the
// configuration, which commits the process's shared connection.
//
// Failures come back as the statement's ZQRC from ZQOdbcConnect::executeStmt
// (2012, the engine's SQL code as secondary code, the statement as token 1),
// or as the dialect's refusal of a name that is no plain identifier.
#pragma once

#include <span>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// The CREATE TABLE statement of a metadata table: the five common columns,
// then its own.
ZQRC metadataTableStatement(const SqlDialect& dialect, const ZQSTRING& schema,
                            const ZQSTRING& table, std::span<const SqlColumn> own, ZQSTRING& sql);

// One table of the given name (blanks around it are ignored) with the layout
// that the function's name says, so that a migration can build the layout
// under another name.
ZQRC createRZTSTRINGSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createBVTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createBVAliasTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createBVSCHEDULETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createINFORESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createDATARESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createATTRIBUTETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createCONVERSIONATTRTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createAGENTSITETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createATTRIBUTELINKTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createSECURITYGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createZQUSERTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createUSERFUNCTIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
// The step security links: the common columns, then AESviewAuthority,
// readAuthority and updateAuthority INTEGER.
ZQRC createBVSECURITYTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createPROGFUNC2Table(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createPROGPARMTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createUDPGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createPROGTYPETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createKEYTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createKEYMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createCUSTCALTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createCALDATETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createSUBJECTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createFINDATTRKVTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createPROCESSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createBINARYDATATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createSTARSCHEMATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createOLAPCUBETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
ZQRC createCORRELATIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);
// The stored copy of the enumeration rows (enumTable.h): zqenumType and
// specificEnum INTEGER NOT NULL, stringEquivalent VARCHAR(511) NOT NULL.
ZQRC createEnumTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table);

// The type that the definition of a metadata table here gives its column
// (both names compared without regard to case): false when the table or
// the column is not defined here. The steps' find compares a column by it.
bool metadataColumnType(const char* table, const ZQSTRING& column, SqlType& type);

// The relationship table, in the same way but without counting an existing
// table as created (-601 is returned).
ZQRC createRelationshipTable(ZQOdbcConnect& c, const ZQSTRING& schema);

// The whole metadata schema: RELATIONSHIP (an existing one stops it with
// -601: the schema is there already, and nothing else is attempted), the
// other base tables, the identity row, then createNewTablesR3. The identity
// is the configuration row QMD/CONTROLDATABASEID holding the local time of
// the creation (TimeStamp text form); a row left by an earlier creation in
// the same schema is updated.
ZQRC createTables(ZQOdbcConnect& c, const ZQSTRING& schema);
// The release-3 tables, then createNewTablesR6. Tables that exist are passed
// over, so an upgrade adds only the missing ones.
ZQRC createNewTablesR3(ZQOdbcConnect& c, const ZQSTRING& schema);
// The release-6 tables, the object-id allocator (objectids.h), the
// enumeration table, the step security links (BVSECURITY), and the
// catalog-history table with its grant. An allocator made here for tables
// that hold rows (an upgrade of an older release, whose ids were drawn at
// random) first passes the highest id that they store.
ZQRC createNewTablesR6(ZQOdbcConnect& c, const ZQSTRING& schema);
// Drops every metadata table of the schema (those of older releases too),
// the enumeration table and the object-id allocator; a missing one counts as
// dropped. Stops at the first other failure. The catalog-history table stays.
ZQRC dropTables(ZQOdbcConnect& c, const ZQSTRING& schema);

// The catalog-history table: BXW.HISTORY, one per database whatever the
// number of control schemas in it. On SQLite, where the control file is the
// whole database, it is the table HISTORY of the control schema.
ZQRC catalogHistoryTable(const ZQOdbcConnect& c, const ZQSTRING& schema, ZQSTRING& sql);
