// The exporters of warehouse programs: program groups (RZTUDPGR), program
// definitions (RZTPROGF) and their parameters (RZTPARM), each written once
// (Tag_ExpList). export_UDPGrouping is the "<UDP>" section's exporter;
// export_UDP is also what a step's exporter calls for the program that
// populates the step, and export_ProgParms what the exporter of a step's
// program instance calls for the instance's parameter values.
//
//   RZTUDPGR  NAME, SHRTDESC, LONGDESC, CONTACT, PGRTYPE; a checkpoint.
//   RZTPROGF  after its group, its agent sites and the sources on which it
//             runs as a stored procedure: NAME, PGMNAME, SHRTDESC, LONGDESC,
//             PGMTYPE, PGMFCNAM, PGMCONTA, USERID, PGMBEAN; its parameters;
//             the group's CONTAIN record, a LINK record to each site and a
//             CONTAIN record to each source; a checkpoint.
//   RZTPARM   NAME, SHRTDESC, PRMORDER, PRMDATA, PRMTYPE, PRMID, and the
//             owner's CONTAIN record. A PASSWORD parameter has no PRMDATA
//             line: its value is never read for the export.
//
// Built-in programs and groups are listed but never written: the importing
// control database has its own, which the records name by key. A program
// whose group or program type is not in the control database is passed
// over with a warning comment and is not listed.
//
// Each returns 0; a failure (a read, a listing of a group's programs, a
// value that cannot be written) is thrown as ZQRC.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class ProgFunc;
class ProgParm;
class UDPBaseFunc;
class UDPGrouping;

// The group and each of its programs, in name order.
ZQRC export_UDPGrouping(Tag_File& file, UDPGrouping& group);
// The RZTUDPGR object, unless it is built in or written before.
ZQRC export_UDPGroup(Tag_File& file, UDPGrouping& group);
// The program with what it needs, unless it is built in, written before or
// passed over. programKeys receives the program's key list in every case,
// for the caller's own records.
ZQRC export_UDP(Tag_File& file, ProgFunc& program, Euit_ParmList& programKeys);
// Every parameter of a program definition or instance, whose key list and
// object type (17 or 13) the caller gives.
void export_ProgParms(Tag_File& file, UDPBaseFunc& owner, const Euit_ParmList& ownerKeys, int ownerType);
// One parameter and the owner's record to it, unless written before.
ZQRC export_ProgParm_forUDP(Tag_File& file, ProgParm& parm, const Euit_ParmList& ownerKeys, int ownerType);
