/*
 * Turns the console arguments or the service start parameters into LoggerParameters and wipes the
 * passwords from the process's argument memory. ParseArgs and ServiceArgs both reset the result
 * first, and with no argument they only mark it to be read from the registry. ParseArgs checks the
 * argument count before it decides between the positional and the flag form, because that decision
 * reads four arguments. The wiping makes the same decision on its own copy of argv, so it does not
 * depend on a successful parse.
 */
#include "loggerargs.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>

#include "commandline.h"
#include "failure.h"
#include "zqcodes.h"

namespace {

ZQRC usageError() { return makeFailure({.code = zqcode::kUsage, .method = "ParseArgs"}); }

// The decimal number at the start of text; 0 for a text that is no number.
std::uint32_t purgeCount(const std::string& text) {
    // Trailing text is ignored: "250x" gives 250. "abc", "-5" and a number too large for 32 bits
    // give 0, which leaves the limit to LOGPURGELIMIT.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end != text.data() ? value : 0;
}

// Reads args[1] to args[4] unchecked, so callers must make sure that args has at least five
// elements.
bool isPositional(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i <= 4; ++i)
        if (args[i].starts_with('-')) return false;
    return true;
}

// Each argument is one flag with its value attached: "-Dtestdb" gives 'd' and "testdb". In "-d
// testdb" the second argument has no "-" and is a usage error. When a flag is repeated, the last
// one counts.
ZQRC parseFlags(const std::vector<std::string>& args, LoggerParameters& p) {
    bool database = false, user = false;
    p.qualifier = "RZT";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-') return usageError();
        const ZQSTRING value(a.substr(2));
        // The cast matters: tolower is undefined for a negative char other than EOF.
        switch (std::tolower(static_cast<unsigned char>(a[1]))) {
            case 'd': p.database = value; database = true; break;
            case 'u': p.userId = value; user = true; break;
            case 'p': p.password = value; break;
            case 'q': p.qualifier = value; break;
            case 'g': p.purgeLimit = purgeCount(a.substr(2)); break;
            default: return usageError();
        }
    }
    if (!database || !user || p.database.empty()) return usageError();
    return ZQRC();
}

}  // namespace

ZQRC ParseArgs(const std::vector<std::string>& args, LoggerParameters& p) {
    p = LoggerParameters();
    // An empty vector counts as no arguments; without the test, size() - 1 would wrap to a huge
    // number.
    const std::size_t count = args.empty() ? 0 : args.size() - 1;
    if (count == 0) {
        p.fromRegistry = true;
        return ZQRC();
    }
    if (count < 4 || count > kMaxConsoleArguments || args[1].starts_with('?')) return usageError();
    if (!isPositional(args)) return parseFlags(args, p);
    p.database = args[1];
    p.qualifier = args[2];
    p.userId = args[3];
    p.password = args[4];
    // Only a fifth and last argument is the purge count.
    if (count == 5) p.purgeLimit = purgeCount(args[5]);
    return ZQRC();
}

ZQRC ServiceArgs(const std::vector<std::string>& args, LoggerParameters& p) {
    p = LoggerParameters();
    const std::size_t count = args.empty() ? 0 : args.size() - 1;
    if (count == 0) {
        p.fromRegistry = true;
        return ZQRC();
    }
    if (count < 4) {
        return makeFailure(
            {.code = zqcode::kNotService, .method = "MainThread", .tokens = {args[0]}});
    }
    p.database = args[1];
    p.qualifier = args[2];
    p.userId = args[3];
    p.password = args[4];
    return ZQRC();
}

void PrintUsage() {
    // In place of clearing the screen through a shell.
    if (isatty(STDOUT_FILENO)) std::fputs("\033[H\033[2J", stdout);
    std::fputs("Usage:\n"
               " HUBLOGGER  database qualifier userid password [purgecnt]      \n"
               " HUBLOGGER  -d -u -p [-q -g]\n"
               "\nDescription:\n"
               "  HUBLOGGER is the Warehouse Logger. It receives all    \n"
               "  log messages (e.g. from the kernel), performs message lookup,  \n"
               "  and writes the resolved msg to the runtime or buildtime log    \n"
               "  tables.  A purge of these tables may also be performed.        \n"
               "  Note: the listen port must be the \"zqlogger\" entry in etc\\services.\n"
               "\nFlags:\n"
               "  -D   database name   (required) \n"
               "  -U   userid          (required) \n"
               "  -P   password        (required) \n"
               "  -Q   qualifier       (default = 'RZT')    \n"
               "  -G#  purge threshold (default = 1000 messages)\n"
               "\nExamples:\n"
               "  HUBLOGGER testdb rzt userid password                       \n"
               "  HUBLOGGER testdb rzt userid password 250                   \n"
               "  HUBLOGGER  -Dtestdb -Uuserid -Ppassword -Qzq               \n"
               "\n",
               stdout);
    std::fflush(stdout);
}

// Since the vector copies the strings, a caller must build the one for ParseArgs before this call,
// or the password is lost to it.
void protectPasswordArguments(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // Decided once, from the copy, before anything is wiped. For "HUBLOGGER testdb rzt userid
    // password 250" only argument 4 goes.
    const bool positional = args.size() > 4 && isPositional(args);
    for (int i = 1; i < argc; ++i) {
        const std::string& a = args[static_cast<std::size_t>(i)];
        const bool flag = a.size() >= 2 && a[0] == '-' && (a[1] == 'p' || a[1] == 'P');
        if ((positional && i == 4) || (!positional && flag)) protectCommandLineSecret(argc, argv, i);
    }
}
