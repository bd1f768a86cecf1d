// The configuration class library's readers and writers (libkvtcfg.so),
// over the current instance on disk: the node, administration node,
// database and DCS directories, the instances, the database-manager and
// database configuration parameters and the profile registry. Every call
// that can fail takes an sqlca and answers 0, a positive warning or a
// negative code, with the sqlca filled: an SQL code, or a reason code of
// the platform (tables/reasoncodes.def) whose SQL code the sqlca holds. A
// reader sets `*list` to a new list that the caller owns and releases with
// cfgList<T>::release, or to null when it fails. Nothing here writes a file
// of its own: directories, configuration and profile files change through
// their stores under the safe writer's lock. C++ only.
#pragma once

#include <stdint.h>

#include "cfglist.h"
#include "cfgrecords.h"

#ifdef __cplusplus

struct sqlca;

// The profile name of the global registry file in cfgReadRegistryList.
#define CFG_GLOBAL_PROFILE "KVTGLOBALPF"

// The registry scopes and actions of cfgWriteRegistry.
enum : int {
    CFG_REG_INSTANCE = 7,  // the current instance's profile
    CFG_REG_GLOBAL = 8,    // the profile of all instances
    CFG_REG_USER = 9,      // the user's profile (in the home folder)
    CFG_REG_SET = 3,
    CFG_REG_DELETE = 4,
};

// The read kinds of the configuration readers.
enum : int {
    CFG_READ_VALUES = 0,    // the file's values
    CFG_READ_DEFAULTS = 1,  // the defaults of the parameter table
    CFG_READ_ATTACHED = 2,  // the values of the attached instance or connected database: its file
};

extern "C" {

// The node directory (kind CFG_NODE_DIRECTORY) or the administration node
// directory (whose entries have node type '7'): -1027 and an empty list
// when the file is missing, -1802 and an empty list when it holds no entry.
int cfgReadNodeDirectory(int kind, cfgList<cfgNode>** list, struct sqlca* ca);
// Empties the directory; entries registered through LDAP stay.
int cfgResetNodeDirectory(int kind, struct sqlca* ca);

// The system database directory (path null or empty), or the local
// database directory of the current instance under the folder `path`:
// -1031 and an empty list when it is missing. `flag` is taken for the
// callers' sake; every read is whole.
int cfgReadDbDirectory(const char* path, cfgList<cfgDB>** list, int flag, struct sqlca* ca);
// Empties the system database directory; entries registered through LDAP stay.
int cfgResetDbDirectory(struct sqlca* ca);

// The DCS directory: -1311 and an empty list when it is missing.
int cfgReadDcsDirectory(cfgList<cfgDCS>** list, struct sqlca* ca);
int cfgResetDcsDirectory(struct sqlca* ca);

// The instances under the instance root, one entry each, by name.
int cfgReadInstances(cfgList<cfgInst>** list, struct sqlca* ca);
// The current instance's node type (the parameter NODETYPE).
int cfgReadDbmNodetype(uint16_t* nodeType, struct sqlca* ca);

// The database-manager parameters of the current instance that can be read,
// in table order, of the read kind (CFG_READ_*).
int cfgReadDbmDirectory(int kind, cfgList<cfgDBMCFG>** list, struct sqlca* ca);
// Sets every updatable database-manager parameter back to its default.
int cfgResetDbmDirectory(struct sqlca* ca);
// Writes one parameter, checked against the table (name, type, range,
// access); a refused one leaves the file as it was.
int cfgWriteDbmParm(const cfgDBMCFG* parm, struct sqlca* ca);
// The parameters of the database that `alias` names in the system
// database directory, and one parameter written to it.
int cfgReadDbcDirectory(int kind, const char* alias, cfgList<cfgDBCCFG>** list, struct sqlca* ca);
int cfgWriteDbcParm(const cfgDBCCFG* parm, const char* alias, struct sqlca* ca);
// The names of the database-manager parameters that can be updated.
int cfgbGetValidParmsList(cfgList<cfgString>** list, struct sqlca* ca);

// Sets (CFG_REG_SET) or deletes (CFG_REG_DELETE) a variable of a scope
// (CFG_REG_*); deleting one that is not set answers SQLO_VALUE_NOT_FOUND.
int cfgWriteRegistry(int scope, int action, const char* name, const char* value, struct sqlca* ca);
// The variables of a profile: null or empty the current instance's,
// CFG_GLOBAL_PROFILE the global one, another name that instance's.
int cfgReadRegistryList(const char* profile, cfgList<cfgReg>** list, struct sqlca* ca);
// The names of the registry variables the engine reads.
int cfgReadRegVarList(cfgList<cfgString>** list, struct sqlca* ca);
// Drops the values the process keeps, so that the next reads see the files.
void cfgClearRegistryCache(void);

}  // extern "C"

#endif  // __cplusplus
