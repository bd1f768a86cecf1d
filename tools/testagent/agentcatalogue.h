// The test agent's catalogue answers, on its source connection through
// ODBC's catalogue functions, and its replication queries, run as the
// request sends them. Each fills the reply (a copy of the request) with the
// lists of its code, replacing what the request carried there:
//
//   18  the tables of the table filter list: each record a schema
//       (Qualifier) and a table name or pattern (TableName; empty: all);
//       no record: every table. The filter flag's bit 1 asks for tables,
//       bit 4 for views, neither for both. With bit 0x40000000 also the
//       register query of SQLStmt1 into the replication table list.
//   17  the columns of the tables of the table list (schema and name as
//       for 18): one record each with table name, schema, column name, the
//       ODBC SQL type, scale, precision, nullable flag, remarks and the
//       ordinal position (C type and offset 0).
//   48  as 17, with the primary keys and foreign keys of the same tables.
//   33  the primary-key columns of the tables that the key list names by
//       TableOwner (schema) and TableName, one record per column; those two
//       and TableQualifier carried on, the catalogue's in the underscore set.
//   34  the foreign-key column pairs of the tables that the key list names
//       by FKTableOwner and FKTableName, one record per pair; the rules as
//       their numbers in text.
//   39  the rows of the register query (SQLStmt1): source table, owner,
//       view qualifier, change-data table and owner, before-image prefix
//       and architecture level; capture schema SQLStmt2, database the
//       connection's.
//   49  the first column of every row of SQLStmt1 as capture schemas.
//
// A catalogue whose driver fails gives the ODBC layer's failure, which the
// caller turns into the agent's code. The lists are as long as the
// catalogue answers: the message bounds them when it is sent.
#pragma once

#include "ZQAgentMessage.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Whether the code is catalogue work of this module.
bool isCatalogueCode(int code);
// Runs the request of a catalogue code on the source connection; database
// is the data source the connection was made to.
ZQRC runCatalogue(ZQOdbcConnect& source, const ZQSTRING& database, const ZQAgentMessage& request,
                  ZQAgentMessage& reply);
