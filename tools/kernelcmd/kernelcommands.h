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
// Requests a new edition of the step (POPULATE_BV) and ends at once.
int requestPopulation(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Registers for work-in-progress messages, requests a new edition of the
// step and waits for the answer, printing a line for each change of the
// edition it hears of (and one every ten seconds without news); then
// prints the edition as showEdition does.
int populateStep(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
// Prints the edition's status and the rows moved that the step's
// statistics row holds.
int showEdition(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out);
