// What a connection runs, per back end, to make "prefix.table" usable and to
// claim a resource of a prefix (ZQOdbcConnect::openSchema, claimExclusive):
//
//   SQLite      attach the data source's ControlFile under the prefix (one
//               prefix per connection), in WAL mode; a claim is a lock on
//               the file "<ControlFile>-<resource>.lock" (created 0600).
//               The data source of an engine store database (KvtSchemaFolder)
//               holds the prefix in "<folder>/<PREFIX>.db" instead
//   PostgreSQL  the prefix is a schema, created when missing (looked up
//               first: a user without the right to create schemas can still
//               use one that exists); a claim is a session advisory lock
//               keyed by the hash of "prefix.resource"
//   standard    nothing to open; every claim is granted
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

ZQRC openBackEndSchema(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// SQLite: attaches file under schema, in WAL mode; elsewhere nothing.
ZQRC attachBackEndFile(ZQOdbcConnect& connection, const ZQSTRING& schema, const ZQSTRING& file);

// claimed is false when another connection, of any process, holds the
// claim. lockFile receives a descriptor that holds the claim until it is
// closed, or -1 when the claim needs none.
ZQRC claimBackEndResource(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                          const ZQSTRING& resource, bool& claimed, int& lockFile);
