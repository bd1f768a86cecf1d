#include "warehouseservices.h"

#include <cerrno>

#include "RegistryKey.h"
#include "childprocess.h"
#include "currentversion.h"
#include "failure.h"
#include "servicemanager.h"
#include "setupcodes.h"
#include "setupregistry.h"

namespace {

constexpr WarehouseService kServices[] = {
    {.number = 1, .name = "KVTDWServer", .displayName = "KVT Warehouse Server", .program = "hubserver"},
    {.number = 2, .name = "KVTDWLogger", .displayName = "KVT Warehouse Logger", .program = "hublogger"},
    {.number = 3, .name = "KVTDWAgent", .displayName = "KVT Warehouse Agent", .program = "zqd"},
};
constexpr const char* kSecurityServer = "KVTNTSECSERVER";
constexpr const char* kXtProgram = "kvtstrxt";

// The bounds of the waits for a service's state; one that has taken the
// stop and still ends is waited for to the last bound.
constexpr unsigned kRemoveStopMs = 2000;
constexpr unsigned kStopMs = 5000;
constexpr unsigned kStoppingMs = 60000;
constexpr unsigned kStartMs = 60000;

// The service manager is out of reach when its registry or its folder has no place.
ZQRC openManager(const char* method) {
    if (!zqwin::registryRoot().empty() && !win::serviceFolder().empty()) return ZQRC();
    return makeFailure({.code = setupcode::kServiceManagerOpen,
                        .secondary = ENOENT,
                        .domain = ZQRC::Windows,
                        .method = method,
                        .origin = kProcessOrigin});
}

// The install folder: the argument, or for "NULL" the installation's own.
ZQRC resolveInstallDirectory(const ZQSTRING& argument, ZQSTRING& directory) {
    if (argument != ZQSTRING("NULL")) {
        directory = argument;
        return ZQRC();
    }
    return ReadRegValueCurrentVersion("Install Path", directory);
}

ZQRC registerWarehouseService(int number, const ZQSTRING& installDirectory, bool security, bool autoStart) {
    const WarehouseService& s = *warehouseService(number);
    return registerService(s.name, s.displayName, serviceCommandLine(installDirectory, s.program),
                           serviceDependencies(number, security), autoStart);
}

// Stops the service within the bound; one that reports stop pending then
// is waited for until it has ended, since what follows (a removal, a new
// definition, the stop of a service it depends on) needs it gone.
void stopWithin(const std::string& name, unsigned boundMs) {
    if (win::stopService(name, boundMs) != win::kErrorServiceRequestTimeout) return;
    win::ServiceQuery q;
    if (win::queryService(name, q) == 0 && q.running && q.reported &&
        q.status.currentState == win::kServiceStopPending)
        (void)win::awaitServiceEnd(name, kStoppingMs);  // still running after it: left to the manager
}

bool exists(const std::string& name) {
    ZQRC rc = serviceExists(name);
    return rc == 1;
}

}  // namespace

const WarehouseService* warehouseService(int number) {
    for (const WarehouseService& s : kServices)
        if (s.number == number) return &s;
    return nullptr;
}

std::vector<std::string> serviceDependencies(int number, bool security) {
    std::vector<std::string> dependencies;
    if (number == 1) dependencies.push_back(warehouseService(2)->name);
    if (security) dependencies.push_back(kSecurityServer);
    return dependencies;
}

std::string serviceCommandLine(const ZQSTRING& installDirectory, const char* program) {
    return win::joinCommandLine({installDirectory.toAscii() + "/bin/" + program});
}

std::string xtServiceName(const ZQSTRING& instance) { return "XTServer at " + instance.toAscii(); }

ZQRC removeService(const std::string& name) {
    if (ZQRC rc = openManager("removeService"); rc != 0) return rc;
    win::ServiceDefinition definition;
    if (win::readServiceDefinition(name, definition) != 0) return ZQRC();
    stopWithin(name, kRemoveStopMs);  // a service that does not stop is removed all the same
    (void)win::removeService(name);               // it was there a moment ago; nothing is left to do
    return ZQRC();
}

