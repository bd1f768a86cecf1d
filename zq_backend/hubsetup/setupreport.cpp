/*
 * Tells a run's outcome as a bare code on standard error and, when a log folder is set, as a
 * fuller text on standard output. writeReport points standard output at the report file before its
 * first printf, so the same printing code serves both the file and the fallback. The fixed
 * messages of the report and of the usage screen are looked up by number through text().
 */
#include "setupreport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "enumTable.h"

namespace {

std::string text(long number) { return enumTable::NLSLoadResString(number).toAscii(); }

// Makes the report file standard output; false (and the reason on standard
// error) when it cannot be opened.
bool openReportFile(const std::string& folder, int functionCode) {
    const std::string path = folder + "/RZT2RG" + std::to_string(functionCode) + ".LOG";
    // The mode counts only for a file that open creates; one already there is emptied and keeps
    // its own. Code 9 gives "RZT2RG9.LOG".
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // writeReport has just put the code on standard error without a line end, so the reason
        // starts on a new line.
        std::fputs("\n", stderr);
        std::perror(path.c_str());
        return false;
    }
    // Text still buffered belongs to the old standard output; unflushed, it would end up in the
    // report file.
    std::fflush(stdout);
    // dup2 does not carry over close-on-exec, so programs started later inherit the report file as
    // their standard output.
    const bool redirected = dup2(fd, STDOUT_FILENO) >= 0;
    close(fd);
    return redirected;
}

std::string padded(std::string line, std::size_t width) {
    // A longer line stays whole; "  hubsetup 4" has 12 characters and gets 40 blanks at width 52.
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line;
}

}  // namespace

void writeReport(const ZQRC& result, const ZQSTRING& context, int functionCode, const ZQSTRING& commandLine) {
    std::fprintf(stderr, "%d", result.GetCode());
    std::fflush(stderr);
    const char* folder = std::getenv("ZQS_LOGGING");
    if (!folder || !*folder) return;
    (void)openReportFile(folder, functionCode);  // without the file the lines go to standard output
    if (result.GetCode() != 0) {
        std::printf("%s\n", text(45601).c_str());
        std::printf("  Cmdline : %s\n", commandLine.toAscii().c_str());
        std::printf("  Context : %s\n", context.toAscii().c_str());
        std::printf("  RC1     : %d\n", result.GetCode());
        std::printf("  RC2     : %d\n", result.GetSecondaryCode());
        std::printf("  Domain  : %s\n", ZQRC::domainTypeToString(result.GetDomain()).toAscii().c_str());
        std::printf("  SQLState: %s\n", result.GetSQLState().toAscii().c_str());
        std::printf("  SysMsg  : %s\n", result.GetSystemMessage().toAscii().c_str());
        std::printf("  Comment : %s\n", result.GetComment().toAscii().c_str());
        std::printf("\n%s\n", text(45602).c_str());
    } else {
        std::printf("%s\n", text(45603).c_str());
        std::printf("%s %d\n", text(45608).c_str(), functionCode);
    }
    std::fflush(stdout);
}

void printUsage() {
    // The sequences move the cursor home and clear the screen; in a pipe or file they would be
    // stray bytes.
    if (isatty(STDOUT_FILENO)) std::fputs("\033[H\033[2J", stdout);
    std::printf("%s\n", text(45604).c_str());
    std::printf("  %s\n\n", text(45607).c_str());
    std::printf("%s%s\n\n\n", text(45605).c_str(), text(45600).c_str());
    std::printf("%s\n", text(45606).c_str());
    std::printf("%s\n", padded("  hubsetup 1   /opt/rzt", 50).c_str());
    std::printf("%s\n", padded("  hubsetup 9   testdb rzt user \"\" /opt/rzt/log", 50).c_str());
    std::printf("%s\n", padded("  hubsetup 4", 52).c_str());
    std::fflush(stdout);
}
