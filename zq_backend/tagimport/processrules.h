// The import rules of processes ("PROCESS": Process) and of the relation
// kinds of their cascades: to a step on success and on failure (PRPOSTBV,
// PRFAILBV) and to a process on success, on failure and either way
// (PRPOSTPR, PRFAILPR, PRUCONPR).
//
// Only a process new in this run takes the file's modeler positions
// ("GUIPOSNS", whose names the run's end turns into object ids) and its
// graphics data, which travel in a side file ("RZTSQLEN" announces the
// length, a later "RZTSQL" names the file); an existing process keeps its own.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void Process_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC Process_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Steps, tables and security groups (already related is no failure) and
// schedules, which the process creates; any other target is 13227.
void Process_addRel(DIRBase*& this_obj, ZQ_Obj* target);

// Already there is no failure; a target of another class is passed over.
void PRpostbv_add(DIRBase*& this_obj, ZQ_Obj* target);
void PRfailbv_add(DIRBase*& this_obj, ZQ_Obj* target);
void PRpostpr_add(DIRBase*& this_obj, ZQ_Obj* target);
void PRfailpr_add(DIRBase*& this_obj, ZQ_Obj* target);
void PRuconpr_add(DIRBase*& this_obj, ZQ_Obj* target);
