// hublogger: the warehouse logger, as a service of the service manager or in
// a console (see HubLogger.h and loggerargs.h).
#include <string>
#include <vector>

#include "HubLogger.h"
#include "ZQLoggerService.h"
#include "ZQResolveMessage.h"
#include "exitstatus.h"
#include "loggerargs.h"
#include "loggercodes.h"
#include "passwordsource.h"
#include "reports.h"
#include "zqcodes.h"

int main(int argc, char** argv) {
    guardPasswordProcess();
    // Copied before the password arguments are wiped from the process's memory.
    std::vector<std::string> texts(argv, argv + argc);
    protectPasswordArguments(argc, argv);

    auto* service = new ZQLoggerService();
    const ZQRC rc = service->start();
    if (rc == zqcode::kNotService) {
        // Not started by the service manager: the console form.
        // More arguments than the console form takes are refused as a usage
        // error before they are copied into the argument table.
        if (static_cast<std::size_t>(argc) > kMaxConsoleArguments + 1) {
            PrintUsage();
            exitWithCode(zqcode::kUsage);
        }
        tThreadArgs table;
        table.argc = argc;
        for (int i = 0; i < argc; ++i) table.argv[i] = texts[static_cast<std::size_t>(i)].data();
        HubLogger::instance().console = true;
        HubLogger::MainThread(&table);
        ReportFatalError("pZQNTService->start", rc);
    }
    if (rc != 0) ReportFatalError("pZQNTService->start", rc);
    if (ZQResolveMessage* resolver = HubLogger::instance().resolver()) {
        if (const ZQRC logged = resolver->LogNTEventInfo(loggercode::kEventStopped); logged != 0)
            ReportNonFatalError("LogNTEventInfo", logged, resolver);
    }
    exitWithCode(HubLogger::instance().stopCode());
}
