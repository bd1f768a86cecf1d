// The import rules of the warehouse's security definitions: users
// ("RZTUSER", ZQUser), security groups ("RZTSCGRP", SecurityGroup) with
// their members, rights and access to sources ("SCGSRCIR", "SCGTARIR"), and
// user functions ("RZTUFUNC", UserFunction), which the warehouse defines
// itself: the import looks them up and never writes one.
//
// No parameter carries a password. A user that the import creates has none,
// so it is created locked out: nobody logs on as it until an administrator
// sets a password and unlocks it. An existing user keeps its password and
// lock-out state.
#pragma once

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "ZQRC.h"

class ZQ_Obj;

void User_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC User_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);

// "NAME" -99999 stands for the default group, which keeps its name.
void SecurityGroup_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
ZQRC SecurityGroup_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Members: users, and of the user functions only the administration and
// operations rights; other user functions are passed over.
void SecurityGroup_addRel(DIRBase*& this_obj, ZQ_Obj* target);
// Read (write) access of the group to a source; 13227 for another target.
void Scgsrcir_add(DIRBase*& this_obj, ZQ_Obj* target);
void Scgtarir_add(DIRBase*& this_obj, ZQ_Obj* target);

void UserFunction_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Writes nothing.
ZQRC UserFunction_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
