// The program of scripts/backupbench: page-store databases of the sizes
// asked for (one DMS container holding half the bytes, 2000 small SMS
// tables the other half) made by kvteng and filled with sound pages, then
// backed up offline through a test instance's kvtinstd (the client's
// sqlubkp over the node's channel) with every combination of sessions,
// buffer counts and buffer sizes asked for, to image folders on the same
// file system; compressed backups go through the backup agent of this
// process (the node's request block carries no compression library).
// Beside them, of the same folder: tar c to a file + sync, tar c | zstd -1
// and tar c | zstd -3 -T0 to a file + sync. The page cache of the source
// files is dropped before every run (posix_fadvise). One CSV line per
// configuration: the median of the rounds in MB/s, the ratio to each
// baseline, and the compression ratios of both sides.
// The restore half (path "restore"): the image of each configuration's
// last round restored by this process's restore driver (sqludrsa, as many
// sessions and buffer manipulators as the image has media) over the
// database, made fresh and empty in its folder, with buffers of the
// image's size and of the multiples asked for (--restore-pages, times the
// image's), `sync` at the end; beside tar x of the tar archive + sync and
// zstd -d | tar x of the zstd ones + sync; the ratio columns hold the
// restore's rate over each extraction's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchpages.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlu.h"
#include "sqlubrun.h"
#include "targetpaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTables = 2000;
constexpr uint32_t kPage = 4096;

// A failure unwinds to main, so the instance stops and the scratch folder
// (the database, the images, the archives) goes.
struct Failure {
    std::string what;
};
[[noreturn]] void fail(const std::string& what, int code = 0) {
    throw Failure{what + " (" + std::to_string(code) + ")"};
}

int shell(const std::string& command) {
    std::string copy = command;
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, copy.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) fail("spawn");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellWord(const std::string& s) { return "'" + s + "'"; }

std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(std::atoi(item.c_str()));
    return out;
}

uint64_t folderBytes(const std::string& folder) {
    uint64_t bytes = 0;
    for (const auto& f : fs::recursive_directory_iterator(folder))
        if (f.is_regular_file()) bytes += fs::file_size(f.path());
    return bytes;
}

