// The control database's one allocator of object ids. Every insert of a new
// object takes its id from it, so that writers in different processes, and
// bulk writers, never draw the same id; ids keep the ten-digit form.
//
//   PostgreSQL  the sequence prefix.objectids: never waits for another unit
//               of work and never gives a number twice, even when the work
//               that drew it is rolled back.
//   SQLite      the one-row table prefix.OBJECTIDS with an AUTOINCREMENT
//               key, written in the caller's unit of work: SQLite has one
//               writer at a time, and a number drawn in work that is rolled
//               back was never stored anywhere.
//
// Other databases have no allocator: the calls fail with 2012.
#pragma once

#include "DIRId.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Creates the allocator under the prefix; its first id is 0000000001.
ZQRC createObjectIdAllocator(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Drops it; an allocator that is not there counts as dropped.
ZQRC dropObjectIdAllocator(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// The next id, on the connection.
ZQRC allocateObjectId(ZQOdbcConnect& connection, const ZQSTRING& prefix, DIRId& id);
// Makes every later id at least atLeast (ids stored by other means, such as
// an older release's random ids, are thereby skipped).
ZQRC advanceObjectIds(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                      unsigned long long atLeast);
