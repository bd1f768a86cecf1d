// The import rules of sources and targets (tag type "DATABASE", metadata
// class InformationResource): their parameters, their store, and the
// relations from a source to its tables, agent sites and security groups.
//
// No parameter carries a password: a source created by the import has none
// until one is set by other means, and an existing one keeps its own. An
// ODBCSTR value with a "PWD=" item is stored without that item.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQ_Obj;

void InformationResource_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC InformationResource_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
void InformationResource_addRel(DIRBase*& this_obj, ZQ_Obj* target);

// Cuts every password item out of a connect string, read as ODBC writes
// items (withoutPasswords, connectitems.h: PWD, PASSWD or PASSWORD in any
// letter case, a braced value to its closing brace); true when there was one.
bool cut_password_item(ZQSTRING& connectString);
