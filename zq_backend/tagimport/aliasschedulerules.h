// The import rules of a step's aliases ("RZTBVALI": BVAlias) and of the
// schedules of steps and processes ("RZTSCHED": BVSchedule). Both only
// collect values: the owner's relation to them creates them.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void BVAlias_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);

// A value the schedule refuses (3700 to 3703, 3829 to 3831, 3843 to 3845)
// is thrown with the parameter's name as token 1. "SCHTIME" is the
// schedule's key only ("YYYY-MM-DD-hh:mm:ss.000000"): it sets nothing, and
// one of another form is named in the import log.
void BVSchedule_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);

// True for a schedule time stamp "YYYY-MM-DD-hh:mm:ss.ffffff" (digits where
// the letters stand).
bool isScheduleTime(const ZQSTRING& text);
