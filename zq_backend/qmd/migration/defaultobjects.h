// The default objects of a control database: what must be there before
// anyone can log on and work. The set-up program calls createObjects for a
// new control database, right after the control tables and their indexes,
// and createNewObjectsR3 alone during a migration, after the rebuild of the
// control tables. Both run on the process's control connection (the one
// the metadata classes use), in the set-up program's one thread, and
// neither commits nor rolls back: the unit of work is the set-up's.
//
// Both may run over a control database that holds their objects: an object
// whose create meets a duplicate counts as existing, and the steps that
// follow use the stored one; the default security group and the program
// types are looked up and refreshed; the search definitions are deleted and
// written again. Objects stored before a failure stay.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// The default agent site, the default user (userId, password; stored in the
// one-way form), the default security group holding the user, and the user
// functions "UFAdministration" and "UFOperations" granted to that group;
// then createNewObjectsR3(catalogueArg, prefix). Code 0, or the first
// failure that is not a duplicate.
ZQRC createObjects(const ZQSTRING& userId, const ZQSTRING& password,
                   const ZQSTRING& catalogueArg, const ZQSTRING& prefix);

// The objects of the third release: the default security group's texts
// refreshed, the system parameter keywords, the twelve program types, the
// 42 search definitions, the two processes, and the built-in program
// catalogue (createZQPs(catalogueArg, prefix), whose result is the result).
// Code 0, or the first failure that is not tolerated.
ZQRC createNewObjectsR3(const ZQSTRING& catalogueArg, const ZQSTRING& prefix);
