// The work of zqkernelcmd: each command's requests to the kernel, proved
// with the user's password (the kernel's proof of a warehouse user), the
// wait for their answers, and the reads of the control database. Each
// writes what it sees to out and returns the run's code (0 success).
#pragma once

#include <ostream>

#include "ZQSTRING.h"
#include "kernelcmdargs.h"

// Promotes the step to test (CREATE_BV_TABLE) and waits for the answer.
int promoteStep(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Has the server make the view of one of the step's aliases on its target
// (CREATE_BV_ALIAS) and waits for the answer.
int makeAlias(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Requests a new edition of the step (POPULATE_BV) and ends at once.
int requestPopulation(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Registers for work-in-progress messages, requests a new edition of the
// step and waits for the answer, printing a line for each change of the
// edition's status it hears of (and one every ten seconds without news);
// then prints the edition as showEdition does. It ends early, with 6109,
// when the server has gone: it does not answer a sign of life (a
// configuration fetch) within ten seconds, or the edition has ended without
// an answer (a restarted server closed it).
int populateStep(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Prints the edition's status and the rows it moved (editionrows.h).
int showEdition(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Turns the schedule of the process on or off (its scheduleActivated
// flag), which the server's population of a process needs; one unit of work
// on the control database.
int activateProcess(const KernelCmdArgs& args, const ZQSTRING& password, bool on, std::ostream& out);
// The same on the process's control connection as it stands (connected).
int setProcessSchedule(const std::string& process, bool on, std::ostream& out);
