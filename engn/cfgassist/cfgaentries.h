// The builders that turn one section of the session's profile into an
// entry for the caller to catalogue or register, and the names generated
// for new entries.
//
// Each builder takes the section (a group of the profile read by code 4),
// or its full name, which names the first section of that name without
// regard to case, and fills the entry through its setters; keys are found
// without regard to case, and a missing key leaves its field as it was. A
// missing section, or one without items, leaves the entry untouched. Each
// answers 0 and reports nothing.
#pragma once

#include <cstdint>

#include "cfgsession.h"
#include "cfgsettings.h"
#include "sqlca.h"

namespace cfga {

// A database entry from a "DB" section: the alias from the name's third
// part; the node name from its second part, or, in a profile of type 2 on
// a machine with a server product installed, from "NodeName" alone; then
// "DBName", "Dir_entry_type", "Drive", "TargetDatabase", "Comment",
// "Authentication" (255 when missing) and "PrincipalName".
int cfgfpDb(cfgSession& session, const cfgGroup* group, cfgDB& entry, sqlca& ca);
// A DCS entry from a "DB" section: "TargetDatabase", "DBName" (the entry's
// name), "ApplicationRequestor", "ARParameters".
int cfgfpDcs(cfgSession& session, const cfgGroup* group, cfgDCS& entry, sqlca& ca);
// A CLI data source from a "CLI_ODBC" section: its name from
// "DataSourceName", its kind from "DataSourceType" (1 for "User", 2 for any
// other value), every other key but "ODBCParameters" as a parameter in
// section order, and last "DBALIAS" with the name's second part.
int cfgfpCli(cfgSession& session, const cfgGroup* group, cfgCliDsn& entry, sqlca& ca);
// An ODBC data source from a "CLI_ODBC" section: its name, and its kind
// into `kind`.
int cfgfpOdbc(cfgSession& session, const cfgGroup* group, cfgODBC& entry, int32_t& kind, sqlca& ca);

// The same, from the section of the session's profile that `section` names.
int cfgfpDb(cfgSession& session, const char* section, cfgDB& entry, sqlca& ca);
int cfgfpDcs(cfgSession& session, const char* section, cfgDCS& entry, sqlca& ca);
int cfgfpCli(cfgSession& session, const char* section, cfgCliDsn& entry, sqlca& ca);
int cfgfpOdbc(cfgSession& session, const char* section, cfgODBC& entry, int32_t& kind, sqlca& ca);

// A node entry from a "NODE" or "ADMINNODE" section: its name (the third
// part of the section name when it has three, else the second), the
// protocol that "Protocol" names with its keys (none: code 0 with an empty
// CPIC detail), "Comment", and but for APPN "KVTSYSTEM", "Instance",
// "ServerType" and "Nodetype". An APPC section's connection values are
// applied through cfgApplyAppc (not in system-only mode), whose result is
// the builder's; otherwise 0.
int cfgfpNode(cfgSession& session, const char* section, cfgNode& entry, sqlca& ca);
// A node entry from an "INST" or "ADMINST" section: the instance (the
// name's second part) and node type, then the first protocol of TCP/IP,
// NetBIOS, APPC and named pipe that "KVTCOMM" names (narrowed to this
// machine's protocols when any of those remain) and whose keys are there,
// with "Comment". -3061 under "cfgfpii", with its reason in the diagnostic
// log, when none is left (IPX/SPX alone is 0 without a protocol).
int cfgfpii(cfgSession& session, const char* section, cfgNode& entry, sqlca& ca);
// The same from a section the caller holds (the imports, which visit each
// section itself, also one whose name an earlier section bears).
int cfgfpNode(cfgSession& session, const cfgGroup* section, cfgNode& entry, sqlca& ca);
int cfgfpii(cfgSession& session, const cfgGroup* section, cfgNode& entry, sqlca& ca);

// A new name for an entry: the prefix's first three characters and the
// upper-case hexadecimal digits, without leading zeros, of a number that
// the clock's second word (sqlogmt2) gives with a count of this process's
// calls joined to it: at most 8 characters, and a new number at every
// call, also within one tick of the clock. Names can still meet names in
// use: callers draw again until one is free. A new text that the caller
// owns, or null when memory runs out.
cfgString* cfgUniqueName(const char* prefix);

}  // namespace cfga
