// The foreign keys of the exported tables, written by the pass at the end
// of the run (export_foreign_keys, the run's foreign-key pass): for every
// table in the export list, those added during the pass included, each
// foreign key (RZTFKEY: NAME, SHRTDESC, KEYID) after the table it refers to
// (exported with its columns and primary key when it was not yet, so that
// the pass reaches its foreign keys too), with its LINK record to the
// primary key, its key maps and its table's CONTAIN record, and a
// checkpoint.
//
// The pass finds each listed table again by its source and name: the name
// as listed, then with the table name quoted, then the schema, then both
// (a table without a schema: the first two only). A table that none of them
// finds ends the pass with the not-found failure (3142) thrown.
//
// A foreign key whose primary key, or whose primary key's table, is not in
// the control database is passed over with a warning comment naming it.
// Both return 0; failures are thrown as ZQRC.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class ForeignKey;

// tableKeys: the key list of the foreign key's table.
ZQRC export_ForeignKey(Tag_File& file, ForeignKey& key, const Euit_ParmList& tableKeys);
ZQRC export_foreign_keys(Tag_File& file);
