// The profile tasks: the export into the work folder with its report
// (47, 150), the imports of "import.spf" and of a named file of the work
// folder (48, 56, 143)
// and the note of a profile's name (4). The work folder is the instance's
// folder followed by "tmp"; paths are built within 255 characters.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "admcfg.h"
#include "cfgica.h"
#include "kvtnumbers.h"
#include "servertask.h"
#include "sqlofile.h"
#include "sqloinst.h"

namespace admcfg {

namespace {

constexpr char kImportFile[] = "import.spf";

// The folder separator an instance folder is written with: a backslash
// only when it holds one and no slash.
char separatorOf(const std::string& folder) {
    return folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos ? '\\' : '/';
}

std::string workFolder(const std::string& instanceFolder) {
    const char separator = separatorOf(instanceFolder);
    return instanceFolder + separator + "tmp" + separator;
}

// A profile name of the work folder: a plain file name without control
// characters, "..", or a separator of either kind or a drive's colon.
bool plainFileName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
    return true;
}

void logFailure(uint32_t probe, const char* title, int32_t rc) {
    if (SQLT_WANTS_ERROR(kTraceWord)) sqltError(kTraceId, probe, sizeof rc, &rc);
    sqlt_logerr_str(kLogComponent, kLogFunction, probe, title, &rc, sizeof rc, SQLT_LEVEL_ERROR);
}

// The export request of the library from the profile read from the request.
void fillExport(const cfgProfile& profile, const std::string& path, cfgExportRequest& request) {
    request.profileName = const_cast<char*>(path.c_str());
    request.exportKind = static_cast<uint32_t>(profile.exportKind);
    uint8_t* switches[CFG_SECTION_KINDS] = {
        &request.extraSwitch1, &request.dbmConfig,   &request.dataSources,    &request.localAppc, &request.localNetbios,
        &request.databases,    &request.databaseNodes, &request.nodes,        &request.adminNodes, &request.extraSwitch2,
        &request.registryLocal, &request.registryGlobal, &request.instance,  &request.commonCli};
    for (int kind = 0; kind < CFG_SECTION_KINDS; ++kind) *switches[kind] = profile.selection.flags[kind];
    request.aliasList = profile.aliasList;
    request.dbmParms = profile.dbmParms;
    std::memcpy(request.luName, profile.appc.luName, sizeof request.luName);
    std::memcpy(request.luNetId, profile.appc.luNetId, sizeof request.luNetId);
    std::memcpy(request.cpName, profile.appc.cpName, sizeof request.cpName);
    std::memcpy(request.xidBlock, profile.appc.xidBlock, sizeof request.xidBlock);
    std::memcpy(request.xidNumber, profile.appc.xidNumber, sizeof request.xidNumber);
    request.defaultLu = profile.appc.defaultLu;
    request.quietMode = profile.appc.quietMode;
    std::memcpy(request.netbiosName, profile.netbios.netbiosName, sizeof request.netbiosName);
}

// Task 150's selection, lists and local values, read on from the cursor.
bool readSelection(TaskContext& context, cfgProfile& profile) {
    const char* at = profile.selection.toObject(context.rest());
    if (!at) return false;
    const char* rest = nullptr;
    profile.aliasList = static_cast<cfgList<cfgString>*>(cfgToObjectList(46, at, &rest));
    if (!profile.aliasList) return false;
    at = rest;
    profile.dbmParms = static_cast<cfgList<cfgDBMCFG>*>(cfgToObjectList(14, at, &rest));
    if (!profile.dbmParms) return false;
    at = profile.appc.toObject(rest);
    at = at ? profile.netbios.toObject(at) : nullptr;
    if (!at) return false;
    context.moveTo(at);
    return true;
}

// Steps 10 to 13: the export report of the written file.
int reportFile(TaskContext& context, const std::string& path) {
    SQLO_FHANDLE handle = -1;
    int rc = sqloopenp(path.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &handle);
    if (rc != 0) {
        logFailure(2, "Open file failed: rc = ", rc);
        return cfgicaOpenFailure(rc);
    }
    uint32_t high = 0, low = 0, modified = 0, permissions = 0;
    rc = sqloFileStats(handle, &high, &low, &modified, &permissions);
    if (rc != 0) {
        logFailure(4, "Getting file statistics failed: rc = ", rc);
        (void)sqloclose(handle);
        return ADMCFG_RC_FILE;
    }
    char size[16];
    std::snprintf(size, sizeof size, "%d", static_cast<int32_t>(low));
    context.reply() = path + kSeparator + size;
    (void)sqloclose(handle);
    return 0;
}

// Codes 4 and 48 on the file `path`.
int importPath(TaskContext& context, const std::string& path) {
    auto profile = std::make_unique<cfgProfile>();
    if (!profile) return ADMCFG_RC_NO_MEMORY;
    if (profile->setName(path.c_str()) != 0) return ADMCFG_RC_NO_MEMORY;
    if (int rc = context.call(4, profile.get())) return rc;
    return context.call(48, nullptr);
}

// The work folder's import file, from the instance record of code 32.
int importFilePath(TaskContext& context, std::string& path) {
    cfgSysInst instance;
    if (int rc = context.call(32, &instance)) return rc;
    path = workFolder(instance.instancePath) + kImportFile;
    return path.size() < SQLO_PATH_SIZE ? 0 : ADMCFG_RC_BAD_REQUEST;
}

}  // namespace

