// What the two tag programs, tagimport and tagexport, do alike at their
// entry: keyword arguments, the frame of main (password guard, QMDTRACE
// trace, usage message, exit status), the connection with its password and
// the console messages of the tool catalogue.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQResolveMessage;

// The value after keyword when argument begins with it, in any letter case.
bool keywordValue(const char* argument, const char* keyword, std::string& value);

// What main hands to runTagProgram once it has parsed its command line.
struct TagProgramEntry {
    const char* traceName;  // the trace's name of main
    int passwordArgument;   // the password's position in argv
    bool usable;            // false: the command line was refused
    int usageMessage;       // the tool catalogue's usage text
    // True: the program's console messages stay on the console when the
    // trace takes standard output (the export); false: they go with
    // standard output (the import).
    bool messagesOnConsole = false;
};

// The rest of a tag program's main: the process made fit to hold a password,
// the password argument wiped, the trace started (startTagTrace); then,
// under main's trace, the usage message and code 5002 for a refused command
// line, else run with the tool catalogue ("kvttklt.mo"), whose code ends the
// process (exitWithCode), every output flushed.
[[noreturn]] void runTagProgram(int argc, char** argv, const TagProgramEntry& entry,
                                const std::function<int(ZQResolveMessage&)>& run);

// Connects the process to the control database (ZQConfiguration::init) with
// the password of the command line's argument, else of ZQ_PASSWORD_FILE or
// ZQ_PASSWORD (passwordsource.h; the variable is discarded either way). On a
// failure prints message 13241 of the tool catalogue and returns the failure.
ZQRC connectTagProgram(ZQResolveMessage& tool, const std::string& database, const std::string& prefix,
                       const std::string& userId, const std::string& passwordArgument, int manualCommit);

// QMDTRACE with a leading number above 0: the metadata library's trace at
// level 5, and standard output (the trace's lines and the program's) to
// TKLIMPEXP.TRC in the log folder ($ZQS_LOGGING, else setupLogDir()),
// created 0600 and never through a symbolic link. Nothing when the file
// cannot be created.
void startTagTrace();

// The console: standard output as the program found it, also after the
// trace took standard output.
std::FILE* tagConsole();

// Prints the catalogue's message and a line end when the catalogue has it,
// to standard output, or to the console for a program whose messages stay
// there (TagProgramEntry::messagesOnConsole).
void sayMessage(ZQResolveMessage& catalogue, int number);
