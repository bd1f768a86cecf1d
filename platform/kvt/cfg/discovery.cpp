// Discovery: the systems the instance knows, and the profile of one system
// as its administration server gives it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cfgcalls.h"
#include "cfgprofile.h"
#include "cfgserverconfig.h"
#include "inigroups.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "listbuilder.h"
#include "sqle.h"

namespace kvt::cfg {

namespace {

// The task of an administration server that generates its profile.
constexpr int kGenerateProfileTask = 19;
constexpr size_t kResultSize = 255;

struct System {
    std::string name;
    std::string host;
};

// Writes the profile text to a new private file of the instance's tmp/
// folder: 0 with its name, or the reason code.
int32_t writeProfileFile(const inst::InstanceLayout& layout, const std::string& text, std::string& path) {
    std::string name = layout.tmpFolder() + "/discovery.XXXXXX";
    if (name.size() >= kResultSize) return SQLO_CALL_FAILED;
    const int fd = mkostemp(name.data(), O_CLOEXEC);  // 0600, a name of its own
    if (fd < 0) return errno == ENOENT ? SQLO_NOT_FOUND : SQLO_ACCESS_DENIED;
    bool written = true;
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    written = written && fsync(fd) == 0;
    close(fd);
    if (!written) {
        unlink(name.c_str());
        return SQLO_DEVICE_FULL;
    }
    path = name;
    return 0;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgReadDiscoveredSystems(cfgList<cfgSys>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        std::optional<kvt::inst::InstanceLayout> layout;
        if (int32_t rc = currentLayout(ca, layout)) return rc;
        kvt::inst::IniFile file;
        const int32_t rc = kvt::inst::readIni(layout->cfgFolder() + "/systems.ini", file);
        if (rc && rc != SQLO_NOT_FOUND && rc != SQLO_PATH_NOT_FOUND) return reasonFailure(ca, rc);
        std::vector<System> systems;
        for (const kvt::inst::IniSection& section : file.sections())
            systems.push_back({section.name, file.value(section.name, "HostName").value_or("")});
        return buildList(ca, systems, list, [](const System& system, cfgSys& element) {
            element.setName(system.name.c_str());
            element.setHostName(system.host.c_str());
            return true;
        });
    });
}

extern "C" KVT_EXPORT int cfgDiscoverSystem(int kind, const char* node, const char* host, char* result, sqlca* ca) {
    return guarded(ca, [&] {
        if (kind != 1) return badParameter(ca, "kind");
        if (!result) return badParameter(ca, "result");
        if ((!node || !*node) && (!host || !*host)) return badParameter(ca, "host");
        std::optional<kvt::inst::InstanceLayout> layout;
        if (int32_t rc = currentLayout(ca, layout)) return rc;
        cfgAttachDasInfo attach{};
        cfgSetText(attach.address, sizeof attach.address, node && *node ? node : host);
        cfgSetText(attach.instance, sizeof attach.instance, layout->name().c_str());
        cfgsGenProfile request;
        cfgSetText(request.instance, sizeof request.instance, layout->name().c_str());
        cfgString message, help;
        if (int32_t rc = cfgClient(kGenerateProfileTask, &request, &attach, &message, &help, ca)) return rc;
        std::string path;
        if (int32_t rc = writeProfileFile(*layout, request.profile.text(), path)) return reasonFailure(ca, rc);
        cfgSetText(result, kResultSize, path.c_str());
        return 0;
    });
}
