// What the test agent and its daemon read from the environment:
//
//   ZQ_TESTAGENT_SCRIPT    the script of canned answers and faults (agentscript.h)
//   ZQ_TESTAGENT_JOURNAL   the journal file, appended to (agentjournal.h)
//   ZQ_TESTAGENT_WATCH_MS  how long the agent's queue may stay silent before
//                          it checks that the server is there (5000)
#pragma once

#include <string>

#include "agentscript.h"

// The script that ZQ_TESTAGENT_SCRIPT names (none: an empty one); false
// with the reason for a script that cannot be read.
bool loadScriptFromEnvironment(AgentScript& script, std::string& error);
std::string scriptPathFromEnvironment();
std::string journalPathFromEnvironment();
unsigned watchMsFromEnvironment();
