// The exporters of security groups with the user functions they grant, and
// of agent sites: each object written once (Tag_ExpList), wherever a
// source, a program, a step, a process or a subject reaches it. The users
// of a group are not exported; an agent site's password never is.
//
//   RZTSCGRP  NAME ("-99999" for the default group), SHRTDESC, LONGDESC,
//             CONTACT; then each user function (RZTUFUNC: NAME, SHRTDESC)
//             unless written before, with the group's CONTAIN record to it;
//             then a checkpoint.
//   RZTAGENT  NAME ("-99999" for the default site), SHRTDESC, LONGDESC,
//             CONTACT, AGTOSTYP, AGTHOST, AGTUSRID, AGTMODNM; a checkpoint.
//
// Each returns 0; a failure (a long description or a list that cannot be
// read) is thrown as ZQRC, and the run's failure path reports it.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"

class AgentSite;
class SecurityGroup;
class UserFunction;

// The group with its user functions; nothing when it was written before.
ZQRC export_SCG_root(Tag_File& file, SecurityGroup& group);
// The RZTSCGRP object alone, whether listed or not.
ZQRC export_SecurityGroup(Tag_File& file, SecurityGroup& group);
// The RZTUFUNC object, unless written before.
ZQRC export_UserFunction(Tag_File& file, UserFunction& function);
// The RZTAGENT object and a checkpoint, unless written before.
ZQRC export_AgentSite(Tag_File& file, AgentSite& site);
