// The exporter of steps (RZTSAVU), export_BV: the step with everything it
// needs written before it and the records that tie it to them after it,
// each object once (Tag_ExpList). Reached from its process's exporter
// (exportprocesses.h), from a process's notification steps, from the
// cascades, and from itself for the steps a step reads from.
//
// Before the step, in this order: its process (unless the caller is
// exporting it: that exports the step itself, so the call then ends), its
// child steps (the other steps that write a table the step reads) when the
// options ask for them, its warehouse target and source, its output table,
// its input tables (each one whose source is a warehouse target, and every
// one when the options ask for source tables), its program-managed and
// hidden tables, its agent site, the security groups it notifies, and the
// program of its instance.
//
// The RZTSAVU object: NAME, SHRTDESC, LONGDESC, RZTCMPOS (N for an atomic
// step), RZTRQSCH, RZTCONTA, UGUSTFLG, UPDTSTMT (only with UGUSTFLG Y, then
// also empty), DEPDFLAG, RZTRTRYI and RZTRTRYC (when they can be read),
// RZTSELGN, RZTSELST (only with RZTSELGN N, then also empty), RZTEXPOP,
// RZTBVTYP, RZTSQLW, RZTDIST, RZTGROUP, RZTGBCLS (its parentheses and line
// breaks encoded, as the import reads it), RZTAVING, RZTRQDAT, RZTCOMIT,
// RZTCROWS, HASSCHED (Y, only for a step with schedules when the options
// ask for schedules), MULTDRFL, RZTSQLFR, and for a step with a statement
// RZTSQLEN and RZTSQL: its bytes, as stored, go into the next side file.
//
// After it: the process's CONTAIN record to the step; BVTARIR and BVSRCIR
// records to its warehouse target and source; a BVOUTTBL relation object
// and its records for the first output table, a BVINPTBL one for each
// input table (exported or not) and a BVUDPOUT one for each
// program-managed table; one BVHIDTBL relation object for the hidden
// tables and a record to each; the step's parts (exportstepparts.h); a LINK
// record to its agent site; and when the options ask for schedules, its
// schedules with their records and one BVNTFYSG relation object with a LINK
// record to each notified group. Then a checkpoint.
//
// A step without a process is passed over with a warning comment and is
// not listed. Returns 0; every failure (a read, a side file that cannot be
// made: 13001 with method "export_BV", a value that cannot be written) is
// thrown as ZQRC.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"
#include "exporttable.h"

class BusinessView;

// forProcess: the caller is exporting the step's process.
ZQRC export_BV(Tag_File& file, BusinessView& step, bool forProcess, const ExportOptions& options);
