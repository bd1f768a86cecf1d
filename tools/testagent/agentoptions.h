// The start arguments of the test agent, as the server writes them behind
// the program name: -K<port> (the server's queue for the start notice),
// -H<address> (its host), -T<step type>, -P<data-not-present behaviour>,
// -W<SQL-warning behaviour>, then one -<short name><value> per agent
// configuration row. The options the agent has no use for are kept, as
// given, for the journal.
#pragma once

#include <string>
#include <vector>

struct AgentOptions {
    unsigned kernelPort = 0;
    std::string kernelHost;
    int stepType = 0;
    int dataNotPresent = 0;
    int sqlWarning = 0;
    std::vector<std::string> others;  // "-D0" and any other option as given
};

// False, with the reason in error, when -K or -H is missing, a number is
// not one, or an argument is no option.
bool parseAgentOptions(const std::vector<std::string>& arguments, AgentOptions& options,
                       std::string& error);
