// The file program group: the five programs that copy a file by FTP
// ("zqprcpy"), run an FTP command file ("zqpftp"), submit a host job
// stream ("zqpkwb"), export through ODBC into a file ("zqpexpt2") and wait
// for a file ("File_Wait"), all of program type 2. Each program meets a
// stored definition by a rule of its own.
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// Writes the five programs in order, each created with site and group (by
// the rules of createProgFuncs) unless a definition is stored:
// - "zqprcpy", "zqpftp", "zqpexpt2": the definition that refused the
//   creation with its display name gets the current bean class, maker-
//   defined flag 1 and description when its flag is 0 or its bean class
//   (for "zqprcpy" also its description) differs, and loses an ".exe"
//   ending of its program name. "zqprcpy" and each of its instances get
//   parameter 7 where it is missing, the definition parameters 4 PASSWORD,
//   5 "&STBNS" and 6 "&TTBN", the instances parameter 4 PASSWORD.
//   "zqpexpt2" joins group unless its group has type 7, and its parameter 4
//   gets ",".
// - "zqpkwb" is looked up by program name first; found, it is rewritten
//   with the current values on every run, and parameter 3 of it and of its
//   instances becomes PASSWORD.
// - "File_Wait": a stored definition is left as it is.
// A value is only written where it differs, but for the rewrite of
// "zqpkwb". The type of number 2 must be stored (else 3142 and nothing is
// written). Code 0, or the first failure unchanged. Neither commits nor
// rolls back.
ZQRC createFileGroupZQPS(AgentSite* site, UDPGrouping* group);
