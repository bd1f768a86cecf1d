// The warehouse's services in the service manager: the server, the logger
// and the agent daemon, and one XT server per instance name (function codes
// 0, 2, 16, 17, 18, 19 and 20).
//
// Each runs "<install>/bin/<program>" as a process of its own under the
// local system account, started automatically or on demand. The install
// folder is the argument, or for "NULL" the current-version value
// "Install Path". Registering a service that exists replaces it: it is
// stopped, removed and created anew. A stop waits for the service to end for
// at most 5 seconds (2 seconds before a removal), and for one that has taken
// the stop and reports stop pending until it has ended (at most 60 seconds);
// a start waits for it to report running. The primitives' stop, removal and
// start failures are not reported.
#pragma once

#include <string>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

// The services by service number (1 server, 2 logger, 3 agent daemon).
struct WarehouseService {
    int number;
    const char* name;         // KVTDWServer, KVTDWLogger, KVTDWAgent
    const char* displayName;
    const char* program;      // in <install>/bin
};
// The service of a number; null for any other.
const WarehouseService* warehouseService(int number);
// The services it depends on, by the security flag.
std::vector<std::string> serviceDependencies(int number, bool security);
// "<install>/bin/<program>" as a command line.
std::string serviceCommandLine(const ZQSTRING& installDirectory, const char* program);
// The XT server of an instance: "XTServer at <instance>".
std::string xtServiceName(const ZQSTRING& instance);

// The primitives.
ZQRC removeService(const std::string& name);
ZQRC registerService(const std::string& name, const std::string& displayName, const std::string& commandLine,
                     const std::vector<std::string>& dependencies, bool autoStart);
// Code 1 when the service is installed, 0 when not.
ZQRC serviceExists(const std::string& name);
ZQRC stopService(const std::string& name);
ZQRC startService(const std::string& name);

// The operations.
ZQRC Uninstall();
ZQRC InstallService(int serviceNumber, const ZQSTRING& installDirectory, bool security, bool autoStart);
ZQRC StopServices();
ZQRC InstallMissingServices(int serviceNumber, const ZQSTRING& installDirectory, bool security, bool autoStart);
ZQRC InstallXTService(const ZQSTRING& installDirectory, bool autoStart, const ZQSTRING& instanceName);
ZQRC UninstallXTService(const ZQSTRING& instanceName);
