// Starting a child program from an argument vector, never through a shell:
// the stand-in for the system's process creation. The child gets the
// caller's current folder, no descriptor above 2, a clear signal mask and the
// default action for SIGPIPE; its environment and standard streams are the
// caller's unless the options say otherwise. The options take effect in the
// child only: nothing of the caller's own (its environment, its descriptors)
// changes while a start runs, so other threads may go on using them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logon.h"

namespace win {

// Where one of the child's standard streams comes from.
struct ChildStream {
    enum class Kind { Inherit, Null, Descriptor, File };

    // The caller's own stream of the same number.
    static ChildStream inherit() { return {}; }
    // /dev/null, for reading and writing.
    static ChildStream null() {
        ChildStream stream;
        stream.kind = Kind::Null;
        return stream;
    }
    // A copy of the caller's descriptor fd, which stays open in the caller.
    static ChildStream descriptor(int fd) {
        ChildStream stream;
        stream.kind = Kind::Descriptor;
        stream.fd = fd;
        return stream;
    }
    // The file path, opened by the start with flags (O_WRONLY | O_CREAT |
    // O_APPEND, say) and mode for a file it creates.
    static ChildStream file(std::string path, int flags, mode_t mode = 0600) {
        ChildStream stream;
        stream.kind = Kind::File;
        stream.path = std::move(path);
        stream.flags = flags;
        stream.mode = mode;
        return stream;
    }

    Kind kind = Kind::Inherit;
    int fd = -1;
    std::string path;
    int flags = 0;
    mode_t mode = 0600;
};

struct ChildOptions {
    // The account the child runs under (groups, then group, then user are
    // changed in the child); null: the caller's.
    const LogonToken* account = nullptr;
    // A session of its own.
    bool newSession = false;
    // Variables added to the child's environment, name and value; one that
    // the caller has is replaced. A name is not empty and holds no '='.
    std::vector<std::pair<std::string, std::string>> environment;
    ChildStream input, output, error;
};

// The file a program name names: a name with a slash as it stands, else the
// first executable file of that name in a folder of $PATH. Empty when none.
std::string findProgram(const std::string& program);

// Starts args[0] (resolved by findProgram) with args as its argument vector
// and the options. Returns the child's process id once the program runs,
// else -1 with error set (the failing call's error number, also when it
// failed in the child; EINVAL for a variable name that cannot be set).
pid_t spawnChild(const std::vector<std::string>& args, const ChildOptions& options, int& error);

// A command line split into an argument vector: blanks and tabs separate,
// double quotes group (and are dropped), \" is a quote.
std::vector<std::string> splitCommandLine(std::string_view text);
// The command line that splitCommandLine splits back into args: a word is
// taken as it stands, with each quote written \" and the part up to its
// last blank in quotes (so no backslash ever stands before a closing quote);
// an empty word is "".
std::string joinCommandLine(const std::vector<std::string>& args);

}  // namespace win
