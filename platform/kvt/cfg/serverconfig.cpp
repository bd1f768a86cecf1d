// The server configuration functions: each is one task through cfgClient;
// a generated profile is also written to the file the request names.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cfgserverconfig.h"
#include "kvtexport.h"
#include "sqle.h"
#include "status.h"

using namespace kvt::cfg;

namespace {

// A new private file (0600) with the text, replacing what the name held.
int32_t writeProfile(const char* path, const cfgString& text, sqlca* ca) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return badParameter(ca, "fileName");
    bool written = true;
    const auto length = static_cast<size_t>(text.length());
    for (size_t done = 0; written && done < length;) {
        const ssize_t n = write(fd, text.text() + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    written = fsync(fd) == 0 && written;
    close(fd);
    return written ? 0 : badParameter(ca, "fileName");
}

}  // namespace

KVT_EXPORT int cfgGetSPMParms(int task, cfgsUpdSPMParms* request, const cfgAttachDasInfo* attach, cfgString* message,
                              cfgString* help, sqlca* ca) {
    return cfgClient(task, request, attach, message, help, ca);
}

KVT_EXPORT int cfgUpdSPMParms(int task, cfgsSPMParms* parms, const cfgAttachDasInfo* attach, cfgString* message,
                              cfgString* help, sqlca* ca) {
    return cfgClient(task, parms, attach, message, help, ca);
}

KVT_EXPORT int cfgGetServerValues(int task, cfgServerValues* values, const cfgAttachDasInfo* attach,
                                  cfgString* message, cfgString* help, sqlca* ca) {
    return cfgClient(task, values, attach, message, help, ca);
}

KVT_EXPORT int cfgUpdServerVerify(int task, cfgsUpdServerValues* values, const cfgAttachDasInfo* attach,
                                  cfgString* message, cfgString* help, sqlca* ca) {
    return cfgClient(task, values, attach, message, help, ca);
}

KVT_EXPORT int cfgUpdServerApply(int task, cfgsUpdServerValues* values, const cfgAttachDasInfo* attach,
                                 cfgString* message, cfgString* help, sqlca* ca) {
    return cfgClient(task, values, attach, message, help, ca);
}

KVT_EXPORT int cfgGenerateProfile(int task, cfgsGenProfile* request, const cfgAttachDasInfo* attach,
                                  cfgString* message, cfgString* help, sqlca* ca) {
    if (int rc = cfgClient(task, request, attach, message, help, ca)) return rc;
    if (!request || !request->fileName[0]) return 0;
    return writeProfile(request->fileName, request->profile, ca);
}

KVT_EXPORT int cfgUpdateKVTCOMM(int task, cfgChgRegVar* change, const cfgAttachDasInfo* attach, cfgString* message,
                                cfgString* help, sqlca* ca) {
    return cfgClient(task, change, attach, message, help, ca);
}

KVT_EXPORT int cfgTestConnect(int task, cfgTestCliConnectList* tests, const cfgAttachDasInfo* attach,
                              cfgString* message, cfgString* help, sqlca* ca) {
    return cfgClient(task, tests, attach, message, help, ca);
}
