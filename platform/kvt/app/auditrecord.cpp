// The audit records of operations: on a database agent, lines of the
// database's own audit.log; elsewhere, of the instance's kvtaudit.log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "instlayout.h"
#include "kvtexport.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloedu.h"

namespace {

// The file a record of this thread goes to, its mode, and the user it names.
struct AuditPlace {
    std::string path;
    mode_t mode = 0640;
    std::string authid;
};

std::optional<AuditPlace> placeOfRecord() {
    const SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    const auto* agent = sd ? static_cast<const sqle_agent_privatecb*>(sd->agent) : nullptr;
    if (agent && agent->database && agent->database->path[0]) {
        AuditPlace place{std::string(agent->database->path) + "/audit.log", 0600, ""};
        if (agent->application) place.authid = agent->application->authid;
        return place;
    }
    std::optional<kvt::inst::InstanceLayout> layout;
    if (kvt::inst::InstanceLayout::named("", layout) != 0 || !layout) return std::nullopt;
    return AuditPlace{layout->logFolder() + "/kvtaudit.log", 0640, ""};
}

}  // namespace

extern "C" KVT_EXPORT int sqlex_aud_rec_func(int32_t kind, int32_t sqlcode, uint32_t flags, int32_t event, const void*,
                                             uint32_t* result, struct sqlca*) {
    if (result) *result = 0;
    const std::optional<AuditPlace> place = placeOfRecord();
    if (!place) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char line[320];
    const int length =
        std::snprintf(line, sizeof line, "%s kind=%d event=%d flags=0x%08x sqlcode=%d uid=%u pid=%d%s%.*s\n", stamp,
                      kind, event, flags, sqlcode, static_cast<unsigned>(getuid()), static_cast<int>(getpid()),
                      place->authid.empty() ? "" : " authid=", 128, place->authid.c_str());
    const int fd = open(place->path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, place->mode);
    const bool written = fd >= 0 && length > 0 && write(fd, line, static_cast<size_t>(length)) == length;
    if (fd >= 0) close(fd);
    if (!written && result) *result = SQLEX_AUDIT_FAILED;
    return 0;
}
