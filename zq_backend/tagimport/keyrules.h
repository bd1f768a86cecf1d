// The import rules of keys: primary keys ("RZTPKEY"), foreign keys
// ("RZTFKEY") and their key maps ("RZTKYMAP"), whose columns arrive through
// the roles "MAPPCOL" and "MAPFCOL". The rules collect a key's parts; the
// table's relation to the key writes it with its key maps (tablerules.h).
//
// A key comes in this order: the key; per key map the key map, its
// "MAPPCOL" (and "MAPFCOL") to column relation, then the key map to role
// relation, then the key to key map relation; last the table to key
// relation.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

// "NAME" and "SHRTDESC" of a primary or foreign key.
void Key_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// A stored key takes the key map at once; a new one leaves it in the
// index's key-map list for the table's relation.
void PrimaryKey_addRel(DIRBase*& this_obj, ZQ_Obj* target);
// As the primary key's; a relation to the primary key it refers to is
// accepted (the index remembers it).
void ForeignKey_addRel(DIRBase*& this_obj, ZQ_Obj* target);

void KeyMap_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates the key map: keys and key maps are never read from the database.
ZQRC KeyMap_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Makes the column that the role's relation recorded the key map's
// primary-key ("MAPPCOL") or foreign-key ("MAPFCOL") column.
void KeyMap_addRel(DIRBase*& this_obj, ZQ_Obj* target);
// The role to column relation: the index has recorded the column already.
void Mappcol_add(DIRBase*& this_obj, ZQ_Obj* target);
void Mapfcol_add(DIRBase*& this_obj, ZQ_Obj* target);
