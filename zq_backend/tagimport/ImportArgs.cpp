/*
 * Fills ImportArgs from the command line: five arguments by position, then each further one by its
 * form.
 */
#include "ImportArgs.h"

#include <cstring>

#include "ZQSTRING.h"
#include "tagprogram.h"

namespace {

bool optional(const char* argument, ImportArgs& args) {
    if (keywordValue(argument, "prefix=", args.prefix)) return true;
    if (keywordValue(argument, "feedback=", args.feedback)) return true;
    const std::optional<Chkpid> checkpoint = parseChkpid(ZQSTRING(argument));
    if (!checkpoint) return false;
    args.restart = *checkpoint;
    return true;
}

}  // namespace

bool parseImportArgs(int argc, const char* const* argv, ImportArgs& args) {
    // The program name counts too, so five arguments give argc 6; testing argc first keeps argv[1]
    // from being read when absent.
    if (argc < 6 || std::strcmp(argv[1], "?") == 0) return false;
    args.tagFile = argv[1];
    args.logDir = argv[2];
    args.database = argv[3];
    args.userId = argv[4];
    args.password = argv[kPasswordArgument];
    for (int i = 6; i < argc; ++i)
        if (!optional(argv[i], args)) return false;
    return true;
}