ZQRC registerService(const std::string& name, const std::string& displayName, const std::string& commandLine,
                     const std::vector<std::string>& dependencies, bool autoStart) {
    if (ZQRC rc = removeService(name); rc != 0) return rc;
    if (ZQRC rc = openManager("registerService"); rc != 0) return rc;
    const win::ServiceDefinition definition{.displayName = displayName,
                                            .commandLine = commandLine,
                                            .autoStart = autoStart,
                                            .dependencies = dependencies};
    if (const int error = win::createService(name, definition); error != 0)
        return makeFailure({.code = setupcode::kServiceCreate,
                            .secondary = error,
                            .domain = ZQRC::Windows,
                            .method = "registerService",
                            .origin = kProcessOrigin,
                            .tokens = {name, displayName}});
    if (autoStart) (void)startService(name);  // a failed start is the service's own to report
    return ZQRC();
}

ZQRC serviceExists(const std::string& name) {
    if (ZQRC rc = openManager("serviceExists"); rc != 0) return rc;
    win::ServiceDefinition definition;
    ZQRC result;
    result.SetCode(win::readServiceDefinition(name, definition) == 0 ? 1 : 0);
    return result;
}

ZQRC stopService(const std::string& name) {
    if (ZQRC rc = openManager("stopService"); rc != 0) return rc;
    if (exists(name)) stopWithin(name, kStopMs);  // not reported
    return ZQRC();
}

ZQRC startService(const std::string& name) {
    if (ZQRC rc = openManager("startService"); rc != 0) return rc;
    int exitCode = 0;
    if (exists(name)) (void)win::startInstalledService(name, {}, kStartMs, exitCode);  // not reported
    return ZQRC();
}

ZQRC Uninstall() {
    // Each removal waits for its service to end, so no pause is needed between them.
    (void)removeService(warehouseService(3)->name);  // the removals' results are not reported
    (void)removeService(warehouseService(1)->name);
    (void)removeService(warehouseService(2)->name);
    return XNRegi::ZQDeleteRegKey(kServiceParmsKey);
}

ZQRC InstallService(int serviceNumber, const ZQSTRING& installDirectory, bool security, bool autoStart) {
    ZQSTRING directory;
    if (ZQRC rc = resolveInstallDirectory(installDirectory, directory); rc != 0) return rc;
    if (serviceNumber == 1 || serviceNumber == 3)
        return registerWarehouseService(serviceNumber, directory, security, autoStart);
    if (serviceNumber != 2) return ZQRC();
    // The server depends on the logger: it goes while the logger is replaced.
    const bool server = exists(warehouseService(1)->name);
    if (server) {
        if (ZQRC rc = removeService(warehouseService(1)->name); rc != 0) return rc;
    }
    if (ZQRC rc = registerWarehouseService(2, directory, security, autoStart); rc != 0) return rc;
    if (server) return registerWarehouseService(1, directory, security, autoStart);
    return ZQRC();
}

ZQRC StopServices() {
    (void)stopService(warehouseService(1)->name);  // the result is the logger's
    return stopService(warehouseService(2)->name);
}

ZQRC InstallMissingServices(int serviceNumber, const ZQSTRING& installDirectory, bool security, bool autoStart) {
    ZQSTRING directory;
    if (ZQRC rc = resolveInstallDirectory(installDirectory, directory); rc != 0) return rc;
    if (serviceNumber != 2) return ZQRC();
    const bool server = exists(warehouseService(1)->name);
    if (!exists(warehouseService(2)->name)) {
        if (ZQRC rc = registerWarehouseService(2, directory, security, autoStart); rc != 0) return rc;
    }
    if (!server) {
        if (ZQRC rc = registerWarehouseService(1, directory, security, autoStart); rc != 0) return rc;
    }
    (void)startService(warehouseService(1)->name);  // the result is the last start's
    return startService(warehouseService(2)->name);
}

ZQRC InstallXTService(const ZQSTRING& installDirectory, bool autoStart, const ZQSTRING& instanceName) {
    ZQSTRING directory;
    if (ZQRC rc = resolveInstallDirectory(installDirectory, directory); rc != 0) return rc;
    const std::string commandLine =
        win::joinCommandLine({directory.toAscii() + "/bin/" + kXtProgram, instanceName.toAscii()});
    return registerService(xtServiceName(instanceName), "Warehouse " + xtServiceName(instanceName), commandLine, {},
                           autoStart);
}

ZQRC UninstallXTService(const ZQSTRING& instanceName) { return removeService(xtServiceName(instanceName)); }
