/*
 * Sorts the command line's words into user id, password, drive and switch, and checks their
 * lengths before the result is marked ok; until then the caller finds ok false and a message to
 * print.
 */
#include "sampleargs.h"

namespace sample {
namespace {

constexpr const char* kUsage =
    "0001 This program should be invoked as follows: \n"
    "0001   hubsample  userid  password  drive  /t \n"
    "0001   where: \n"
    "0001     userid     -- userid to logon to TKL  (required)\n"
    "0001     password   -- password to logon to TKL (required)\n"
    "0001     drive      -- drive that the database will be created (optional)\n"
    "0001     /t         -- enable tracing for this program (optional)\n";

bool isTraceSwitch(const std::string& word) { return word == "/t" || word == "/T"; }

}  // namespace

ArgumentsRead readSampleArguments(const std::vector<std::string>& args) {
    ArgumentsRead read;
    if (args.size() < 2 || args.size() > 4) {
        read.message = kUsage;
        return read;
    }
    SampleArguments& a = read.arguments;
    a.userId = args[0];
    a.password = args[1];
    if (args.size() > 2) {
        a.third = args[2];
        if (!isTraceSwitch(args[2])) a.drive = args[2];
    }
    // The places are read in order, so "/t D:" and "D: /t" both give the drive D:. With two words
    // that are no switch, the fourth replaces the third.
    if (args.size() > 3 && !isTraceSwitch(args[3])) a.drive = args[3];
    // A value is refused, never cut: a cut password would log on as someone
    // else, a cut drive would create the databases elsewhere.
    const struct {
        const char* what;
        const std::string& value;
        size_t field;
    } checks[] = {{"user id", a.userId, kUserIdField},
                  {"password", a.password, kPasswordField},
                  {"drive", a.drive, kDriveField}};
    for (const auto& check : checks) {
        // The field counts the terminating zero, hence >= and the - 1 in the message: with 12 for
        // the drive, 11 characters pass and 12 are refused as longer than 11.
        if (check.value.size() >= check.field) {
            read.message = std::string("The ") + check.what + " is longer than " +
                           std::to_string(check.field - 1) + " characters.\n";
            return read;
        }
    }
    read.ok = true;
    return read;
}

}  // namespace sample
