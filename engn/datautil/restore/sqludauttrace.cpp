// The automatic restore's trace file <instance>/autodump/<node>/<alias>.log:
// started on the first call of a run, appended to by its later calls, every
// record flushed at once. The alias names the file, so one with a separator
// or ".." is refused before the path is built; the folders are made 0700
// and the file is opened 0600 without following a link.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlofolder.h"
#include "sqloedu.h"
#include "sqloinst.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubapp.h"
#include "sqludaut.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_AUTO;
constexpr size_t kPathRoom = 260;

void logText(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// The alias the run's file is named by.
std::string aliasOf(const SQLUD_AUT_CONTEXT* c, const sqle_agent_privatecb* engine) {
    const SQLU_BAPP_CB* r = c->request;
    if (r && r->dbAlias[0]) return std::string(r->dbAlias, strnlen(r->dbAlias, sizeof r->dbAlias));
    if (r && r->targetAlias[0]) return std::string(r->targetAlias, strnlen(r->targetAlias, sizeof r->targetAlias));
    return std::string(engine->database->alias, strnlen(engine->database->alias, sizeof engine->database->alias));
}

bool aliasSafe(const std::string& alias) {
    return !alias.empty() && alias.find_first_of("/\\") == std::string::npos && alias.find("..") == std::string::npos;
}

bool makeFolder(const std::string& path) {
    const int rc = sqlomkdirp(path.c_str(), 0700);
    if (rc == 0 || rc == SQLO_ALREADY_EXISTS) return true;
    char text[kPathRoom + 80];
    std::snprintf(text, sizeof text, "Could not create directory %s for automatic trace file.\n", path.c_str());
    logText(82, text, SQLT_LEVEL_INFO);
    return false;
}

void flush(FILE* f) { (void)std::fflush(f); }

}  // namespace

void sqludAutOpenTrace(SQLUD_AUT_CONTEXT* c, bool first, const sqle_agent_privatecb* engine) {
    char instance[kPathRoom] = {};
    if (sqloInstancePath(SQLO_THIS_INSTANCE, instance) != 0 || !instance[0]) {
        logText(80, "Could not get instance path for automatic trace file.\n", SQLT_LEVEL_INFO);
        return;
    }
    const std::string alias = aliasOf(c, engine);
    if (!aliasSafe(alias)) {
        logText(81, "The database alias cannot name an automatic trace file.\n", SQLT_LEVEL_INFO);
        return;
    }
    const std::string root = std::string(instance) + "/";
    if (root.size() + std::strlen("autodump") + alias.size() + std::strlen(".log") + 10 > kPathRoom) {
        logText(83, "KVT dump directory is too long for automatic trace file.\n", SQLT_LEVEL_INFO);
        return;
    }
    const SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    char node[16];
    std::snprintf(node, sizeof node, "NODE%04d", sd ? int(sd->nodeNumber) : 0);
    const std::string dump = root + "autodump";
    const std::string folder = dump + "/" + node;
    if (!makeFolder(dump) || !makeFolder(folder)) return;
    const std::string file = folder + "/" + alias + ".log";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (first ? O_TRUNC : O_APPEND),
                          0600);
    FILE* f = fd >= 0 ? ::fdopen(fd, first ? "w" : "a") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        logText(84, "Could not open dump file.\n", SQLT_LEVEL_SEVERE);
        return;
    }
    if (first) {
        SQLO_DATETIME now{};
        (void)sqlogetdatetime(&now);
        std::fprintf(f, "Trace started on: %02d/%02d/%d %02d:%02d:%02d\nDB Alias: %s\tNodename: %s\n", now.month,
                     now.day, now.year, now.hour, now.minute, now.second, alias.c_str(), node);
    } else {
        std::fputs("\n", f);
    }
    flush(f);
    c->trace = f;
}

void sqludAutTraceTablespaces(SQLUD_AUT_CONTEXT* c) {
    if (!c->trace) return;
    std::fputs("\nTablespaces:\n", c->trace);
    for (uint32_t i = 0; i < c->tablespaceCount; ++i)
        std::fprintf(c->trace, "Index: %d - %.18s\n", int(i), c->tablespaces[i].name);
    flush(c->trace);
}

void sqludAutTraceMatrix(SQLUD_AUT_CONTEXT* c) {
    if (!c->trace || !c->matrix) return;
    std::fputs("\nBackup Matrix:\n", c->trace);
    for (uint32_t r = 0; r < c->chain.length; ++r) {
        for (uint32_t t = 0; t < c->tablespaceCount; ++t)
            std::fprintf(c->trace, "%c ", c->matrix[size_t(r) * c->tablespaceCount + t]);
        std::fprintf(c->trace, "> %.14s\n", c->chain.slots[r].timestamp);
    }
    flush(c->trace);
}

void sqludAutTraceImage(SQLUD_AUT_CONTEXT* c, uint32_t index, const char* timestamp, const sqlu_media_list* media,
                        const sqlu_tablespace_bkrst_list* tablespaces) {
    FILE* f = c->trace;
    if (!f) return;
    std::fprintf(f, "\nIndex: %d Timestamp: %.14s\n", int(index), timestamp ? timestamp : "");
    if (media && media->sessions > 0 && (media->target.other || media->media_type == 'A' || media->media_type == 'X')) {
        std::fputs("Media List ->\n", f);
        const auto* bytes = static_cast<const uint8_t*>(media->target.other);
        for (int32_t i = 0; i < media->sessions; ++i) {
            if (media->media_type == 'L' && bytes)
                std::fprintf(f, "%.216s\n", reinterpret_cast<const char*>(bytes + size_t(i) * SQLUD_LOCAL_ENTRY + 4));
            else if (media->media_type == 'A') std::fputs("bin\\kvtkwf.dll\n", f);
            else if (media->media_type == 'X') std::fputs("bin\\kvtxbsa.dll\n", f);
            else if (media->media_type == 'O' && bytes)
                std::fprintf(f, "%.256s\n", reinterpret_cast<const char*>(bytes + size_t(i) * SQLUD_VENDOR_ENTRY + 4));
        }
    }
    if (tablespaces && tablespaces->num_entry && tablespaces->tablespace) {
        std::fputs("Tablespaces Restored ->\n", f);
        for (uint32_t i = 0; i < tablespaces->num_entry; ++i)
            std::fprintf(f, "%.18s\n", tablespaces->tablespace[i].tablespace_entry);
    }
    std::fputs("\n", f);
    flush(f);
}

void sqludAutCloseTrace(FILE* trace, int32_t status, int32_t sqlcode) {
    if (!trace) return;
    if (status != 4) std::fprintf(trace, "\nSQLCA code -> %d <-\n", int(sqlcode));
    (void)std::fclose(trace);
}
