// tagimport: imports a tag-language file into a warehouse control database
// (ImportArgs.h for the command line, ImportDriver.h for the run). Ends with
// the status of exitstatus.h; a code other than 0 is the last line on
// standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ImportArgs.h"
#include "ImportDriver.h"
#include "ZQConfiguration.h"
#include "ZQResolveMessage.h"
#include "commandline.h"
#include "exitstatus.h"
#include "importtrace.h"
#include "logdir.h"
#include "passwordsource.h"
#include "qmdtrace.h"
#include "zqcodes.h"

namespace {

constexpr int kTraceLevel = 5;
constexpr int kConsolePrefix = 13112, kUsage = 13240, kNoConnection = 13241, kImported = 13242, kFailed = 13243;

// Prints a console message when the catalogue has it.
void say(ZQResolveMessage& catalogue, int number) {
    ZQSTRING text;
    if (catalogue.ResolveEvent(number, text) == 0) std::cout << text.toAscii() << std::endl;
}

// QMDTRACE with a leading number above 0: the program's and the metadata
// library's trace, to TKLIMPEXP.TRC in the log folder instead of standard output.
void startTrace() {
    const char* asked = std::getenv("QMDTRACE");
    if (asked == nullptr || std::strtol(asked, nullptr, 10) <= 0) return;
    const char* logging = std::getenv("ZQS_LOGGING");
    std::string folder = logging != nullptr && *logging != '\0' ? logging : std::string(setupLogDir().toAscii());
    if (folder.back() != '/') folder += '/';
    const int fd = open((folder + "TKLIMPEXP.TRC").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::fflush(stdout);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    setDebugQMD(kTraceLevel);
    setImportTraceLevel(kTraceLevel);
}

// The password of the command line, else of ZQ_PASSWORD_FILE or ZQ_PASSWORD.
ZQRC takePassword(const ImportArgs& args, ZQSTRING& password) {
    password = ZQSTRING(args.password);
    if (!password.empty()) {
        discardPasswordVariable();
        return ZQRC();
    }
    return passwordFromEnvironment(password);
}

int run(const ImportArgs& args, ZQResolveMessage& tool) {
    ZQSTRING password;
    ZQRC rc = takePassword(args, password);
    if (rc == 0) rc = ZQConfiguration::init(args.database, args.prefix, args.userId, password, 1);
    if (rc != 0) {
        say(tool, kNoConnection);
        return rc.GetCode();
    }
    ZQResolveMessage codes("kvttkl.mo");
    ZQSTRING consolePrefix;
    (void)tool.ResolveEvent(kConsolePrefix, consolePrefix);
    const ImportRun importRun{.tagFile = args.tagFile,
                              .logDir = args.logDir,
                              .feedbackFile = args.feedback,
                              .restart = args.restart,
                              .database = args.database};
    rc = process_tags(importRun, codes, consolePrefix);
    say(tool, rc == 0 ? kImported : kFailed);
    return rc.GetCode();
}

}  // namespace

int main(int argc, char** argv) {
    guardPasswordProcess();
    ImportArgs args;
    const bool usable = parseImportArgs(argc, argv, args);
    protectCommandLineSecret(argc, argv, kPasswordArgument);
    startTrace();
    int code = 0;
    {
        ImportTrace trace("TAGIMPORT main");
        ZQResolveMessage tool("kvttklt.mo");
        if (!usable) {
            say(tool, kUsage);
            code = zqcode::kUsage;
        } else {
            code = run(args, tool);
        }
    }
    exitWithCode(code);
}
