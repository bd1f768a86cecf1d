// The import rules of warehouse programs: program definitions ("RZTPROGF",
// ProgFunc) with their program type, parameters, agent sites and the source
// of a stored procedure, and program parameters ("RZTPARM", ProgParm).
//
// A definition that the control database holds already (a built-in one
// included) is found by its name and updated, never created again; the
// object index removed its parameters, so those of the file replace them.
// A definition without "PGMTYPE" keeps the type it has (a new one has none,
// which the checkpoint's validation refuses).
//
// The program name ("PGMNAME") and a parameter's value ("PRMDATA") are
// stored as the tag file gives them: only trusted files are imported. A
// parameter of type PASSWORD takes no value from the file: it is stored
// empty, and its value is written to no log.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "Euit_Tag.h"
#include "ZQRC.h"

class ZQ_Obj;

// "PGMTYPE" keeps the program type of that number for the store: 13235
// when there is none.
void ProgFunc_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates or updates the definition, then relates it to the kept type.
ZQRC ProgFunc_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Parameters, agent sites and the stored procedure's source; a program
// instance is related by its step and passed over here.
void ProgFunc_addRel(DIRBase*& this_obj, ZQ_Obj* target);

// A program instance ("RZTAGGRF") takes its parameters; its step creates
// it (its other parameters are ignored: the empty set rule).
void AggreFunc_addRel(DIRBase*& this_obj, ZQ_Obj* target);

void ProgParm_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Always a new parameter row.
ZQRC ProgParm_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// True for the value of a PASSWORD parameter's "PRMDATA", which no log shows.
bool ProgParm_hidesValue(const Euit_Tag& instance, const Euit_Parm& parm);
