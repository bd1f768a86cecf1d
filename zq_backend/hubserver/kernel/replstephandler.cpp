// The replication step handler: an outside program that the kernel runs
// when a trigger promotes a replication step to test or demotes it to
// development. It is started through a launcher ($ZQS_REPL_LAUNCHER, by
// default "kvtjavitCmd" on the search path) from an argument vector, never
// through a command interpreter:
//
//   <launcher> -j:kvt_zq.ReplStepHandler -w: "-o:-mx128m -ms32m" "-a:<handler arguments>"
//
// The handler's arguments are one text of quoted values, in this order: the
// control database, the schema prefix, the user id and password of the
// service parameters, the host at which it reaches the kernel (ReachableHost)
// and the kernel's service name, the step name, the
// direction and, at kernel trace level 1 or more, the trace file. Inside a
// value, \" stands for a double quote and \\ for a backslash, so every value
// (a step name with blanks, quotes or ";" as well) is one item for the
// handler. The interface carries the password in the handler's arguments,
// where other local users can read it in the process list; the server's
// traces show it masked.
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQKernel.h"
#include "childprocess.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "logdir.h"
#include "masking.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMethod = "ZQKernel::RunReplStepHandeler";
constexpr const char* kDefaultLauncher = "kvtjavitCmd";

std::string launcher() {
    const char* named = std::getenv("ZQS_REPL_LAUNCHER");
    return named && *named ? named : kDefaultLauncher;
}

// The value between double quotes, its quotes and backslashes escaped.
std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + '"';
}

struct HandlerValues {
    std::string database, prefix, userId, password, host, service, step, direction, traceFile;
};

// The handler's argument text with the password given (the real one, or
// its mask for the trace).
std::string handlerArguments(const HandlerValues& v, const std::string& password) {
    std::string text;
    for (const std::string* value : {&v.database, &v.prefix, &v.userId, &password, &v.host, &v.service, &v.step,
                                     &v.direction})
        text += quoted(*value) + ' ';
    if (!v.traceFile.empty()) text += quoted(v.traceFile);
    return text;
}

std::vector<std::string> commandOf(const HandlerValues& v, const std::string& password) {
    return {launcher(), "-j:kvt_zq.ReplStepHandler", "-w:", "-o:-mx128m -ms32m", "-a:" + handlerArguments(v, password)};
}

// The command as the trace shows it, password masked.
std::string shownCommand(const HandlerValues& v) {
    std::string line;
    for (const std::string& arg : commandOf(v, maskText(v.password).toAscii()))
        line += (line.empty() ? "" : " ") + (arg.find(' ') == std::string::npos ? arg : '"' + arg + '"');
    return line;
}

// "<log folder>REP_P2T<seconds>.TRC" ("REP_D2D" for a demotion) while the
// kernel traces, else empty.
std::string traceFileOf(const std::string& direction) {
    if (kernelTraceLevel() < 1) return {};
    return setupLogDir().toAscii() + (direction == "1" ? "REP_P2T" : "REP_D2D") + std::to_string(TimeStamp().get_Stamp()) +
           ".TRC";
}

void traceValues(const HandlerValues& v) {
    const std::pair<const char*, const std::string*> lines[] = {
        {"RunReplStepHandler:*** Control DB: ", &v.database}, {"RunReplStepHandler:*** Schema: ", &v.prefix},
        {"RunReplStepHandler:*** Userid: ", &v.userId},       {"RunReplStepHandler:*** Host: ", &v.host},
        {"RunReplStepHandler:*** KernelService: ", &v.service}, {"RunReplStepHandler:*** Step Name: ", &v.step},
        {"RunReplStepHandler:*** The Command: ", &v.direction},
    };
    for (const auto& [label, value] : lines) kernelTidLine(label + *value);
    if (!v.traceFile.empty()) kernelTidLine("RunReplStepHandler:*** Trace File: " + v.traceFile);
    kernelTidLine("RunReplStepHandler:****** SYS command: " + shownCommand(v));
}

// Runs the command and waits for it: its exit status (128 + the signal for
// one that a signal ended), or -1 with error set when it cannot start.
int run(const std::vector<std::string>& command, int& error) {
    error = 0;
    const pid_t pid = win::spawnChild(command, win::ChildOptions{}, error);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// The handler calls the kernel back where the kernel listens, not at the
// host of the address the dispatcher hands over.
ZQRC ZQKernel::RunReplStepHandeler(const ZQAddress& /*address*/, const ZQSTRING& stepName, const ZQSTRING& direction) {
    KernelTrace trace(kMethod);
    ZQRC rc;
    const ZQSTRING service = ZQConfiguration::getValueString(COMP_RTK, "KERNELSERVICENAME", rc);
    traceWrite("Geting kernel service name with zqrc : " + std::to_string(rc.GetCode()));
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelServiceUnknown, ZQSTRING(), 0, {service});
        return rc;
    }
    ZQIniFile parameters;
    (void)parameters.Read();  // missing values stay empty
    const HandlerValues values{
        .database = parameters.DatabaseName.toAscii(),
        .prefix = parameters.Qualifier.toAscii(),
        .userId = parameters.Userid.toAscii(),
        .password = parameters.Password.toAscii(),
        .host = ReachableHost().toAscii(),  // where its calls reach the kernel
        .service = service.toAscii(),
        .step = stepName.toAscii(),
        .direction = direction.toAscii(),
        .traceFile = traceFileOf(direction.toAscii()),
    };
    if (kernelTraceLevel() > 3) traceValues(values);
    int error = 0;
    const int status = run(commandOf(values, values.password), error);
    if (status == 1 && kernelTraceLevel() >= 1) {
        traceWrite("Command :" + shownCommand(values));
        traceWrite("\tGot invalid sysRC = 1.");
    }
    if (kernelTraceLevel() > 3) {
        kernelTidLine("RunReplStepHandler:\t\tSystem command executed with sysRC = " + std::to_string(status));
        kernelTidLine("RunReplStepHandler:\t\tSystem command executed with errno = " + std::to_string(error));
    }
    return ZQRC(status, error, ZQRC::WhsSrv);
}
