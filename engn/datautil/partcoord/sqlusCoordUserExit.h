// The coordinator's side of a load fed by the user's file transfer command
// (phase bit 0x100): the status block it owns, registered so that the user
// exit sub-agent and the pre-partitioning sub-agents name it by id; the
// pipes the command writes into, created with the user exit's request,
// which become the pre-partitioning sub-agents' data source; and the
// load's interrupt of the command.
#pragma once

#include <stdint.h>

class sqluCSection;
class sqluMediaSection;
class sqlusMPPCoordinator;
struct sqlusGroupRecord;

// At the coordinator's init: the block set up and registered; 0 or a code.
int sqlusCoordUserExitInit(sqlusMPPCoordinator* coordinator);
// At its term: the pipes closed (their FIFOs removed), the reference
// released, the block ended; 0 or the first code.
int sqlusCoordUserExitTerm(sqlusMPPCoordinator* coordinator);
// The load's interrupt of the command (sqlusUserExitInterrupt).
int sqlusCoordUserExitInterrupt(sqlusMPPCoordinator* coordinator);
// The pipe list the command writes into, or null without a user exit.
sqluMediaSection* sqlusCoordUserExitMedia(const sqlusMPPCoordinator* coordinator);

// The user exit group's request: the options' command, the argument text
// (the temporary directory, the remote host or "nohost", the transfer
// pipe's FIFO path, the number of inputs and the input names, split at
// blanks by the sub-agent) and the status block's reference; the pipes
// made first. 0 or a code.
int sqlusNewUserExitRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);
