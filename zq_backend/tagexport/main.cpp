// tagexport: exports the definitions that an export control file names from
// a warehouse control database into a tag-language file (ExportArgs.h for
// the command line, exportrun.h for the run). Ends with the status of
// exitstatus.h; a code other than 0 is the last line on standard error. Its
// messages stay on the console when QMDTRACE sends standard output to the
// trace file.
#include "ExportArgs.h"
#include "ZQResolveMessage.h"
#include "exportrun.h"
#include "tagprogram.h"

namespace {

constexpr int kUsage = 13107, kExported = 13108, kFailed = 13109, kMethodPrefix = 13111, kMessagePrefix = 13112,
              kCodePrefix = 13113;

ZQSTRING text(ZQResolveMessage& tool, int number) {
    ZQSTRING resolved;
    (void)tool.ResolveEvent(number, resolved);  // a text the catalogue lacks stays empty
    return resolved;
}

int run(const ExportArgs& args, ZQResolveMessage& tool) {
    ZQRC rc = connectTagProgram(tool, args.database, args.prefix, args.userId, args.password, 0);
    if (rc != 0) return rc.GetCode();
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
    ExportArgs args;
    const bool usable = parseExportArgs(argc, argv, args);
    runTagProgram(argc, argv,
                  {.traceName = "TAGEXPORT main", .passwordArgument = kPasswordArgument, .usable = usable,
                   .usageMessage = kUsage, .messagesOnConsole = true},
                  [&](ZQResolveMessage& tool) { return run(args, tool); });
}
