// The import rules of program groups ("RZTUDPGR", UDPGrouping) and subjects
// ("INFOGRPS", Subject).
//
// A program related to a built-in group (one whose maker-defined flag is
// set) becomes a built-in program: the flag is written with its row.
//
// A step related to a subject is placed into a process of that subject: the
// step's own process, else the subject's process of this run, else a new
// process with a default name, given the subject's security groups. That
// process gets the step and its tables, and every later step and security
// group related to the subject (ZQ_Obj keeps it in the object index).
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void UDPGroup_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC UDPGroup_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Programs only.
void UDPGroup_addRel(DIRBase*& this_obj, ZQ_Obj* target);

void Subject_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC Subject_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Steps, security groups and processes.
void Subject_addRel(DIRBase*& this_obj, ZQ_Obj* target);
