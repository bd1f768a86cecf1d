// tagexport: exports the definitions that an export control file names from
// a warehouse control database into a tag-language file (ExportArgs.h for
// the command line, exportrun.h for the run). Ends with the status of
// exitstatus.h; a code other than 0 is the last line on standard error.
#include "ExportArgs.h"
#include "ZQConfiguration.h"
#include "ZQResolveMessage.h"
#include "commandline.h"
#include "exitstatus.h"
#include "exportrun.h"
#include "passwordsource.h"
#include "qmdtrace.h"
#include "tagprogram.h"
#include "zqcodes.h"

namespace {

constexpr int kUsage = 13107, kExported = 13108, kFailed = 13109, kMethodPrefix = 13111, kMessagePrefix = 13112,
              kCodePrefix = 13113, kNoConnection = 13241;

ZQSTRING text(ZQResolveMessage& tool, int number) {
    ZQSTRING resolved;
    (void)tool.ResolveEvent(number, resolved);  // a text the catalogue lacks stays empty
    return resolved;
}

int run(const ExportArgs& args, ZQResolveMessage& tool) {
    ZQSTRING password;
    ZQRC rc = takePassword(args.password, password);
    if (rc == 0) rc = ZQConfiguration::init(args.database, args.prefix, args.userId, password, 0);
    if (rc != 0) {
        sayMessage(tool, kNoConnection);
        return rc.GetCode();
    }
    ExportRequest request{.controlFile = args.controlFile,
                          .database = args.database,
                          .feedbackFile = args.feedback,
                          .options = args.options,
                          .prefixes = {.method = text(tool, kMethodPrefix),
                                       .message = text(tool, kMessagePrefix),
                                       .code = text(tool, kCodePrefix)}};
    applyExportEnvironment(request.options);
    rc = export_tagfile(request);
    sayMessage(tool, rc == 0 ? kExported : kFailed);
    return rc.GetCode();
}

}  // namespace

int main(int argc, char** argv) {
    guardPasswordProcess();
    ExportArgs args;
    const bool usable = parseExportArgs(argc, argv, args);
    protectCommandLineSecret(argc, argv, kPasswordArgument);
    startTagTrace();
    int code = 0;
    {
        QmdTrace trace("TAGEXPORT main");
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
