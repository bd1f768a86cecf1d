// The translation of the modeler positions of the processes that a run
// created. The positions name each step and table of the process by its
// object id; the tag file carries them with names instead, as entries of
// parameters: "OHDR(S:) NAME(step) VALU(rest)" for a step and
// "OHDR(D:) DBNAME(source) OWNER(owner) TABLES(table) VALU(rest)" for a
// table. After the run's last checkpoint each becomes "S:" (or "D:"), the
// object's id in this control database, the rest and a blank.
//
// An entry whose object is not here, and one that is malformed (cut short,
// or without its value), becomes the marker and the placeholder
// "8888888888:8" and a blank, and the import log names it. An entry that
// does not begin with OHDR, or a step entry without NAME, ends the
// translation; an unknown marker ends it with a line in the import log. The
// entries before the end are stored; an empty result leaves the positions
// as they are.
#pragma once

#include "ZQRC.h"

class Process;

// Translates every process that the object index marked, then every
// process of the control database whose positions an earlier run left in
// the name form (it ended before its translation: a cut file, a killed or
// failed import); a process that cannot be read back ends the walk, its
// failure thrown.
ZQRC translate_rztids();

// Translates and updates one process read from the control database
// (whose update's result is not used). Always success.
ZQRC translate_procRZTIDs(Process& this_process);
