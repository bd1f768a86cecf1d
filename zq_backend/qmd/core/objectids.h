// The control database's one allocator of object ids, and the blocks of ids
// that inserts take their ids from. Ids keep the ten-digit form; writers in
// different processes never draw the same id.
//
//   PostgreSQL  the sequence prefix.objectids: never waits for another unit
//               of work and never gives a number twice, even when the work
//               that drew it is rolled back.
//   SQLite      the one-row table prefix.OBJECTIDS with an AUTOINCREMENT
//               key, written in the caller's unit of work: SQLite has one
//               writer at a time, and a number drawn in work that is rolled
//               back was never stored anywhere, so it is drawn again.
//
// An ordinary insert takes its id from a block that its connection's session
// holds for the prefix (nextObjectId), so that the allocator's statements
// run once per block rather than once per insert. A block drawn on SQLite in
// work that is then rolled back (whole or to a savepoint) is never used
// again: its ids went back to the allocator. Once the work that drew it is
// committed, the rest of the block stays good in later units of work.
//
// Other databases have no allocator: the calls fail with 2012.
#pragma once

#include <cstddef>
#include <vector>

#include "DIRId.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Ids an ordinary insert's block holds.
inline constexpr std::size_t kObjectIdBlock = 100;

// Creates the allocator under the prefix; its first id is 0000000001.
ZQRC createObjectIdAllocator(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Drops it; an allocator that is not there counts as dropped.
ZQRC dropObjectIdAllocator(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Draws count new ids at once, on the connection, for a writer that needs
// many (a bulk copy of columns, maps and keys); they are the caller's alone.
ZQRC allocateObjectIds(ZQOdbcConnect& connection, const ZQSTRING& prefix, std::size_t count,
                       std::vector<DIRId>& ids);
// The next id for an insert, from the block of the connection's session;
// a block used up, or lost to a rollback, is replaced by a new draw.
ZQRC nextObjectId(ZQOdbcConnect& connection, const ZQSTRING& prefix, DIRId& id);
// Makes every later id at least atLeast (ids stored by other means, such as
// an older release's random ids, are thereby skipped); the session's block
// gives up the numbers below it.
ZQRC advanceObjectIds(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                      unsigned long long atLeast);
