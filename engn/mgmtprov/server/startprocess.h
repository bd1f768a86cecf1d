// Running a program to its end as the client of the current call.
#pragma once

#include <string>
#include <vector>

#include "sqlca.h"
#include "wmiErrorRecord.h"

// Runs application (a path) with the command line (its first word the
// command's name; blanks separate the arguments, never a shell) under a
// primary token duplicated from the calling thread's, with the caller's
// environment and the "NAME=VALUE" variables set over it, and waits without
// a time limit. A failure is recorded (kind 0, SQLCODE -1042 in ca); an
// exit code of 128 too, as "GetExitCodeProcess".
void wmiStartProcessAsClient(const std::string& application, const std::u16string& commandLine,
                             const std::vector<std::string>& variables, struct sqlca& ca, wmiErrorRecord& err,
                             DWORD* processId, DWORD* exitCode);
