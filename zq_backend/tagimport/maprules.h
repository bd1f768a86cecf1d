// The import rules of a step's column maps ("RZTBVMAP": Map) and of their
// column roles ("MAPINCOL", "MAPOTCOL"). A map has no store rule: its step's
// relation to it creates it, so the relations of a map come after that one.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void Map_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// The map's correlation ("CORRELNM"); any other target is 13227.
void Map_addRel(DIRBase*& this_obj, ZQ_Obj* target);
// The map's input and output column: a target that is no column is 13227.
void Mapincol_add(DIRBase*& this_obj, ZQ_Obj* target);
void Mapotcol_add(DIRBase*& this_obj, ZQ_Obj* target);
