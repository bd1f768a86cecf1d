// Test support of the engine family (header-only, basert-free): an install
// and an instance of the test's own, for the life of the object.
//
// - $KVT_INSTROOT is a temporary folder holding instance `name` (made by
//   createInstance) with `nodes` node lines on this host ("localhost", ports
//   0 to nodes-1), and $KVTINSTANCE names it;
// - $KVT_INSTALL_PATH is a temporary folder whose bin/ and lib/ link the
//   build's programs and libraries given (bnd/ gets the build's bind files
//   from installBindFiles);
// - ZQ_SERVICE_DIR and ZQ_REGISTRY_ROOT are private folders.
// The layer's diagnostic folder is the instance's log folder from its start
// on. In a sanitizer build the programs started meanwhile (the nodes, the
// commands) write their sanitizer reports into a folder of the install, and
// each report left there when the install goes fails the test: a node's
// stderr reaches no test. Every node service of the instance is stopped (forced) when it goes,
// and the variables and a diagnostic folder inside it are taken back. Later
// engine and command-line tests add to it: writeCommandWindowFile writes the
// command window's records, which a command line front end reads from the
// instance's run folder.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ScratchFolder.h"
#include "clprecords.h"
#include "dirstore.h"
#include "instancecontrol.h"
#include "instlayout.h"
#include "nodefile.h"
#include "sqloenv.h"
#include "sqlt.h"

namespace zqtest {

class KvtTestInstall {
public:
    KvtTestInstall(int nodes, const std::vector<std::string>& programs, const std::vector<std::string>& libraries,
                   const std::string& name = "KVTT") {
        setenv("KVT_INSTROOT", root().c_str(), 1);
        setenv("KVTINSTANCE", name.c_str(), 1);
        setenv("KVT_INSTALL_PATH", install().c_str(), 1);
        setenv("ZQ_SERVICE_DIR", m_scratch.folder("services").c_str(), 1);
        setenv("ZQ_REGISTRY_ROOT", m_scratch.folder("registry").c_str(), 1);
        collectSanitizerReports();
        sqlo_force_refresh_env();
        sqltSetDiagPath(nullptr);  // the layer keeps the folder it found: this instance's log folder now
        linkAll(programs, "bin");
        linkAll(libraries, "lib");
        m_layout = kvt::inst::InstanceLayout::make(root(), name);
        if (!m_layout || kvt::inst::createInstance(*m_layout) != 0 ||
            kvt::inst::writeKvtnodes(m_layout->nodesCfg(), nodeLines(nodes)) != 0)
            throw std::runtime_error("cannot make the test instance under " + root());
    }
    ~KvtTestInstall() {
        sqlca ca;
        kvt::inst::stopInstance(*m_layout, kvt::inst::InstanceOptions{.force = true}, ca);
        for (const char* name : {"KVT_INSTROOT", "KVTINSTANCE", "KVT_INSTALL_PATH", "ZQ_SERVICE_DIR", "ZQ_REGISTRY_ROOT"})
            unsetenv(name);
        failOnSanitizerReports();
        sqlo_force_refresh_env();
        // A diagnostic folder in this instance goes back to the
        // environment's before the folder goes, so that later entries are
        // not lost in a folder that is gone.
        char diag[SQLT_DIAG_PATH_SIZE];
        if (sqltGetDiagPath(diag, 1) == 0 && std::string_view(diag).starts_with(root())) sqltSetDiagPath(nullptr);
    }
    KvtTestInstall(const KvtTestInstall&) = delete;
    KvtTestInstall& operator=(const KvtTestInstall&) = delete;