int runProfileName(TaskContext& context) {
    cfgProfile profile;
    (void)profile.setName(context.request());
    return 0;
}

int runExport(int32_t task, TaskContext& context) {
    char folder[SQLO_PATH_SIZE] = {};
    if (int rc = sqloInstancePath(SQLO_THIS_INSTANCE, folder)) return rc;
    cfgProfile named;
    const char* cursor = named.toObject(context.request());
    if (!cursor || !plainFileName(named.name.text())) return ADMCFG_RC_BAD_REQUEST;
    const std::string path = workFolder(folder) + named.name.text();
    if (path.size() >= SQLO_PATH_SIZE) return ADMCFG_RC_BAD_REQUEST;
    traceData(23, path.size(), path.c_str());
    auto profile = std::make_unique<cfgProfile>();
    if (!profile || profile->setName(path.c_str()) != 0) return ADMCFG_RC_NO_MEMORY;
    context.moveTo(cursor);
    profile->exportKind = context.number();
    traceData(24, sizeof profile->exportKind, &profile->exportKind);
    if (task == 150 && !readSelection(context, *profile)) return ADMCFG_RC_BAD_REQUEST;
    cfgExportRequest request{};
    fillExport(*profile, path, request);
    if (int rc = context.call(task, &request)) return rc;
    return reportFile(context, path);
}

int runImportFile(TaskContext& context) {
    std::string path;
    if (int rc = importFilePath(context, path)) return rc;
    return importPath(context, path);
}

// Task 56 imports only a regular file directly in the work folder, never
// through a link: the request names a path of the server's machine.
int runImportNamed(TaskContext& context) {
    char folder[SQLO_PATH_SIZE] = {};
    if (int rc = sqloInstancePath(SQLO_THIS_INSTANCE, folder)) return rc;
    const std::string work = workFolder(folder), path = context.request();
    if (path.compare(0, work.size(), work) != 0 || !plainFileName(path.substr(work.size())))
        return ADMCFG_RC_BAD_REQUEST;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return ADMCFG_RC_BAD_REQUEST;
    return importPath(context, path);
}

int runServerImport(TaskContext& context) {
    std::string path;
    if (int rc = importFilePath(context, path)) return rc;
    auto profile = std::make_unique<cfgProfile>();
    if (!profile || profile->setName(path.c_str()) != 0) return ADMCFG_RC_NO_MEMORY;
    if (int rc = context.call(4, profile.get())) return rc;
    cfgProfiled selection;
    if (!selection.toObject(context.request())) return ADMCFG_RC_BAD_REQUEST;
    return context.call(143, &selection);
}

}  // namespace admcfg
