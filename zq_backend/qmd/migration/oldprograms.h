// The programs of the oldest control databases: each kept in one row of the
// table prefix.progfunc (ProgMig) with a single parameter string, and tied
// to steps by relations. The migration driver (migrationdriver.h) turns each
// such row into a program definition with the standard parameter list that
// populateProgParmList builds, and the row's step instance or triggered
// program into an instance of that definition.
#pragma once

#include "ProgParm.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Appends new parameters (owned by whoever frees the list, never stored
// here) to list: the nine keyword parameters of the target and source
// databases, users, passwords, tables and the edition; "Users parameters"
// holding userParms when it is not empty; last the count of the parameters
// before it ("9" or "10"). Code 0, or the first failing setter's result
// (the parameters appended before it stay in the list).
ZQRC populateProgParmList(ZQLIST<ProgParm*>* list, const ZQSTRING& userParms);
