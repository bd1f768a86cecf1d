// Where a program takes the control-database password from when its command
// line gives none, so that the password need not appear on a command line:
//
//   $ZQ_PASSWORD_FILE  a file holding the password on its first line; it
//                      must be private (owned by the user, mode 0600 or
//                      stricter; see privatefile.h)
//   $ZQ_PASSWORD       the password itself
//
// The file wins when both are set. The variable's value is wiped from the
// process's memory and the variable removed once read, so neither child
// processes nor /proc show it; a program whose password came from elsewhere
// discards the variable all the same (discardPasswordVariable).
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Sets password from the file or the variable, or to empty when neither is
// set. A file that cannot be used gives 9174 (domain Windows, the system's
// error number as secondary code, token 1 the path, the reason as system
// message) and leaves password unchanged.
ZQRC passwordFromEnvironment(ZQSTRING& password);

// Wipes and removes $ZQ_PASSWORD, if set.
void discardPasswordVariable();

// Makes this process fit to hold a password: it is not dumpable (no core
// file, and other processes of the user can neither trace it nor read its
// memory through /proc), its core size limit is 0, and the files it creates
// are closed to group and others (umask 077). Call it at the start of a
// program that takes a password, before other threads start.
void guardPasswordProcess();
