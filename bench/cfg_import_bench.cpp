// The configuration library's client profile import: cfgica's code 48 of a
// profile of N NODE sections and N DB sections (each database at its own
// node), in system-only mode, so that the import's own work is measured
// (the sections read, the entries built, the session's caches searched and
// kept in step) without the directory files, beside the same work done the
// plain way: the same file read and split into its sections and entries,
// each section's entry built and looked up by name in a hash map of its
// kind before it goes in. Before each round the caches and the maps are
// emptied. N is 1,000 and 10,000; the ratios and the import's scaling are
// printed at the end.
//
//   build/release/bench/bench_cfg_import
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgaops.h"
#include "cfgica.h"

namespace {

int must(int rc, const char* what) {
    if (rc < 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

void writeProfile(const std::string& path, int sections) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[FILE_DESCRIPTION]\r\nFILE_CONTENT=KVT TOV Exported Data Sources\r\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        out << "\r\n[NODE>N" << n << "]\r\nProtocol=TCPIP\r\nHostname=db" << n
            << ".example\r\nPortnumber=50000\r\nComment=node " << n << "\r\n";
        out << "\r\n[DB>N" << n << ":A" << n << "]\r\nDir_entry_type=REMOTE\r\nDBName=DB" << n
            << "\r\nAuthentication=SERVER\r\n";
    }
}

// Empty caches for the next round: the import adds to them.
void emptyCaches(cfgSession& s) {
    cfgList<cfgNode>::release(s.nodeDirList);
    s.nodeDirList = cfgList<cfgNode>::create();
    cfgList<cfgDB>::release(s.dbDirList);
    s.dbDirList = cfgList<cfgDB>::create();
    cfgList<cfgDCS>::release(s.dcsList);
    s.dcsList = cfgList<cfgDCS>::create();
}

// The baseline's entries: a section's name and its key=value lines, in
// maps by name for the nodes and the databases.
struct PlainEntry {
    std::vector<std::pair<std::string, std::string>> values;
};
struct PlainCatalog {
    std::unordered_map<std::string, PlainEntry> nodes, databases;
    void clear() {
        nodes.clear();
        databases.clear();
    }
};

// The profile read and split the plain way: headers "[KIND>name]", then
// "key=value" lines; a section goes into its kind's map unless its name is
// there already. The number of sections kept.
int plainImport(const std::string& path, PlainCatalog& catalog) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unordered_map<std::string, PlainEntry>* kind = nullptr;
    std::string name;
    PlainEntry entry;
    int kept = 0;
    const auto close = [&] {
        if (kind && kind->find(name) == kind->end()) {
            kind->emplace(name, std::move(entry));
            ++kept;
        }
        entry = {};
        kind = nullptr;
    };
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            close();
            const size_t arrow = line.find('>');
            if (arrow == std::string_view::npos || line.back() != ']') continue;
            const std::string_view head = line.substr(1, arrow - 1);
            name.assign(line.substr(arrow + 1, line.size() - arrow - 2));
            kind = head == "NODE" ? &catalog.nodes : head == "DB" ? &catalog.databases : nullptr;
            continue;
        }
        const size_t equals = line.find('=');
        if (kind && equals != std::string_view::npos)
            entry.values.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    close();
    return kept;
}

void BM_ImportThroughCode48(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    zqtest::KvtTestInstall install(1, {}, {});
    const zqtest::ScratchFolder folder{"cfgimportbench"};
    cfgSysInst descriptor;
    run(0, &descriptor);
    run(65);
    const std::string path = folder.file("import.spf");
    writeProfile(path, sections);
    cfgProfile profile;
    profile.setName(path.c_str());
    run(4, &profile);
    cfgSession& session = *cfga::currentSession();
    emptyCaches(session);
    PlainCatalog catalog;
    zqtest::alternateRounds(
        state, 2.0 * sections,
        [&] {
            if (run(48) != 0) std::abort();  // every step held
        },
        [&] {
            if (plainImport(path, catalog) != 2 * sections) std::abort();
        },
        [&] {
            emptyCaches(session);
            catalog.clear();
        });
    run(1);
}

BENCHMARK(BM_ImportThroughCode48)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"code 48 of 1,000 NODE and 1,000 DB sections against the plain read, split and keep of the same file, sections",
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "raw_per_s"}},
         {"code 48 of 10,000 NODE and 10,000 DB sections against the plain read, split and keep of the same file, sections",
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "raw_per_s"}},
         {"code 48: sections per second at 10,000 against at 1,000 (1 is linear)",
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "class_per_s"}}});
}
