// The import rules of agent sites ("RZTAGENT", AgentSite): the hosts on which
// warehouse agents run. Sites occur as relation targets of other types and
// have no relation rule of their own.
//
// The site's host, user id and module name (the program the agent daemon
// starts) are stored as the tag file gives them: only trusted files are
// imported. No parameter carries a password: a site that the import creates
// has an empty one, which the import log tells; an existing site is never
// written, so it keeps every stored field, its password included.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

// "NAME" -99999 stands for the default site, which keeps its name.
void AgentSite_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates a new site; an existing one is left as stored.
ZQRC AgentSite_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
