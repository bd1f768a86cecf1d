// The import rules of star schemas ("STARSCHM", StarSchema: tables and the
// join conditions between them), OLAP cubes ("OLAPCUBE", OLAPCube: tied to
// the steps that fill them) and table correlations ("CORRELNM",
// DRCorrelation: the name under which a step's SQL names one of its tables).
//
// A star schema or cube of the file's name is updated in place (the object
// index has removed a star schema's tables, which the file relates again);
// a correlation is always new: "KEYID" names it within the file only.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

// "HOSTDBNM" is taken as written.
void StarSchema_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC StarSchema_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Tables (a repeated relation tolerated) and column links (not tolerated).
void StarSchema_addRel(DIRBase*& this_obj, ZQ_Obj* target);

void OLAPCube_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC OLAPCube_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// The step that fills the cube takes it; only a row the database refuses
// as a duplicate counts as related already.
void OLAPCube_addRel(DIRBase*& this_obj, ZQ_Obj* target);

// "NAME" is the correlation name; every other parameter is ignored.
void Correlnm_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC Correlnm_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Its step and its table; only a duplicate row counts as related already.
void Correlnm_addRel(DIRBase*& this_obj, ZQ_Obj* target);
