// The bind of the utility packages over a test connection: the bind files
// (code 154), the bind, whose message file comes back as the message text
// (code 13), and the disconnect, which gives the message buffer its size
// back (code 156).
#include <cstring>

#include "cfgaops.h"
#include "cfgastatus.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqlomem.h"

namespace cfga {

namespace {

// The largest bind message file that is read: its buffer size must stay
// well inside 32 bits.
constexpr int64_t kMaxBindMessageFile = 1 << 20;

// The buffer that holds a file of `size` bytes with its terminator, in
// whole kilobytes.
int32_t bufferSizeFor(int64_t size) { return static_cast<int32_t>((size / 1024 + 1) * 1024); }

// A file error of the bind: its log lines, then -3002.
int fileFailure(sqlca& ca, uint32_t probe, const char* what, int32_t rc, const char* file) {
    logFailure(kTraceBind, probe, what, rc);
    logFile(kTraceBind, probe, file);
    setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_FILE, "cfgBind");
    return CFGICA_RC_FILE;
}

// Puts a new zero-filled buffer of `size` bytes in place of the session's
// message buffer: 0, or the memory service's code (the old one stays).
int32_t replaceMessageBuffer(cfgSession& session, int32_t size) {
    void* block = nullptr;
    if (const int32_t rc = sqlogmblk(nullptr, static_cast<size_t>(size), SQLO_MEM_CLEAR, &block)) return rc;
    if (session.messageBuffer) sqlofmblkEx(session.messageBuffer);
    session.messageBuffer = static_cast<char*>(block);
    session.messageBufferSize = size;
    return 0;
}

// Reads the open bind message file whole into the message buffer, which
// grows to hold it: 0, -3002 or -3004.
int readMessageFile(cfgSession& session, SQLO_FHANDLE file, sqlca& ca) {
    const char* name = session.bindMessageFile;
    int64_t size = 0;
    if (const int32_t rc = sqlochgfileptr(file, 0, 0, 2, &size))
        return fileFailure(ca, 2, "Change file pointer position failed: rc = ", rc, name);
    if (size > kMaxBindMessageFile) {
        logFailure(kTraceBind, 3, "Bind message file too large: size = ", size);
        logFile(kTraceBind, 3, name);
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_FILE, "cfgBind");
        return CFGICA_RC_FILE;
    }
    if (size >= session.messageBufferSize) {
        if (const int32_t rc = replaceMessageBuffer(session, bufferSizeFor(size))) {
            logFailure(kTraceBind, 4, "sqlogblk: rc = ", rc);
            setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NO_MEMORY, "cfgBind");
            return CFGICA_RC_NO_MEMORY;
        }
    }
    if (const int32_t rc = sqlochgfileptr(file, 0, 0, 0, nullptr))
        return fileFailure(ca, 5, "Change file pointer position failed: rc = ", rc, name);
    size_t count = 0;
    const int32_t rc = size > 0 ? sqloread(file, session.messageBuffer, static_cast<size_t>(size), &count) : 0;
    if (rc != 0 || count < static_cast<size_t>(size))
        return fileFailure(ca, 6, "Read from file failed: rc = ", rc, name);
    return 0;
}

}  // namespace

int listBindFiles(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceListBindFiles);
    auto& request = *static_cast<cfgBindRequest*>(data);
    const uint32_t option = request.test ? request.test->bindListOption : 0;
    const int32_t connection = request.test ? request.test->connection : 0;
    cfgList<cfgBindFile>* files = nullptr;
    const int rc = getBindUtilsList(&request.bind, option, connection, &files, &ca);
    if (rc == 0) request.files = files;
    return trace.result(rc);
}

int bindPackages(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceBind);
    auto& request = *static_cast<cfgBindRequest*>(data);
    const int bound = request.bind.Bind(session.bindMessageFile, &ca);
    if (bound != 0 || ca.sqlcode < 0) {
        const int rc = bound != 0 ? bound : ca.sqlcode;
        logFailure(kTraceBind, 1, "Bind failed: rc = ", rc);
        return trace.result(rc);
    }
    SQLO_FHANDLE file = -1;
    if (const int32_t rc = sqloopenp(session.bindMessageFile, SQLO_OPEN_READ, 0, &file))
        return trace.result(fileFailure(ca, 1, "Open file failed: rc = ", rc, session.bindMessageFile));
    const int read = readMessageFile(session, file, ca);
    const int32_t closed = sqloclose(file);
    if (read != 0) return trace.result(read);
    if (closed != 0)
        return trace.result(fileFailure(ca, 7, "Close file failed: rc = ", closed, session.bindMessageFile));
    return trace.result(0);
}

int disconnectTest(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceDisconnect);
    auto& request = *static_cast<cfgBindRequest*>(data);
    // The new buffer first: when it cannot be had, the session keeps the
    // one it has, which stays usable.
    if (session.messageBufferSize != CFG_MESSAGE_BUFFER_SIZE) {
        if (const int32_t rc = replaceMessageBuffer(session, CFG_MESSAGE_BUFFER_SIZE)) {
            logFailure(kTraceDisconnect, 1, "sqlogmblk: rc = ", rc);
            return trace.result(rc);
        }
    }
    if (!request.test) return trace.result(0);
    const int rc = request.test->Disconnect(&ca);
    if (ca.sqlcode != 0) {
        formatMessageText(session.messageBuffer, session.helpArea, true, ca);
        request.test->setmsgString(session.messageBuffer);
    } else {
        sqlodelete(session.bindMessageFile, 0);
    }
    return trace.result(rc);
}

}  // namespace cfga
