#include "tagprogram.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ZQConfiguration.h"
#include "ZQResolveMessage.h"
#include "commandline.h"
#include "exitstatus.h"
#include "logdir.h"
#include "passwordsource.h"
#include "qmdtrace.h"
#include "zqcodes.h"

namespace {

constexpr int kTraceLevel = 5, kNoConnection = 13241;

// Set once at the start of main: the console as the program found it, when
// the trace took standard output, and where the console messages go.
std::FILE* console = nullptr;
bool messagesOnConsole = false;

ZQRC takePassword(const std::string& argument, ZQSTRING& password) {
    password = ZQSTRING(argument);
    if (!password.empty()) {
        discardPasswordVariable();
        return ZQRC();
    }
    return passwordFromEnvironment(password);
}

}  // namespace

bool keywordValue(const char* argument, const char* keyword, std::string& value) {
    const std::size_t length = std::strlen(keyword);
    if (strncasecmp(argument, keyword, length) != 0) return false;
    value = argument + length;
    return true;
}

void runTagProgram(int argc, char** argv, const TagProgramEntry& entry,
                   const std::function<int(ZQResolveMessage&)>& run) {
    guardPasswordProcess();
    protectCommandLineSecret(argc, argv, entry.passwordArgument);
    messagesOnConsole = entry.messagesOnConsole;
    startTagTrace();
    int code = 0;
    {
        QmdTrace trace(entry.traceName);
        ZQResolveMessage tool("kvttklt.mo");
        if (!entry.usable) {
            sayMessage(tool, entry.usageMessage);
            code = zqcode::kUsage;
        } else {
            code = run(tool);
        }
    }
    exitWithCode(code);
}

ZQRC connectTagProgram(ZQResolveMessage& tool, const std::string& database, const std::string& prefix,
                       const std::string& userId, const std::string& passwordArgument, int manualCommit) {
    ZQSTRING password;
    ZQRC rc = takePassword(passwordArgument, password);
    if (rc == 0) rc = ZQConfiguration::init(database, prefix, userId, password, manualCommit);
    if (rc != 0) sayMessage(tool, kNoConnection);
    return rc;
}

void startTagTrace() {
    const char* asked = std::getenv("QMDTRACE");
    if (asked == nullptr || std::strtol(asked, nullptr, 10) <= 0) return;
    const char* logging = std::getenv("ZQS_LOGGING");
    std::string folder = logging != nullptr && *logging != '\0' ? logging : std::string(setupLogDir().toAscii());
    if (folder.back() != '/') folder += '/';
    const int fd = open((folder + "TKLIMPEXP.TRC").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::cout.flush();
    std::fflush(stdout);
    const int consoleFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (consoleFd >= 0 && (console = fdopen(consoleFd, "w")) == nullptr) close(consoleFd);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    setDebugQMD(kTraceLevel);
}

std::FILE* tagConsole() { return console != nullptr ? console : stdout; }

void sayMessage(ZQResolveMessage& catalogue, int number) {
    ZQSTRING text;
    if (catalogue.ResolveEvent(number, text) != 0) return;
    if (!messagesOnConsole) {
        std::cout << text.toAscii() << std::endl;
        return;
    }
    std::cout.flush();  // what the program wrote before stays before the message
    std::fprintf(tagConsole(), "%s\n", text.toAscii().c_str());
    std::fflush(tagConsole());
}
