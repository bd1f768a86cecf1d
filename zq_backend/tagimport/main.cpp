// tagimport: imports a tag-language file into a warehouse control database
// (ImportArgs.h for the command line, ImportDriver.h for the run). Ends with
// the status of exitstatus.h; a code other than 0 is the last line on
// standard error.
#include "ImportArgs.h"
#include "ImportDriver.h"
#include "ZQConfiguration.h"
#include "ZQResolveMessage.h"
#include "commandline.h"
#include "exitstatus.h"
#include "passwordsource.h"
#include "qmdtrace.h"
#include "tagprogram.h"
#include "zqcodes.h"

namespace {

constexpr int kConsolePrefix = 13112, kUsage = 13240, kNoConnection = 13241, kImported = 13242, kFailed = 13243;

int run(const ImportArgs& args, ZQResolveMessage& tool) {
    ZQSTRING password;
    ZQRC rc = takePassword(args.password, password);
    if (rc == 0) rc = ZQConfiguration::init(args.database, args.prefix, args.userId, password, 1);
    if (rc != 0) {
        sayMessage(tool, kNoConnection);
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
    sayMessage(tool, rc == 0 ? kImported : kFailed);
    return rc.GetCode();
}

}  // namespace

int main(int argc, char** argv) {
    guardPasswordProcess();
    ImportArgs args;
    const bool usable = parseImportArgs(argc, argv, args);
    protectCommandLineSecret(argc, argv, kPasswordArgument);
    startTagTrace();
    int code = 0;
    {
        QmdTrace trace("TAGIMPORT main");
        ZQResolveMessage tool("kvttklt.mo");
        if (!usable) {
            sayMessage(tool, kUsage);
            code = zqcode::kUsage;
        } else {
            code = run(args, tool);
        }
    }
    exitWithCode(code);
}
