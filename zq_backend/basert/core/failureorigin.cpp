#include "failureorigin.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "commandline.h"

namespace {

struct HostName {
    std::mutex mutex;
    ZQSTRING cached;  // empty until the first success
};

HostName& hostName() {
    static HostName h;
    return h;
}

}  // namespace

int readLocalHostName(ZQSTRING& name) {
    HostName& h = hostName();
    std::lock_guard<std::mutex> lock(h.mutex);
    ZQSTRING& cached = h.cached;
    if (cached.empty()) {
        if (const char* env = std::getenv("JZHOSTNAME"); env && *env) {
            cached = ZQSTRING(env);
        } else {
            char buf[256] = {};
            if (gethostname(buf, sizeof buf - 1) != 0) return errno;
            cached = ZQSTRING(buf);
        }
    }
    name = cached;
    return 0;
}

void resetLocalHostNameForTests() {
    HostName& h = hostName();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.cached = ZQSTRING();
}

void stampOrigin(ZQRC& rc, const FailureOrigin& origin) {
    switch (origin.kind) {
        case FailureOrigin::Unstamped:
            return;
        case FailureOrigin::Module:
            rc.SetExecutableName(origin.module);
            return;
        case FailureOrigin::Process:
            rc.SetExecutableName(getProcessCommandLine());
            return;
        case FailureOrigin::ProcessAndHost: {
            rc.SetExecutableName(getProcessCommandLine());
            ZQSTRING host;
            readLocalHostName(host);  // an unreadable host name stays empty
            rc.SetHostname(host);
            return;
        }
    }
}
