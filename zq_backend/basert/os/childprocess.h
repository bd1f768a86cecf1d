// Starting a child program from an argument vector, never through a shell.
// The child inherits the caller's environment and current folder, no
// descriptor above 2, a clear signal mask, and the default action for SIGPIPE.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct ChildAccount {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The file a program name names: a name with a slash as it stands, else the
// first executable file of that name in a folder of $PATH. Empty when none.
std::string findProgram(const std::string& program);

// Starts args[0] (resolved by findProgram) with args as its argument vector,
// under account when not null (groups, then group, then user are changed in
// the child only) and in a session of its own when newSession. Returns the
// child's process id once the program runs, else -1 with error set (the
// failing call's error number, also when it failed in the child).
pid_t spawnChild(const std::vector<std::string>& args, const ChildAccount* account,
                 bool newSession, int& error);

// A command line split into an argument vector: blanks and tabs separate,
// double quotes group (and are dropped), \" is a quote.
std::vector<std::string> splitCommandLine(std::string_view text);
