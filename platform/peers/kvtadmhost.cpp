// kvtadmhost: the administration server of one instance, as far as remote
// configuration needs one. It listens on loopback (or the address given),
// takes one task at a time from cfgClient's frames (cfgremote.h), logs the
// caller on through PAM (win::logonUser) or refuses, and runs the task
// through libadmcfg.so's cfgServer on the served instance; the server
// configuration tasks (19, 29, 42, 43, 51) it serves itself
// (adminhosttasks.cpp). A task 4 upload lands only as the work folder's
// "import.spf"; an export of tasks 47 and 150 is sent back only when it is
// a regular file directly in the work folder.
//
//   kvtadmhost --instance NAME [--listen ADDRESS] [--port N] [--port-file PATH]
//
// The port defaults to the services file's "kvtadm" entry; port 0 takes a
// free one, which --port-file receives. The password is never traced or
// logged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "adminhosttasks.h"
#include "cfgremote.h"
#include "kvtnumbers.h"
#include "logon.h"
#include "servicesfile.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlomod.h"

namespace {

constexpr int kUsage = 1;
constexpr int kFailure = 2;
constexpr int32_t kFileRefused = ADMCFG_RC_FILE;
constexpr time_t kPeerSeconds = 60;

struct Options {
    std::string instance;
    std::string listen = "127.0.0.1";
    int port = -1;
    std::string portFile;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--instance") options.instance = value;
        else if (name == "--listen") options.listen = value;
        else if (name == "--port") options.port = std::atoi(value.c_str());
        else if (name == "--port-file") options.portFile = value;
        else return false;
    }
    return argc % 2 == 1 && !options.instance.empty() && options.instance.size() <= 8;
}

struct TaskText {
    cfgServerText text{};
    ~TaskText() {
        void* block = text.data;
        if (block) _ossMemFree(&block, __FILE__, __LINE__);
    }
    std::string value() const { return text.data ? std::string(text.data, text.length ? text.length - 1 : 0) : ""; }
};

class Host {
public:
    Host(CfgServerEntry server, std::string instance, std::string workFolder)
        : m_instanceName(std::move(instance)), m_server(server), m_work(std::move(workFolder)) {}

    void serve(int connection) {
        static constexpr uint32_t kCaps[CFG_REQUEST_FIELDS] = {4, CFG_FRAME_CAP, 30, 18, 8, CFG_PROFILE_CAP};
        cfgFrame request;
        // A malformed or cut frame closes the connection without a reply.
        if (cfgReceiveFrame(connection, request, CFG_REQUEST_FIELDS, kCaps) != CFG_FRAME_OK) return;
        cfgFrame reply = answer(request);
        explicit_bzero(request.fields[3].data(), request.fields[3].size());
        (void)cfgSendFrame(connection, reply, CFG_REPLY_FIELDS);
    }

private:
    static cfgFrame failure(int32_t result, const std::string& message) {
        cfgFrame reply;
        reply.fields[0] = cfgFrameNumber(result);
        reply.fields[2] = message;
        return reply;
    }

    cfgFrame answer(cfgFrame& request) {
        const int32_t task = cfgFrameNumberOf(request.fields[0]);
        win::LogonToken token;
        std::string reason;
        if (win::logonUser(request.fields[2], "", request.fields[3], token, reason) != 0) {
            // The reason stays in the host's own log (the peer's name shown
            // printable only); the caller learns only the refusal.
            std::string shown = request.fields[2];
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
            std::fprintf(stderr, "kvtadmhost: the log-on of \"%s\" was refused: %s\n", shown.c_str(), reason.c_str());
            return failure(SQLE_RC_LOGON_REFUSED, "The administration server refused the log-on of \"" +
                                                      request.fields[2] + "\".");
        }
        if (request.fields[4] != m_instanceName)
            return failure(SQLE_RC_PARAMETER_NOT_VALID, "The administration server does not serve instance \"" +
                                                            request.fields[4] + "\".");
        if (task == 4 && !request.fields[5].empty()) {
            if (request.fields[1] != m_work + "import.spf")
                return failure(kFileRefused, "A profile is taken only as the work folder's import.spf.");
            if (!storeUpload(request.fields[1], request.fields[5]))
                return failure(kFileRefused, "The profile could not be stored.");
        }
        AdminHostReply served;
        if (serveHostTask(task, request.fields[1], served)) return fromHost(served);
        return run(task, request.fields[1]);
    }

