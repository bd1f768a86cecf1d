// The import rules of column links ("RZTATLNK", AttributeLink): the join,
// where and having conditions of steps and star schemas, tied to their first
// and second column by the roles "ATLATTR1" and "ATLATTR2".
//
// A link is always new: "ATLDIRID" names it within the file only. It is
// stored when its own tag set ends, so it exists when its column relations
// come. A role's target must be a column: any other object is refused with
// 13227 before it is used as one.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

// Links have no short or long description: those parameters are ignored.
void AttributeLink_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates a new link; nothing is written for one the run stored already.
ZQRC AttributeLink_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// The link's first (second) column; a repeated relation is not tolerated.
void Atlattr1_add(DIRBase*& this_obj, ZQ_Obj* target);
void Atlattr2_add(DIRBase*& this_obj, ZQ_Obj* target);
