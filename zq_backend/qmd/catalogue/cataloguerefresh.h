// The catalogue run: writes the built-in program catalogue into the open
// control database and brings a stored one up to the current definitions.
// It reads the default agent site once, keeps the fifteen built-in program
// groups, writes its own programs family by family, and hands the agent
// site with one of its groups to each creator of a program group. A run
// never deletes a definition; every step looks up before it creates, so a
// run over a catalogue that an earlier run wrote (or one that stopped half
// way) completes it.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// prefix: the schema prefix of the control tables, which also qualifies
// the transformers' program names ("RZT.PERIODTABLE"); the first argument
// is not read. Without a default agent site no program is linked to one.
// Program types 2, 4, 6, 7, 8, 9, 10 and 11 must be stored (the control
// database's default objects): a missing one ends the run with 3142.
// Code 0, or the first failure unchanged, which ends the run: what was
// stored before it stays, the steps after it are not run. Neither commits
// nor rolls back.
ZQRC createZQPs(const ZQSTRING& unused, const ZQSTRING& prefix);
