// The exporters that the export run calls: one per section of the control
// file, taking the definition the run loaded by its name, and the two passes
// at the end of the run. Each writes its objects (and what they need, each
// once through Tag_ExpList) into the tag file and returns 0, or the failure
// that ends the run; failures it raises are thrown as ZQRC.
//
// The program's table (exportTable) names an exporter for each kind the
// program can export. A section whose exporter is null fails the run with
// 13104 for each definition it names; a null pass has nothing to write.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"

class InformationResource;
class Process;
class StarSchema;
class UDPGrouping;

// The switches of a run, as the control-information object records them.
struct ExportOptions {
    bool schedules = false;  // SCHEXP: schedules of steps and processes
    bool sources = true;     // SOUREXP: source tables of steps
    bool bvs = true;         // CHILDEXP: dependent steps of exported steps
    bool cascades = true;    // CASCADXP: steps and processes cascaded to
    bool cascrel = false;    // SCUTSXP: cascade relations
};

struct ExportTable {
    // "<IR>": a warehouse source or target with its tables and files.
    ZQRC (*source)(Tag_File&, InformationResource&) = nullptr;
    // "<PROC>": a process with its steps, under the switches.
    ZQRC (*process)(Tag_File&, Process&, const ExportOptions&) = nullptr;
    // "<SCHEMA>": a star schema with its tables and conditions.
    ZQRC (*starSchema)(Tag_File&, StarSchema&) = nullptr;
    // "<UDP>": a program group with its programs.
    ZQRC (*programGroup)(Tag_File&, UDPGrouping&) = nullptr;
    // After the sections: the cascades of the listed steps and processes.
    ZQRC (*cascades)(Tag_File&, const ExportOptions&) = nullptr;
    // Last: the foreign keys of the listed tables.
    ZQRC (*foreignKeys)(Tag_File&) = nullptr;
};

// The program's exporters.
const ExportTable& exportTable();
