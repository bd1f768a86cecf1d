// The exporters of processes (PROCESS), the "<PROC>" section's, and of
// subject areas (INFOGRPS), each written once (Tag_ExpList).
//
// export_Process, for an ordinary process (type 1): its subject area
// (export_Sub) and its security groups first, then the PROCESS object:
// NAME, SHRTDESC, LONGDESC, CONTACT, SCHACTVD, PRCTYPE, RZTSQLEN and RZTSQL
// for a process with graphics data (its bytes, as stored, go into the next
// side file) and GUIPOSNS, its positions text with its ids rewritten to
// names (guipositions.h); then the subject area's CONTAIN record to it and
// its LINK record to each group. The two processes of types 2 and 3 that
// every control database holds from its set-up are not written as objects,
// nor their subject areas and groups. For every type: its tables (each one
// whose source is a warehouse target, and every one when the options ask
// for source tables) with a LINK record to each, exported or not; its steps
// (exportsteps.h; none for type 3); with schedules, its schedules and their
// records; a checkpoint; then the notification steps it starts when it
// succeeds (fails), each through the step exporter, and one PRPOSTBV
// (PRFAILBV) relation object with a LINK record from the process to it and
// one from it to each of those steps that the file holds, and a checkpoint.
//
// export_Sub: the INFOGRPS object (NAME, SHRTDESC, LONGDESC, CONTACT), each
// of its security groups with the subject's CONTAIN record to it, and a
// checkpoint.
//
// A process whose subject area is not in the control database is written
// without one, with a warning comment (an empty subject area would read
// back as a subject without a name); a positions entry that cannot be
// written whole is named in a warning comment. Each returns 0; every
// failure (a read, a listing of the process's tables, steps, schedules or
// notification steps, a side file that cannot be made: 13001 with method
// "export_Process", a value that cannot be written) is thrown as ZQRC.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"
#include "exporttable.h"

class Process;
class Subject;

ZQRC export_Process(Tag_File& file, Process& process, const ExportOptions& options);
ZQRC export_Sub(Tag_File& file, Subject& subject);
// The notification steps and their records (what export_Process ends with).
ZQRC export_process_notification_cascades(Tag_File& file, Process& process, const ExportOptions& options);
