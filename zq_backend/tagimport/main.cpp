// tagimport: imports a tag-language file into a warehouse control database
// (ImportArgs.h for the command line, ImportDriver.h for the run). Ends with
// the status of exitstatus.h; a code other than 0 is the last line on
// standard error.
#include "ImportArgs.h"
#include "ImportDriver.h"
#include "ZQResolveMessage.h"
#include "tagprogram.h"

namespace {

constexpr int kConsolePrefix = 13112, kUsage = 13240, kImported = 13242, kFailed = 13243;

int run(const ImportArgs& args, ZQResolveMessage& tool) {
    ZQRC rc = connectTagProgram(tool, args.database, args.prefix, args.userId, args.password, 1);
    if (rc != 0) return rc.GetCode();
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
    ImportArgs args;
    const bool usable = parseImportArgs(argc, argv, args);
    runTagProgram(argc, argv,
                  {.traceName = "TAGIMPORT main", .passwordArgument = kPasswordArgument, .usable = usable,
                   .usageMessage = kUsage},
                  [&](ZQResolveMessage& tool) { return run(args, tool); });
}
