// Benchmark support of the configuration library: an instance's node,
// database and DCS directories filled with many entries at once, each a
// copy of one entry catalogued through cfgica (local mode, session open).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cfgica.h"
#include "dirstore.h"
#include "instlayout.h"

namespace cfgbench {

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

inline int must(int rc, const char* what) {
    if (rc < 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

inline int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

// The entry the class library wrote for one record, as the store holds it.
inline DirEntry storedTemplate(const std::string& path, DirectoryKind kind) {
    std::vector<DirEntry> entries;
    must(kvt::inst::scanDirectory(path, kind, entries), "scanDirectory");
    if (entries.size() != 1) std::abort();
    return entries.front();
}

// Writes `count` copies of the file's one entry, each under a name of its own.
inline void fill(const std::string& path, DirectoryKind kind, const char* prefix, int count) {
    const DirEntry model = storedTemplate(path, kind);
    std::vector<DirEntry> entries;
    for (int i = 0; i < count; ++i) {
        DirEntry entry = model;
        entry.set(kvt::inst::keyField(kind), prefix + std::to_string(i));
        entries.push_back(entry);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kvt::inst::formatDirectory(entries);
}

// The three directories, made from one entry catalogued through cfgica
// each: `nodes` nodes, `databases` databases, `dcsEntries` DCS entries.
inline void makeDirectories(const kvt::inst::InstanceLayout& layout, int nodes, int databases, int dcsEntries) {
    run(60);
    cfgNode node;
    node.setName("N0");
    node.setTCPIPInfo("db.example", "50000", 0);
    run(9, &node);
    cfgDB database;
    database.setName("A0");
    database.setDbname("DB0");
    database.setType('1');
    database.setNodename("N0");
    run(8, &database);
    cfgDCS dcs;
    dcs.setName("DB0");
    dcs.setTdb("HOSTDB");
    run(88, &dcs);
    fill(layout.nodeDirectory(), DirectoryKind::Node, "N", nodes);
    fill(layout.databaseDirectory(), DirectoryKind::Database, "A", databases);
    fill(layout.dcsDirectory(), DirectoryKind::Dcs, "D", dcsEntries);
}

}  // namespace cfgbench
