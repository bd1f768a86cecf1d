// zqtestagent: the agent of the tests (TestAgent.h), started by the server
// (or a test) as
//
//   zqtestagent -K<port> -H<address> -T<n> -P<n> -W<n> [-<name><value> ...]
//
// Ends with 0 after a shutdown request; otherwise with the exit-code line
// of the failure (exitstatus.h).
#include <cstdio>
#include <string>
#include <vector>

#include "TestAgent.h"
#include "exitstatus.h"
#include "testagentenv.h"
#include "zqcodes.h"

int main(int argc, char** argv) {
    AgentOptions options;
    AgentScript script;
    std::string error;
    if (!parseAgentOptions(std::vector<std::string>(argv + 1, argv + argc), options, error) ||
        !loadScriptFromEnvironment(script, error)) {
        std::fprintf(stderr, "zqtestagent: %s\nusage: zqtestagent -K<port> -H<address> -T<n> -P<n> -W<n> [-<name><value> ...]\n",
                     error.c_str());
        exitWithCode(zqcode::kUsage);
    }
    AgentJournal journal(journalPathFromEnvironment());
    TestAgent agent(options, script, journal, watchMsFromEnvironment());
    const ZQRC rc = agent.run();
    if (rc != 0) {
        std::fprintf(stderr, "zqtestagent: ends with %d (secondary %d)\n", rc.GetCode(), rc.GetSecondaryCode());
        exitWithCode(rc.GetCode());
    }
    return 0;
}
