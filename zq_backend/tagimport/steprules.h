// The import rules of steps ("RZTSAVU": BusinessView) and of the relation
// kinds whose source is a step (BVOUTTBL, BVINPTBL, BVUDPOUT, BVPOSTBV,
// BVFAILBV, BVNTFYSG, BVHIDTBL, BVSRCIR, BVTARIR and the obsolete BVPARENT).
//
// A step creates its own parts through its relations: its aliases,
// schedules, column maps, column links and program instance are stored by
// the step's relation to them, which then marks them stored in the index.
// The step's statement bytes travel in a side file: "RZTSQLEN" announces
// their length, a later "RZTSQL" names the file.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void BusinessView_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates a new step; an existing one of population type 12 is put into
// production, then updated.
ZQRC BusinessView_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Aliases, schedules, the warehouse target, column maps, the agent site, the
// program instance and column links; a security group is accepted and
// relates nothing; any other target is 13227.
void BusinessView_addRel(DIRBase*& this_obj, ZQ_Obj* target);

// The rules of the step's relation kinds; each passes over a target of a
// class it does not take.
void BVparent_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVouttbl_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVinptbl_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVudpout_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVpostbv_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVfailbv_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVntfysg_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVhidtbl_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVsrcir_add(DIRBase*& this_obj, ZQ_Obj* target);
void BVtarir_add(DIRBase*& this_obj, ZQ_Obj* target);
