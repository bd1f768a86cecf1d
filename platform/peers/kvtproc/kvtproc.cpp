// kvtproc: the procedure host. It plays the database server that calls a
// stored procedure (or an external scalar function) of one of the
// engine's libraries:
//
//   kvtproc <library> <entry> [--database <alias>] [--count <n>]
//           [--param n=<text>] [--int n=<number>] [--null n]
//           [--lob n=<capacity>] [--text n=<capacity>] [--char n=<capacity>]
//           [--secret n=<file>] [--scalar [--result <capacity>]]
//
// The library is a path, or a name in $KVT_INSTALL_PATH/lib; it must carry
// the engine libraries' marker sqlzThisIsAKVTLibrary and the entry. The
// database the procedure runs in becomes the CLI's local data source, and
// a connection to it is made current on the thread that calls the entry.
// Secrets (passwords, the promotion's connection information) are read
// only from files that belong to the user and are closed to group and
// others; they are masked in everything printed and wiped at the end.
// Prints each parameter after the call with its indicator and length, the
// return value and the sqlca. Exit statuses: 0 the entry was called, 1
// usage, 2 a library, entry, secret file or database that cannot be taken.
#include <dlfcn.h>
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kvtsqlcli.h"
#include "procargs.h"
#include "procparams.h"

namespace {

using namespace kvt::proc;

constexpr int kUsage = 1;
constexpr int kFailure = 2;

int failed(const std::string& what) {
    std::cerr << "kvtproc: " << what << "\n";
    return kFailure;
}

std::string libraryPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* install = std::getenv("KVT_INSTALL_PATH");
    const std::string file = name.ends_with(".so") ? name : "lib" + name + ".so";
    return std::string(install ? install : "") + "/lib/" + file;
}

// The first line of a secret file: the user's own regular file, closed to
// group and others, never through a link.
bool readSecret(const std::string& path, std::string& secret, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        why = path + ": cannot be read as a secret file";
        return false;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        why = path + ": a secret file must be the user's own and closed to group and others (mode 0600)";
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n < 0) {
        why = path + ": cannot be read as a secret file";
        return false;
    }
    secret.assign(buffer, static_cast<size_t>(n));
    explicit_bzero(buffer, sizeof buffer);
    secret.erase(std::min(secret.find('\n'), secret.size()));
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return true;
}

// A connection to the local data source, current on the calling thread.
class HostConnection {
public:
    explicit HostConnection(bool wanted) {
        if (!wanted) return;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        m_connected = SQL_SUCCEEDED(SQLConnect(m_dbc, nullptr, 0, nullptr, 0, nullptr, 0));
        if (!m_connected) {
            SQLCHAR state[6] = {}, message[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_DBC, m_dbc, 1, state, &native, message, sizeof message, &length);
            m_why = std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
        }
    }
    ~HostConnection() {
        if (m_connected) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;
    bool failed() const { return m_dbc && !m_connected; }
    const std::string& why() const { return m_why; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    std::string m_why;
};

using Procedure = int (*)(void*, void*, sqlda*, sqlca*);
using ScalarFunction = int (*)(void*, void*, int16_t*, int16_t*, char*, char*, char*, char*);

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const std::optional<ProcArgs> args = readProcArgs(std::vector<std::string>(argv + 1, argv + argc), why);
    if (!args) {
        std::cerr << "kvtproc: " << why << "\nusage: kvtproc <library> <entry> [--database <alias>] [--count <n>] "
                     "[--param n=<text>] [--int n=<number>] [--null n] [--lob n=<capacity>] [--text n=<capacity>] "
                     "[--char n=<capacity>] [--secret n=<file>] [--scalar [--result <capacity>]]\n";
        return kUsage;
    }
    // The promotion's connection information holds passwords: a file only.
    if (args->entry == "promote" && args->params.count(22) && args->params.at(22).kind == ParamKind::Text) {
        std::cerr << "kvtproc: parameter 22 of promote holds passwords: give it with --secret 22=<file>\n";
        return kUsage;
    }
    Secrets secrets;
    for (const auto& [n, spec] : args->params)
        if (spec.kind == ParamKind::Secret && !readSecret(spec.value, secrets.values[n], why)) return failed(why);

    const std::string path = libraryPath(args->library);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return failed(path + ": cannot be loaded: " + dlerror());
    if (!dlsym(library, "sqlzThisIsAKVTLibrary")) return failed(path + ": not one of the engine's libraries");
    void* entry = dlsym(library, args->entry.c_str());
    if (!entry) return failed(path + ": has no entry " + args->entry);
    if (!args->database.empty()) kvtcliSetLocalDataSource(args->database.c_str());

    CallAreas areas(*args, secrets);
    int returned = 0;
    std::string connectFailure;
    // The server calls the entry on a thread of its own, connected there.
    std::thread([&] {
        HostConnection connection(!args->database.empty());
        if (connection.failed()) {
            connectFailure = connection.why();
            return;
        }
        if (args->shape == Shape::Procedure)
            returned = reinterpret_cast<Procedure>(entry)(nullptr, nullptr, areas.da(), areas.ca());
        else
            returned = areas.callScalar(reinterpret_cast<ScalarFunction>(entry));
    }).join();
    if (!connectFailure.empty()) return failed(args->database + ": cannot be connected: " + connectFailure);
    std::cout << areas.describe(returned);
    return 0;
}
