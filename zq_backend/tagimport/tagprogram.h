// What the two tag programs, tagimport and tagexport, do alike at their
// entry: keyword arguments, the QMDTRACE trace, the console messages of the
// tool catalogue and the control-database password.
#pragma once

#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQResolveMessage;

// The value after keyword when argument begins with it, in any letter case.
bool keywordValue(const char* argument, const char* keyword, std::string& value);

// QMDTRACE with a leading number above 0: the metadata library's trace at
// level 5, and standard output (the trace's lines and the program's) to
// TKLIMPEXP.TRC in the log folder ($ZQS_LOGGING, else setupLogDir()),
// created 0600 and never through a symbolic link. Nothing when the file
// cannot be created.
void startTagTrace();

// Prints the catalogue's message and a line end when the catalogue has it.
void sayMessage(ZQResolveMessage& catalogue, int number);

// The password of the command line's argument, else of ZQ_PASSWORD_FILE or
// ZQ_PASSWORD (passwordsource.h); the variable is discarded either way.
ZQRC takePassword(const std::string& argument, ZQSTRING& password);
