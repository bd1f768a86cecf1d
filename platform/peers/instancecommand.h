// The instance start and stop commands, kvtstart and kvtstop:
//
//   kvtstart [DATA] [NOMSG] [DBPARTITIONNUM n]
//   kvtstop  [DATA] [NOMSG] [FORCE] [DBPARTITIONNUM n]
//
// Words in any case; another word is a usage error. The instance is
// $KVTINSTANCE under $KVT_INSTROOT. The command runs the instance control
// on the node services of this host; without NOMSG it prints the sqlca's
// message from "kvtsql.mo"; with DATA it writes the result file
// (resultfile.h). Exit statuses are those of the programs' table (0
// success, 1 usage, 2 failure); an SQLCODE other than 0 is also written as
// the last standard-error line "<command>: exit code <sqlcode>".
#pragma once

#include <optional>

namespace kvtpeers {

enum class InstanceCommand { Start, Stop };

struct CommandWords {
    bool data = false;
    bool noMessage = false;
    bool force = false;
    int partition = -1;  // every node of this host
};

// The words after the program's name; nullopt for a usage error.
std::optional<CommandWords> parseCommandWords(InstanceCommand command, int argc, const char* const* argv);

// Runs the command as its program's main does; answers the exit status.
int runInstanceCommand(InstanceCommand command, int argc, char** argv);

}  // namespace kvtpeers
