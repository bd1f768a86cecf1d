#include "instlayout.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cfgfile.h"
#include "instregistry.h"
#include "nodefile.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofolder.h"
#include "sqloinst.h"

namespace kvt::inst {

namespace {

std::string numbered(const char* format, int number) {
    char text[16];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// Whether `name` is an instance name, by the layer's own rule:
// sqloQualifyInstancePath refuses a name that is not one before it looks
// for the root. A name cut short by a zero is not one.
bool isInstanceName(std::string_view name) {
    char folder[SQLO_PATH_SIZE];
    return !name.empty() && name.find('\0') == std::string_view::npos &&
           sqloQualifyInstancePath(folder, std::string(name).c_str()) != SQLO_INSTANCE_NOT_VALID;
}

// A folder that exists as a folder, not as a link to one.
bool isRealFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes one folder below an existing one with exactly `mode`.
int32_t makeFolder(const std::string& path, uint32_t mode) {
    return sqlomkdirp(path.c_str(), mode);
}

int32_t makeFolders(const std::vector<std::string>& paths, uint32_t mode) {
    for (const std::string& path : paths)
        if (int32_t rc = makeFolder(path, mode)) return rc;
    return 0;
}

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    std::string host(name);
    return host.substr(0, host.find('.'));
}

int32_t fillInstance(const InstanceLayout& layout) {
    if (int32_t rc = makeFolders({layout.cfgFolder(), layout.dirFolder(), layout.logFolder(), layout.tmpFolder()},
                                 kFolderMode))
        return rc;
    if (int32_t rc = makeFolder(layout.runFolder(), kRunFolderMode)) return rc;
    if (int32_t rc = createNode(layout, 0)) return rc;
    for (const std::string& directory : {layout.nodeDirectory(), layout.adminNodeDirectory(),
                                         layout.databaseDirectory(), layout.dcsDirectory(), layout.cliIni()})
        if (int32_t rc = kvtSafeWrite(directory.c_str(), "", 0, kSecretFileMode)) return rc;
    if (int32_t rc = kvtSafeWrite(layout.profileEnv().c_str(), "", 0, kProfileMode)) return rc;
    std::string host = hostName();
    std::vector<KvtNodeLine> nodes{{0, host, host, 0, {}, 4, {}}};
    if (int32_t rc = writeKvtnodes(layout.nodesCfg(), nodes)) return rc;
    return writeDefaultConfig(layout.dbmCfg(), ConfigScope::DatabaseManager);
}

}  // namespace

InstanceLayout::InstanceLayout(std::string root, std::string name)
    : m_root(std::move(root)), m_name(std::move(name)), m_folder(m_root + "/" + m_name) {}

std::optional<InstanceLayout> InstanceLayout::make(std::string_view root, std::string_view name) {
    if (root.empty() || !isInstanceName(name)) return std::nullopt;
    std::string folder(root);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return InstanceLayout(folder, std::string(name));
}

int32_t InstanceLayout::named(std::string_view name, std::optional<InstanceLayout>& layout) {
    layout.reset();
    char current[SQLO_INSTANCE_NAME_SIZE];
    if (name.empty()) {
        if (int32_t rc = sqlogins(current)) return rc;
        name = current;
    }
    if (name.find('\0') != std::string_view::npos) return SQLO_INSTANCE_NOT_VALID;
    char folder[SQLO_PATH_SIZE];
    if (int32_t rc = sqloQualifyInstancePath(folder, std::string(name).c_str())) return rc;
    // The layer's folder of the instance is <root>/<name>.
    layout = make(std::string_view(folder, std::strlen(folder) - name.size() - 1), name);
    return 0;
}

std::string InstanceLayout::nodeFolder(int node) const { return m_folder + "/" + numbered("NODE%04d", node); }

std::string InstanceLayout::databaseFolder(int node, int database) const {
    return nodeFolder(node) + "/" + numbered("DB%05d", database);
}

std::string InstanceLayout::restoreInProgressFile(int node, int database) const {
    return localDatabaseDirectory(node) + "/" + numbered("DB%05d", database) + ".BRG";
}

std::string InstanceLayout::incrementalRestoreFile(int node, int database) const {
    return localDatabaseDirectory(node) + "/" + numbered("DB%05d", database) + ".BRI";
}

int32_t createInstance(const InstanceLayout& layout) {
    if (!isRealFolder(layout.root())) {
        if (int32_t rc = sqlomkdirp(layout.root().c_str(), 0755); rc && rc != SQLO_ALREADY_EXISTS) return rc;
    }
    if (int32_t rc = makeFolder(layout.folder(), kFolderMode)) return rc;
    int32_t rc = fillInstance(layout);
    if (rc) {
        sqlodeletedir(layout.folder().c_str());  // nothing half made stays behind
        return rc;
    }
    // The registration is what the management provider lists; an instance
    // works without it, so a registry that cannot be written (no home
    // folder) does not undo the instance.
    (void)registerInstance(layout);
    return 0;
}

int32_t openInstance(const InstanceLayout& layout) {
    if (!isRealFolder(layout.folder()) || !isRealFolder(layout.cfgFolder()) || !isRegularFile(layout.dbmCfg()))
        return SQLO_NOT_FOUND;
    return 0;
}

int32_t listInstances(std::string_view root, std::vector<std::string>& names) {
    names.clear();
    std::string folder(root);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return isRealFolder(folder) ? SQLO_ACCESS_DENIED : SQLO_NOT_FOUND;
    while (dirent* entry = readdir(dir)) {
        std::optional<InstanceLayout> layout = InstanceLayout::make(folder, entry->d_name);
        if (layout && openInstance(*layout) == 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

int32_t removeInstance(const InstanceLayout& layout) {
    if (int32_t rc = openInstance(layout)) return rc;
    if (int32_t rc = sqlodeletedir(layout.folder().c_str())) return rc;
    (void)unregisterInstance(layout);
    return 0;
}

int32_t createNode(const InstanceLayout& layout, int node) {
    if (node < 0 || node > kMaxNode) return SQLO_CALL_FAILED;
    int32_t rc = makeFolders({layout.nodeFolder(node), layout.localDatabaseDirectory(node)}, kFolderMode);
    return rc == SQLO_ALREADY_EXISTS && isRealFolder(layout.localDatabaseDirectory(node)) ? 0 : rc;
}

int32_t createDatabaseFolder(const InstanceLayout& layout, int node, int database) {
    if (node < 0 || node > kMaxNode || database < 1 || database > kMaxDatabase) return SQLO_CALL_FAILED;
    if (int32_t rc = createNode(layout, node)) return rc;
    std::string folder = layout.databaseFolder(node, database);
    if (int32_t rc = makeFolder(folder, kFolderMode)) return rc;
    int32_t rc = makeFolders({layout.databaseLogFolder(node, database), layout.journalFolder(node, database),
                              layout.databaseTmpFolder(node, database), layout.loadFolder(node, database)},
                             kFolderMode);
    if (rc == 0) rc = writeNewDatabaseConfig(layout.dbCfg(node, database));
    if (rc) sqlodeletedir(folder.c_str());
    return rc;
}

int32_t nextDatabaseNumber(const InstanceLayout& layout, int node, int& database) {
    if (node < 0 || node > kMaxNode) return SQLO_CALL_FAILED;
    for (int number = 1; number <= kMaxDatabase; ++number) {
        struct stat st {};
        if (lstat(layout.databaseFolder(node, number).c_str(), &st) != 0) {
            database = number;
            return 0;
        }
    }
    return SQLO_CALL_FAILED;
}

int32_t removeDatabaseFolder(const InstanceLayout& layout, int node, int database) {
    if (node < 0 || node > kMaxNode || database < 1 || database > kMaxDatabase) return SQLO_CALL_FAILED;
    return sqlodeletedir(layout.databaseFolder(node, database).c_str());
}

}  // namespace kvt::inst
