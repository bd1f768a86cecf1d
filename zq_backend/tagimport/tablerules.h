// The import rules of the tables and files of a source ("TABLES" and its
// synonyms "QORBTABL", "YKWTABLE", "BLOBTABL": DataResource) and of their
// columns ("COLUMN": Attribute). Neither has a store rule of its own: a
// table is stored by its source's relation, a column by its table's.
//
// A table's SAP parameter block travels in a side file beside the tag file:
// "SAPPARML" announces its length, a later "SAPPARM" names the file.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void DataResource_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates (new), updates (existing) or leaves (stored) a column of the
// table; writes a primary or foreign key with the key maps its relations
// collected, unless the table has a matching one (13702 for a conflicting
// one); any other target is 13227.
void DataResource_addRel(DIRBase*& this_obj, ZQ_Obj* target);

void Attribute_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