// The source files leave the page cache, so each run reads them from disk.
void dropCache(const std::string& folder) {
    for (const auto& f : fs::recursive_directory_iterator(folder)) {
        if (!f.is_regular_file()) continue;
        const int fd = ::open(f.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)::fdatasync(fd);
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Options {
    std::vector<int> sizes{1024, 4096}, sessions{1, 2, 3, 4}, buffers{2, 16}, pages{16, 1024}, levels{0, 1, 3};
    std::vector<int> restorePages{1, 4};  // multiples of the image's buffer size; empty: no restore half
    int rounds = 5;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--sizes") o.sizes = numbers(value);
        else if (name == "--sessions") o.sessions = numbers(value);
        else if (name == "--buffers") o.buffers = numbers(value);
        else if (name == "--pages") o.pages = numbers(value);
        else if (name == "--levels") o.levels = numbers(value);
        else if (name == "--rounds") o.rounds = std::max(1, std::atoi(value.c_str()));
        else if (name == "--restore-pages") o.restorePages = value == "0" ? std::vector<int>{} : numbers(value);
        else fail("unknown option " + name);
    }
    return o;
}

struct Config {
    int sessions, buffers, pages, level;
};

// One test instance with its database of `mb` megabytes.
class Bench {
public:
    explicit Bench(int mb) : mb_(mb) {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        const fs::path bin = fs::path(install_.install()) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename(), fs::copy_options::overwrite_existing);
        folder_ = install_.layout().databaseFolder(0, 1);
        make();
        targets_ = scratch_.folder("targets");
    }
    ~Bench() { (void)shell(shellWord(install_.program("kvtstop")) + " NOMSG FORCE >/dev/null 2>&1"); }

    double sourceBytes() const { return bytes_; }

    // One backup of the configuration: its seconds and the image's bytes.
    double backup(const Config& c, uint64_t* imageBytes, std::string* timestamp = nullptr) {
        std::vector<sqlu_media_entry> local(size_t(c.sessions));
        for (int s = 0; s < c.sessions; ++s) {
            const std::string t = targets_ + "/s" + std::to_string(s);
            fs::create_directories(t);
            std::snprintf(local[size_t(s)].media_entry, sizeof local[size_t(s)].media_entry, "%s", t.c_str());
        }
        sqlu_media_list media{};
        media.media_type = SQLU_LOCAL_MEDIA;
        media.sessions = c.sessions;
        media.target.media = local.data();
        dropCache(folder_);
        const auto start = Clock::now();
        std::string stamp = c.level == 0 ? nodeBackup(c, media) : agentBackup(c, media);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        *imageBytes = folderBytes(targets_);
        if (timestamp) *timestamp = stamp;  // kept for the restore
        else clearTargets();
        return seconds;
    }
    // Where baseline archive `i` is kept for the extractions.
    std::string archive(int i) const { return scratch_.file("archive" + std::to_string(i)); }
    void clearTargets() {
        fs::remove_all(targets_);
        fs::create_directories(targets_);
    }
    // The kept image restored over the database, made fresh in its folder,
    // with buffers of `pages` pages: the seconds of the restore and the
    // sync after it.
    double restore(const Config& c, const std::string& timestamp, int pages) {
        stop();
        fresh();
        double seconds = 0;
        {
            zqtest::KvtEngineHarness harness(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
            if (harness.openCode()) fail("open the fresh database", harness.openCode());
            std::vector<sqlu_media_entry> local(size_t(c.sessions));
            for (int s = 0; s < c.sessions; ++s)
                std::snprintf(local[size_t(s)].media_entry, sizeof local[size_t(s)].media_entry, "%s",
                              (targets_ + "/s" + std::to_string(s)).c_str());
            sqlu_media_list media{};
            media.media_type = SQLU_LOCAL_MEDIA;
            media.sessions = c.sessions;
            media.target.media = local.data();
            SQLU_BAPP_CB r;
            std::memcpy(r.eyecatcher, "SQLURACB", 8);
            for (char* a : {r.dbAlias, r.targetAlias, r.sourceAlias}) std::snprintf(a, 9, "SAMPLE");
            std::snprintf(r.imageTimestamp, sizeof r.imageTimestamp, "%s", timestamp.c_str());
            r.bufferPages = uint32_t(pages);
            r.bufferCount = uint32_t(std::max(c.buffers, 2 * c.sessions));
            int32_t status = 0, flags = 0;
            sqlca ca{};
            const auto start = Clock::now();
            (void)harness.run([&](sqle_agent_privatecb*) {
                char id[32] = {};
                (void)sqludrsa(SQLUD_ACTION_NOPROMPT, nullptr, id, c.sessions, nullptr, &status, &flags, &r, nullptr,
                               &media, false, &ca);
            });
            if (status != SQLUD_STATE_COMPLETE)
                fail("restore [" + std::string(ca.sqlerrmc, size_t(ca.sqlerrml)) + "] " + std::string(ca.sqlerrp, 8),
                     ca.sqlcode);
            if (shell("sync") != 0) fail("sync");
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        start();
        return seconds;
    }
    // One extraction of a baseline archive (`unpack` before tar x) + sync:
    // its seconds. The archive stays for the next round.
    double extraction(const std::string& archive, const std::string& unpack) {
        const std::string into = scratch_.folder("extracted");
        const auto start = Clock::now();
        const std::string source = unpack.empty() ? "< " + shellWord(archive) : unpack + " < " + shellWord(archive) + " |";
        const std::string command = unpack.empty() ? "tar xf - -C " + shellWord(into) + " " + source
                                                   : source + " tar xf - -C " + shellWord(into);
        if (shell(command + " && sync") != 0) fail("tar x " + unpack);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fs::remove_all(into);
        return seconds;
    }
    // One baseline archive of the folder: its seconds and bytes.
    double baseline(const std::string& pipe, uint64_t* bytes, const std::string& keep = "") {
        const std::string out = keep.empty() ? scratch_.file("archive") : keep;
        dropCache(folder_);
        const auto start = Clock::now();
        if (shell("tar cf - -C " + shellWord(folder_) + " . 2>/dev/null " + pipe + " > " + shellWord(out) + " && sync") != 0)
            fail("tar " + pipe);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        *bytes = fs::file_size(out);
        if (keep.empty()) fs::remove(out);
        return seconds;
    }

private:
    void make() {
        if (shell(shellWord(KVTENG_PROGRAM) + " create " + shellWord(folder_) + " >/dev/null") != 0) fail("kvteng create");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database)) fail("db.cfg");
        if (install_.catalogPageStore("SAMPLE", 1)) fail("catalog");
        const uint32_t half = uint32_t(uint64_t(mb_) * 1024 * 1024 / 2 / kPage);
        const uint32_t tablePages = std::max<uint32_t>(2, half / kTables);
        std::string ddl = "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' " + std::to_string(half + 512) +
                          ");\nCREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                          "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n";
        for (int i = 0; i < kTables; ++i) ddl += "CREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN SMS1;\n";
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << ddl;
        if (shell(shellWord(KVTENG_PROGRAM) + " ddl " + shellWord(folder_) + " " + shellWord(file) + " >/dev/null") != 0)
            fail("kvteng ddl");
        {
            zqtest::KvtEngineHarness harness(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
            if (harness.openCode()) fail("open", harness.openCode());
            KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
            if (kvtCatalogSnapshotTake(harness.database().catalog, &snapshot)) fail("snapshot");
            uint16_t pool = 0, table = 0;
            if (kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table)) fail("APP.D");
            if (!benchpages::fill(harness.database().globals, pool, table, half)) fail("fill");
            for (int i = 0; i < kTables; ++i) {
                if (kvtCatalogSnapshotFind(snapshot, "APP", ("T" + std::to_string(i)).c_str(), &pool, &table))
                    fail("table");
                if (!benchpages::fill(harness.database().globals, pool, table, tablePages)) fail("fill");
            }
            kvtCatalogSnapshotRelease(snapshot);
        }
        bytes_ = double(folderBytes(folder_));
        start();
    }
    // An empty database of the name in the folder, as a new one is made.
    void fresh() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (shell(shellWord(KVTENG_PROGRAM) + " create " + shellWord(folder_) + " >/dev/null") != 0) fail("kvteng create");
        if (kvt::inst::writeNewDatabaseConfig(install_.layout().dbCfg(0, 1))) fail("db.cfg");
    }
    void start() {
        if (shell(shellWord(install_.program("kvtstart")) + " NOMSG >/dev/null 2>&1") != 0) fail("kvtstart");
    }
    void stop() { (void)shell(shellWord(install_.program("kvtstop")) + " NOMSG FORCE >/dev/null 2>&1"); }

    std::string nodeBackup(const Config& c, sqlu_media_list& media) {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = {}, timestamp[SQLU_TIME_STAMP_SIZE] = {};
        uint32_t size = 0;
        sqlca ca{};
        (void)sqlubkp("SAMPLE", uint32_t(c.pages), SQLUB_OFFLINE, SQLUB_FULL, SQLU_CALLER_NOINTERRUPT, applicationId,
                      timestamp, uint32_t(c.buffers), nullptr, &media, nullptr, nullptr, nullptr, nullptr, nullptr,
                      uint32_t(c.sessions), &size, nullptr, nullptr, &ca);
        if (ca.sqlcode < 0) fail("backup through the node", ca.sqlcode);
        return timestamp;
    }
    // A compressed backup through this process's agent, the node stopped.
    std::string agentBackup(const Config& c, sqlu_media_list& media) {
        stop();
        std::string stamp;
        {
            zqtest::KvtEngineHarness harness(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
            if (harness.openCode()) fail("open", harness.openCode());
            SQLU_BAPP_CB app;
            std::memcpy(app.eyecatcher, "SQLUBACB", 8);
            std::snprintf(app.dbAlias, sizeof app.dbAlias, "SAMPLE");
            std::snprintf(app.name, sizeof app.name, "SAMPLE");  // the image's alias, as a restore expects it
            app.bufferPages = uint32_t(c.pages);
            app.bufferCount = uint32_t(c.buffers);
            app.compress = 1;
            const std::string options = "level=" + std::to_string(c.level);
            app.comprOptions = options.c_str();
            app.comprOptionsLength = uint32_t(options.size() + 1);
            sqlca ca{};
            int32_t status = 0;
            char timestamp[15] = {}, id[33] = {};
            uint32_t size = 0;
            (void)harness.run([&](sqle_agent_privatecb*) {
                (void)sqlubcka(0, timestamp, id, c.sessions, &size, &status, &app, nullptr, &media, 1, &ca);
            });
            if (ca.sqlcode < 0 || status != 1) fail("compressed backup", ca.sqlcode);
            stamp = timestamp;
        }
        start();
        return stamp;
    }

    int mb_;
    zqtest::ScratchFolder scratch_{"backupsweep"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_, targets_;
    double bytes_ = 0;
};

}  // namespace

