/*
 * Builds the argument vectors of two child programs, each together with a separate line for the
 * log, so quoting for readers never touches the words that are passed on.
 */
#include "childcommands.h"

namespace sample {

std::string shownPath(const std::string& path, bool folder) {
    if (path.find(' ') == std::string::npos) return path;
    std::string inner = path;
    if (folder && !inner.empty() && (inner.back() == '/' || inner.back() == '\\')) inner.pop_back();
    return "\"" + inner + "\"";
}

ChildCommand setupCommand(const std::string& userId) {
    ChildCommand command;
    // The empty word keeps the password's place: without it the two NULL words would move from
    // positions 6 and 7 to 5 and 6. The logged line shows X there.
    command.args = {"hubsetup", "12", kControlDatabase, "RZT", userId, "", "NULL", "NULL"};
    command.logged = std::string("hubsetup 12 ") + kControlDatabase + " RZT " + userId + " X NULL NULL ";
    return command;
}

ChildCommand importCommand(const std::string& tagPath, const std::string& logFolder, const std::string& userId) {
    ChildCommand command;
    // The vector carries the paths as they are: no shell takes quotes off.
    command.args = {"tagimport", tagPath, logFolder, kControlDatabase, userId, ""};
    command.logged = "tagimport " + shownPath(tagPath, false) + " " + shownPath(logFolder, true) + " " +
                     kControlDatabase + " " + userId + " X";
    return command;
}

}  // namespace sample
