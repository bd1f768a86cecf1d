// The exporter of run schedules (RZTSCHED) of steps and processes, each
// written once (Tag_ExpList), and the owner's CONTAIN record to each.
//
//   RZTSCHED  NAME, SCHTYPE, SHRTDESC, SCHDAYOW, SCHYEAR, SCHMONOY, SCHDAYOM,
//             SCHHOUR, SCHMIN, SCHSEC, SCHTIME, SCHFTYPE, SCHDATES, SCHDAYS,
//             SCHENDDY, SCHENDMN, SCHENDYR. The type comes before the fields
//             it resets when it is read back.
//
// NAME and SCHTIME are the values of the schedule's key list (TagX_Obj.h),
// so the object and the records that name it agree: NAME is the schedule's
// own name, or that of its step, else of its process, in each case encoded
// once. The month, day, hour, minute and second are written in the
// two-digit form. A year is written as the calendar year when the stored
// count of years since 1900 is above 0; a count of 0 or below (an unset end
// date) is written as the count itself, which is how the import reads it
// back. No checkpoint of its own.
//
// Each returns 0 or nothing; a failure (a read, a listing of a process's
// schedules, a value that cannot be written) is thrown as ZQRC.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class BVSchedule;
class BusinessView;
class Process;

// The RZTSCHED object, unless written before.
ZQRC export_BVSchedule(Tag_File& file, BVSchedule& schedule);
// Each schedule of the step (of the process) and the owner's record to it.
void export_schedules(Tag_File& file, BusinessView& step, const Euit_ParmList& stepKeys);
void export_schedules(Tag_File& file, Process& process, const Euit_ParmList& processKeys);