static int sweep(const Options& o);

int main(int argc, char** argv) {
    try {
        return sweep(parse(argc, argv));
    } catch (const Failure& f) {
        std::fprintf(stderr, "bench_backupsweep: %s\n", f.what.c_str());
        return 2;
    }
}

static int sweep(const Options& o) {
    std::printf("size_mb,path,sessions,buffers,buffer_pages,level,mb_per_s,ratio_tar,ratio_tar_zstd1,"
                "ratio_tar_zstd3,compression_image,compression_zstd1,compression_zstd3\n");
    for (int mb : o.sizes) {
        Bench bench(mb);
        const double mbytes = bench.sourceBytes() / 1e6;
        // The baselines: median rates and archive sizes.
        struct Baseline {
            const char* pipe;
            double rate = 0;
            uint64_t bytes = 0;
        } baselines[] = {{""}, {"| zstd -1 -q"}, {"| zstd -3 -T0 -q"}};
        int index = 0;
        for (Baseline& b : baselines) {
            std::vector<double> rates;
            for (int r = 0; r < o.rounds; ++r)
                rates.push_back(mbytes / bench.baseline(b.pipe, &b.bytes, r + 1 == o.rounds ? bench.archive(index) : ""));
            b.rate = median(rates);
            ++index;
        }
        // The extractions of the kept archives, alternating with each other.
        const char* unpacks[] = {"", "zstd -d -q", "zstd -d -q"};
        double extractRates[3] = {};
        if (!o.restorePages.empty()) {
            std::vector<double> rates[3];
            for (int r = 0; r < o.rounds; ++r)
                for (int i = 0; i < 3; ++i) rates[i].push_back(mbytes / bench.extraction(bench.archive(i), unpacks[i]));
            for (int i = 0; i < 3; ++i) extractRates[i] = median(rates[i]);
        }
        const auto line = [&](const char* path, const Config& c, int pages, double rate, const double* against,
                              uint64_t image) {
            std::printf("%d,%s,%d,%d,%d,%d,%.1f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f\n", mb, path, c.sessions, c.buffers, pages,
                        c.level, rate, rate / against[0], rate / against[1], rate / against[2],
                        bench.sourceBytes() / double(image ? image : 1),
                        bench.sourceBytes() / double(baselines[1].bytes ? baselines[1].bytes : 1),
                        bench.sourceBytes() / double(baselines[2].bytes ? baselines[2].bytes : 1));
            std::fflush(stdout);
        };
        const double backupRates[3] = {baselines[0].rate, baselines[1].rate, baselines[2].rate};
        for (int level : o.levels)
            for (int sessions : o.sessions)
                for (int buffers : o.buffers)
                    for (int pages : o.pages) {
                        const Config c{sessions, std::max(buffers, sessions + 1), pages, level};
                        std::vector<double> rates;
                        uint64_t image = 0;
                        std::string timestamp;
                        const bool restoring = !o.restorePages.empty();
                        for (int r = 0; r < o.rounds; ++r)
                            rates.push_back(mbytes / bench.backup(c, &image, restoring && r + 1 == o.rounds ? &timestamp
                                                                                                          : nullptr));
                        line(level ? "agent" : "node", c, pages, median(rates), backupRates, image);
                        if (!restoring) continue;
                        for (int multiple : o.restorePages) {
                            std::vector<double> restoreRates;
                            for (int r = 0; r < o.rounds; ++r)
                                restoreRates.push_back(mbytes / bench.restore(c, timestamp, pages * multiple));
                            line("restore", c, pages * multiple, median(restoreRates), extractRates, image);
                        }
                        bench.clearTargets();
                    }
    }
    return 0;
}
