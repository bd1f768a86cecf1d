// The cascades of the listed steps and processes: the pass that the export
// run makes after the control file's sections (export_all_cascades), and
// what it writes for each step and process.
//
// A step starts other steps when it succeeds and when it fails; a process
// starts other processes when it succeeds, when it fails, and in either
// case. Each such cascade is carried by two records through a relation
// object of its kind: the owner to the object (BVPOSTBV, BVFAILBV for a
// step; PRPOSTPR, PRFAILPR, PRUCONPR for a process), written once per owner
// and kind just before its first target, and the object to each target,
// all CONTAIN. Two switches of the run govern them:
//
//   cascades  every target is exported (with what it needs) before the
//             records; off, only a target step of a type-3 process is
//   cascrel   a record is written for every target; off, only for one
//             that the export list holds
//
// Each kind's records end with a checkpoint, written or not. An owner's
// cascades are written once (the list's cascade mark). The passes walk the
// list by position, so what a pass exports is visited by the same pass: a
// chain A to B to C is exported whole, and a cycle ends at the marks.
//
// A cascade whose target step belongs to no process is passed over with a
// warning comment (neither the target nor a record is written). A listed
// step or process is read back by its id (a name holding the text ":NL. "
// would not find it). Every failure ends the run: a listed step or process
// that cannot be read back, a cascade list that cannot be read, a target's
// export.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"
#include "exporttable.h"

class BusinessView;
class Process;

// The pass over the listed processes, then over the listed steps.
ZQRC export_all_cascades(Tag_File& file, const ExportOptions& options);
ZQRC export_Process_cascades(Tag_File& file, Process& process, const ExportOptions& options);
ZQRC export_BV_cascades(Tag_File& file, BusinessView& step, const ExportOptions& options);

// The relation object of the kind holding the owner's key list, and the
// record from the owner (a step, a process) to it.
void export_BVRel(Tag_File& file, const Euit_ParmList& stepKeys, int relType);
void export_ProcessRel(Tag_File& file, const Euit_ParmList& processKeys, int relType);