    const kvt::inst::InstanceLayout& layout() const { return *m_layout; }
    std::string root() const { return m_scratch.folder("instroot"); }
    std::string install() const { return m_scratch.folder("install"); }
    std::string serviceFolder() const { return m_scratch.file("services"); }
    // Links a library of the build into the install's lib/ under `name`
    // (a test library in place of the one the engine loads by name).
    void linkLibrary(const std::string& file, const std::string& name) const {
        std::filesystem::create_symlink(file, std::filesystem::path(m_scratch.folder("install/lib")) / name);
    }
    // Catalogues page-store database `number` of `node` (the folder
    // layout().databaseFolder(node, number), which `kvteng create` makes)
    // under `alias`: an indirect entry of the system database directory
    // (made with node 0's) and a local entry of type "PAGE STORE" in the
    // node's local directory. Answers 0 or the directory's code.
    int32_t catalogPageStore(const std::string& alias, int number, int node = 0) const {
        char internal[16];
        std::snprintf(internal, sizeof internal, "DB%05d", number);
        const kvt::inst::DirEntry system{{"alias", alias}, {"database", alias}, {"type", "0"}};
        const kvt::inst::DirEntry local{
            {"alias", alias}, {"database", alias}, {"internalName", internal}, {"type", "0"}, {"dbType", "PAGE STORE"}};
        // Another node's local directory is made with its first database.
        std::error_code made;
        std::filesystem::create_directories(layout().localDatabaseDirectory(node), made);
        if (node == 0)
            if (int32_t rc = kvt::inst::addEntry(layout().databaseDirectory(), kvt::inst::DirectoryKind::Database, system))
                return rc;
        return kvt::inst::addEntry(layout().localDatabaseDirectory(node) + "/databases.dir",
                                   kvt::inst::DirectoryKind::LocalDatabase, local);
    }
    // Copies the bind files and lists of a folder (the build's bnd folder)
    // into the install's bnd/, as the product installs them: copies, since
    // the bind follows no link.
    void installBindFiles(const std::string& from) const {
        const std::filesystem::path to = m_scratch.folder("install/bnd");
        for (const auto& entry : std::filesystem::directory_iterator(from))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    // An installed program's path.
    std::string program(const std::string& name) const { return install() + "/bin/" + name; }
    // Writes the command window file "KVTCLP.DAT" of the instance's run
    // folder (0700): one record {value, key} for each pair {key (a command
    // window's process id), value}. Answers its path.
    std::string writeCommandWindowFile(const std::vector<std::pair<uint32_t, uint32_t>>& windows) const {
        const std::filesystem::path folder = layout().runFolder();
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::string bytes;
        for (const auto& [key, value] : windows) {
            uint8_t record[CLP_CMDWIN_SIZE] = {};
            kvtPut32(record, sizeof record, CLPF_cmdwin_value, value);
            kvtPut32(record, sizeof record, CLPF_cmdwin_key, key);
            bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        const std::string path = (folder / "KVTCLP.DAT").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

private:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#if defined(__SANITIZE_ADDRESS__)
    static constexpr const char* kSanitizerOptions = "ASAN_OPTIONS";
#else
    static constexpr const char* kSanitizerOptions = "TSAN_OPTIONS";
#endif
    std::string sanitizerFolder() const { return m_scratch.folder("sanitizer"); }
    // The children's sanitizer reports go to files "report.<pid>" (this
    // process's own runtime read its options at its start).
    void collectSanitizerReports() {
        const char* own = std::getenv(kSanitizerOptions);
        if (own) m_sanitizerOptions = own;
        const std::string path = "log_path=" + sanitizerFolder() + "/report";
        setenv(kSanitizerOptions, (own && *own ? std::string(own) + ":" + path : path).c_str(), 1);
    }
    void failOnSanitizerReports() {
        if (m_sanitizerOptions) setenv(kSanitizerOptions, m_sanitizerOptions->c_str(), 1);
        else unsetenv(kSanitizerOptions);
        std::error_code none;
        for (const auto& entry : std::filesystem::directory_iterator(sanitizerFolder(), none)) {
            std::ifstream in(entry.path());
            std::string head, line;
            for (int n = 0; n < 40 && std::getline(in, line); ++n) head += line + "\n";
            const std::string why = "a program of the test instance left a sanitizer report, " +
                                    entry.path().filename().string() + ":\n" + head;
#ifdef GOOGLETEST_INCLUDE_GTEST_GTEST_H_
            ADD_FAILURE() << why;
#else
            // A benchmark has no test to fail: it ends.
            std::fprintf(stderr, "%s", why.c_str());
            std::abort();
#endif
        }
    }
#else
    void collectSanitizerReports() {}
    void failOnSanitizerReports() {}
#endif

    static std::vector<kvt::inst::KvtNodeLine> nodeLines(int nodes) {
        std::vector<kvt::inst::KvtNodeLine> lines;
        for (int node = 0; node < nodes; ++node) {
            kvt::inst::KvtNodeLine line;
            line.node = node;
            line.host = "localhost";
            line.computer = "localhost";
            line.port = node;
            line.fields = 4;
            lines.push_back(line);
        }
        return lines;
    }
    void linkAll(const std::vector<std::string>& files, const std::string& folder) const {
        const std::filesystem::path to = m_scratch.folder("install/" + folder);
        for (const std::string& file : files)
            std::filesystem::create_symlink(file, to / std::filesystem::path(file).filename());
    }

    const ScratchFolder m_scratch{"kvttestinstall"};
    std::optional<kvt::inst::InstanceLayout> m_layout;
    std::optional<std::string> m_sanitizerOptions;  // this process's own, given back at the end
};

}  // namespace zqtest
