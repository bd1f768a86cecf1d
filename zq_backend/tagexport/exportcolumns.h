// The exporters of a table's columns (COLUMN), its primary key (RZTPKEY)
// and the key maps of a primary or foreign key (RZTKYMAP), each written
// once (Tag_ExpList) and tied by CONTAIN records: the table to its columns
// and its primary key, a key to its key maps, a key map to each side it
// has (a MAPPCOL frame for its primary-key column, a MAPFCOL frame for its
// foreign-key column, each holding the map's key) and each side to its
// column.
//
// A key map's column that is not in the control database, or whose table
// is not, is passed over with a warning comment (its side is not written);
// a key map that cannot be read fails the run. Each returns 0; failures
// are thrown as ZQRC.
#pragma once

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class Attribute;
class KeyMap;
class PrimaryKey;

// tableKeys: the key list of the column's (key's) table.
ZQRC export_Attribute(Tag_File& file, Attribute& column, const Euit_ParmList& tableKeys);
ZQRC export_PrimaryKey(Tag_File& file, PrimaryKey& key, const Euit_ParmList& tableKeys);
// keyKeys, keyType: the key list and object type (23 or 24) of the map's key.
ZQRC export_KeyMap(Tag_File& file, KeyMap& map, const Euit_ParmList& keyKeys, int keyType);
// The key maps of a primary or foreign key in their order, each through
// export_KeyMap.
void export_key_maps(Tag_File& file, DIRBase& key, const Euit_ParmList& keyKeys);
// The RZTPKEY or RZTFKEY object of a key: NAME, SHRTDESC, KEYID.
void export_key_object(Tag_File& file, DIRBase& key);
// The column that a read of a part's column gave (found, rc); null when
// there is none, and null with a warning comment ("skipping the " what ": "
// whose " is not ...", whose naming the column as "its column") when the
// column, or its table, is not in the control database. Any other failure
// is thrown.
Attribute* column_in_database(Tag_File& file, const ZQSTRING& what, const ZQSTRING& whose, Attribute* found,
                              const ZQRC& rc);
