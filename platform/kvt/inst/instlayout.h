// The instance on disk: the one module that names the paths of an
// instance's tree under $KVT_INSTROOT, and the calls that create, open, list
// and remove an instance and make a database's folder.
//
//   <root>/<inst>/cfg/            dbm.cfg profile.env kvtcli.ini
//   <root>/<inst>/dir/            nodes.dir adminnodes.dir databases.dir dcs.dir
//   <root>/<inst>/kvtnodes.cfg    the node file, with kvtnodes.lck and kvtnodes.new
//   <root>/<inst>/log/ run/ (0700) tmp/
//   <root>/<inst>/NODE0000/SQLDBDIR/          the local database directory (databases.dir)
//   <root>/<inst>/NODE0000/DB00001/           db.cfg pools.tbl bufpool.bpf
//        kvtpath.cfg KVTTSCHG.HIS kvtrhist.asc log/ jrnl/ tmp/ load/
//
// Every call answers 0 or a reason code of tables/reasoncodes.def.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::inst {

// The files of a database's folder that the page store reads by name.
inline constexpr const char* kDbCfgFile = "db.cfg";
inline constexpr const char* kPoolsTableFile = "pools.tbl";
inline constexpr const char* kBufferPoolFile = "bufpool.bpf";

// The highest node and database numbers the folder names can carry.
inline constexpr int kMaxNode = 999;
inline constexpr int kMaxDatabase = 99999;

class InstanceLayout {
public:
    // The layout of instance `name` under `root`; nullopt when the name is
    // not an instance name (letters, digits and '_', at most 8) or the root
    // is empty.
    static std::optional<InstanceLayout> make(std::string_view root, std::string_view name);
    // The layout of instance `name` (the current one when empty) under
    // $KVT_INSTROOT: SQLO_NO_INSTANCE, SQLO_INSTANCE_NOT_VALID or 0.
    static int32_t named(std::string_view name, std::optional<InstanceLayout>& layout);

    const std::string& root() const { return m_root; }
    const std::string& name() const { return m_name; }
    const std::string& folder() const { return m_folder; }

    std::string cfgFolder() const { return m_folder + "/cfg"; }
    std::string dbmCfg() const { return cfgFolder() + "/dbm.cfg"; }
    std::string profileEnv() const { return cfgFolder() + "/profile.env"; }
    std::string cliIni() const { return cfgFolder() + "/kvtcli.ini"; }

    std::string dirFolder() const { return m_folder + "/dir"; }
    std::string nodeDirectory() const { return dirFolder() + "/nodes.dir"; }
    std::string adminNodeDirectory() const { return dirFolder() + "/adminnodes.dir"; }
    std::string databaseDirectory() const { return dirFolder() + "/databases.dir"; }
    std::string dcsDirectory() const { return dirFolder() + "/dcs.dir"; }

    std::string nodesCfg() const { return m_folder + "/kvtnodes.cfg"; }
    std::string nodesLock() const { return m_folder + "/kvtnodes.lck"; }
    std::string nodesNew() const { return m_folder + "/kvtnodes.new"; }

    std::string logFolder() const { return m_folder + "/log"; }
    std::string runFolder() const { return m_folder + "/run"; }
    std::string tmpFolder() const { return m_folder + "/tmp"; }

    // "NODE0000" and the folders below it (node 0 to kMaxNode).
    std::string nodeFolder(int node) const;
    std::string localDatabaseDirectory(int node) const { return nodeFolder(node) + "/SQLDBDIR"; }
    // The file of the local database directory, in that folder.
    std::string localDatabaseDirectoryFile(int node) const { return localDatabaseDirectory(node) + "/databases.dir"; }
    // The restore-in-progress and incremental-restore files of a database,
    // kept in its node's local database directory.
    std::string restoreInProgressFile(int node, int database) const;
    std::string incrementalRestoreFile(int node, int database) const;

    // "NODE0000/DB00001" (database 1 to kMaxDatabase) and what it holds.
    std::string databaseFolder(int node, int database) const;
    std::string dbCfg(int node, int database) const { return databaseFolder(node, database) + "/" + kDbCfgFile; }
    std::string poolsTable(int node, int database) const { return databaseFolder(node, database) + "/" + kPoolsTableFile; }
    std::string bufferPoolFile(int node, int database) const {
        return databaseFolder(node, database) + "/" + kBufferPoolFile;
    }
    std::string pathCfg(int node, int database) const { return databaseFolder(node, database) + "/kvtpath.cfg"; }
    std::string tableSpaceHistory(int node, int database) const { return databaseFolder(node, database) + "/KVTTSCHG.HIS"; }
    std::string recoveryHistory(int node, int database) const { return databaseFolder(node, database) + "/kvtrhist.asc"; }
    std::string databaseLogFolder(int node, int database) const { return databaseFolder(node, database) + "/log"; }
    std::string journalFolder(int node, int database) const { return databaseFolder(node, database) + "/jrnl"; }
    std::string databaseTmpFolder(int node, int database) const { return databaseFolder(node, database) + "/tmp"; }
    std::string loadFolder(int node, int database) const { return databaseFolder(node, database) + "/load"; }

private:
    InstanceLayout(std::string root, std::string name);

    std::string m_root;
    std::string m_name;
    std::string m_folder;
};

// The modes of the tree: folders 0750, the run folder 0700; files that may
// hold credentials (directories, kvtcli.ini) 0600, the profile 0644 (as the
// profile registry writes it), the others 0640.
inline constexpr uint32_t kFolderMode = 0750;
inline constexpr uint32_t kRunFolderMode = 0700;
inline constexpr uint32_t kSecretFileMode = 0600;
inline constexpr uint32_t kFileMode = 0640;
inline constexpr uint32_t kProfileMode = 0644;

// Creates the instance's tree with node 0's folders, empty directories, an
// empty kvtcli.ini and profile.env, the default dbm.cfg and a node file of
// one line for node 0 on this host: SQLO_ALREADY_EXISTS when the instance's
// folder exists. A failure part-way removes what the call made.
int32_t createInstance(const InstanceLayout& layout);

// 0 when the instance exists (its folder, cfg/ and dbm.cfg), else
// SQLO_NOT_FOUND; a folder that is a link is not an instance.
int32_t openInstance(const InstanceLayout& layout);

// The names of the instances under `root`, sorted: the folders with a valid
// name that openInstance accepts.
int32_t listInstances(std::string_view root, std::vector<std::string>& names);

// Removes the instance's whole tree (never following a link):
// SQLO_NOT_FOUND when it is not an instance.
int32_t removeInstance(const InstanceLayout& layout);

// Makes the folders of node `node` (its SQLDBDIR); 0 when they exist.
int32_t createNode(const InstanceLayout& layout, int node);

// Makes the folder of database `database` on node `node` with its
// sub-folders and the default db.cfg: SQLO_ALREADY_EXISTS when it exists.
int32_t createDatabaseFolder(const InstanceLayout& layout, int node, int database);

// The lowest database number without a folder on node `node` (1 upward);
// SQLO_CALL_FAILED when all are taken.
int32_t nextDatabaseNumber(const InstanceLayout& layout, int node, int& database);

// Removes a database's folder with all it holds.
int32_t removeDatabaseFolder(const InstanceLayout& layout, int node, int database);

}  // namespace kvt::inst
