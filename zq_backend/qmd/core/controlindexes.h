// The indexes of the control tables (controlddl.h), which carry no keys of
// their own: the object-id indexes on rztid make a second row with an id
// fail with -803, which the insert of a new object relies on, and the name
// indexes keep names unique where a table has one. One index is not unique:
// the users' user ids (zquser3), which the log-on looks up.
//
// A chain: createIndx makes the base indexes and calls createNewIndxR3,
// which makes the release-3 indexes and calls createNewIndxR6, which brings
// a schema to release 6 (drops four older indexes, fills the long-name
// columns of existing rows, deletes column rows that no relation refers to,
// makes the release-6 indexes). Each stops at the first failure and returns
// it; an index that exists already is a failure (-601), except where the
// chain repeats one of its own or the caller counts it as made. Nothing here commits or rolls back.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// What an index that exists already means to the chain: a failure (the
// set-up of a schema, where it means the schema had them), or an index made
// (the rebuild of some tables, which makes again only the indexes their
// drops took and leaves those of the other tables as they are).
enum class ExistingIndex { Fails, CountsAsMade };

ZQRC createIndx(ZQOdbcConnect& c, const ZQSTRING& schema,
                ExistingIndex existing = ExistingIndex::Fails);
ZQRC createNewIndxR3(ZQOdbcConnect& c, const ZQSTRING& schema,
                     ExistingIndex existing = ExistingIndex::Fails);
ZQRC createNewIndxR6(ZQOdbcConnect& c, const ZQSTRING& schema,
                     ExistingIndex existing = ExistingIndex::Fails);

// The first three of createIndx: the indexes of RZTSTRINGS and RELATIONSHIP,
// which the persistence base reads by.
ZQRC createPersistenceIndexes(ZQOdbcConnect& c, const ZQSTRING& schema,
                              ExistingIndex existing = ExistingIndex::Fails);
