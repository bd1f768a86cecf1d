// zqtestagentd: the agent daemon of the tests (AgentDaemon.h):
//
//   zqtestagentd -M<allowed folder> [-S<service name>] [-N<most agents>]
//
// The service name defaults to "zqd" (the server's DAEMONSERVICENAME);
// its port comes from the services file (ZQS_SERVICES names another).
// Ends with 0 after a shutdown request.
#include <charconv>
#include <cstdio>
#include <string>

#include "AgentDaemon.h"
#include "exitstatus.h"
#include "testagentenv.h"
#include "zqcodes.h"

namespace {

// Turns the command line into settings, checks the script and runs the daemon until it ends. A bad
// argument or script goes to usage, which does not return, so the code after a call to it can
// count on good values. The journal is created before the daemon, which uses it while it runs.
[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "zqtestagentd: %s\nusage: zqtestagentd -M<allowed folder> [-S<service name>] [-N<most agents>]\n",
                 why.c_str());
    exitWithCode(zqcode::kUsage);
}

AgentDaemon::Settings settingsFrom(int argc, char** argv) {
    AgentDaemon::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string value = argument.size() > 2 ? argument.substr(2) : "";
        // An option without its value, such as -M alone, falls through to the last branch and is
        // refused there.
        if (argument.rfind("-M", 0) == 0 && !value.empty()) {
            settings.moduleFolder = value;
        } else if (argument.rfind("-S", 0) == 0 && !value.empty()) {
            settings.serviceName = ZQSTRING(value);
        } else if (argument.rfind("-N", 0) == 0) {
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), settings.maxAgents);
            // The number must fill the whole value: 5 passes, while 5x, an empty value and 0 are
            // refused.
            if (failure != std::errc() || end != value.data() + value.size() || settings.maxAgents == 0)
                usage(argument + ": not a number of agents");
        } else {
            usage(argument + ": not an option");
        }
    }
    if (settings.moduleFolder.empty()) usage("-M<allowed folder> is needed");
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    AgentDaemon::Settings settings = settingsFrom(argc, argv);
    AgentScript script;
    std::string error;
    // Loading the script here reports a bad one before the daemon starts. The daemon itself is
    // given only the path.
    if (!loadScriptFromEnvironment(script, error)) usage(error);
    settings.scriptPath = scriptPathFromEnvironment();
    AgentJournal journal(journalPathFromEnvironment());
    AgentDaemon daemon(settings, journal);
    const ZQRC rc = daemon.run();
    if (rc != 0) {
        std::fprintf(stderr, "zqtestagentd: ends with %d (secondary %d)\n", rc.GetCode(), rc.GetSecondaryCode());
        exitWithCode(rc.GetCode());
    }
    return 0;
}