    static cfgFrame fromHost(const AdminHostReply& served) {
        cfgFrame reply;
        reply.fields[0] = cfgFrameNumber(served.result);
        reply.fields[1] = served.reply;
        reply.fields[2] = served.message;
        return reply;
    }

    cfgFrame run(int32_t task, const std::string& text) {
        int32_t taskValue = task, result = 0, flag = 1;
        cfgServerText in{static_cast<uint32_t>(text.size() + 1), const_cast<char*>(text.c_str())};
        TaskText replyText, messageText, helpText;
        cfgServerRequest record{&taskValue, &in, &result, &replyText.text, &messageText.text, &helpText.text};
        m_server(&flag, &record);
        cfgFrame reply;
        reply.fields[0] = cfgFrameNumber(result);
        reply.fields[1] = replyText.value();
        reply.fields[2] = messageText.value();
        reply.fields[3] = helpText.value();
        if (result == 0 && (task == 47 || task == 150) && !fetchExport(reply.fields[1], reply.fields[4]))
            return failure(kFileRefused, "The exported profile is not a file of the work folder.");
        return reply;
    }

    // The upload: a new private file of the work folder (0600), synced and
    // renamed over the import file, so that neither a link nor another
    // name of a file in its place is ever written through.
    static bool storeUpload(const std::string& path, const std::string& bytes) {
        std::string temporary = path + ".XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return false;
        bool written = fchmod(fd, 0600) == 0;
        for (size_t done = 0; written && done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) done += static_cast<size_t>(n);
        }
        written = fsync(fd) == 0 && written;
        close(fd);
        written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
        if (!written) unlink(temporary.c_str());
        return written;
    }

    // The file that an export report names: a regular file directly in the
    // work folder, at most CFG_PROFILE_CAP bytes.
    bool fetchExport(const std::string& report, std::string& bytes) const {
        const std::string path = report.substr(0, report.find('\x01'));
        if (path.compare(0, m_work.size(), m_work) != 0 || path.find('/', m_work.size()) != std::string::npos)
            return false;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat status {};
        bool good = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    static_cast<uint64_t>(status.st_size) <= CFG_PROFILE_CAP;
        char buffer[65536];
        ssize_t n = 0;
        while (good && (n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
        close(fd);
        return good && n == 0 && bytes.size() <= CFG_PROFILE_CAP;
    }

    std::string m_instanceName;
    CfgServerEntry m_server;
    std::string m_work;
};

int listenOn(const Options& options) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    if (inet_pton(AF_INET, options.listen.c_str(), &address.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writePortFile(const std::string& path, int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return false;
    const std::string temporary = path + ".new";
    std::ofstream(temporary) << ntohs(bound.sin_port) << "\n";
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: kvtadmhost --instance NAME [--listen ADDRESS] [--port N] [--port-file PATH]\n");
        return kUsage;
    }
    signal(SIGPIPE, SIG_IGN);
    setenv("KVTINSTANCE", options.instance.c_str(), 1);
    sqloputenv2(SQLO_ENV_KVTINSTANCE, options.instance.c_str());
    char folder[SQLO_PATH_SIZE] = {};
    if (sqloInstancePath(SQLO_THIS_INSTANCE, folder) != 0) {
        std::fprintf(stderr, "kvtadmhost: instance %s has no folder\n", options.instance.c_str());
        return kFailure;
    }
    CfgServerEntry server = loadServer();
    if (!server) {
        std::fprintf(stderr, "kvtadmhost: libadmcfg.so cannot be loaded from the install's lib/ folder\n");
        return kFailure;
    }
    if (options.port < 0) {
        unsigned port = 0;
        if (!win::lookupService(CFG_ADMIN_SERVICE, port, "tcp")) {
            std::fprintf(stderr, "kvtadmhost: no port given and no \"%s\" service\n", CFG_ADMIN_SERVICE);
            return kUsage;
        }
        options.port = static_cast<int>(port);
    }
    const int listener = listenOn(options);
    if (listener < 0 || (!options.portFile.empty() && !writePortFile(options.portFile, listener))) {
        std::fprintf(stderr, "kvtadmhost: cannot listen on %s:%d: %s\n", options.listen.c_str(), options.port,
                     std::strerror(errno));
        return kFailure;
    }
    Host host(server, options.instance, std::string(folder) + "/tmp/");
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return kFailure;
        }
        const timeval bound{kPeerSeconds, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        host.serve(connection);
        close(connection);
    }
}
