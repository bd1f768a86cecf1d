// The bind (sqla.h): bind files and lists of the installation's bnd folder
// read and checked whole before anything is written, then each package's
// rows written by the SQL store's executor (kvtcliBindStorePackage) on a
// connection of its own to the caller's data source.
#include <fcntl.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bindfile.h"
#include "connectionstate.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "outcome.h"
#include "sqla.h"
#include "sqloinst.h"

namespace kvt::app::staticsql {

namespace {

constexpr uint32_t kMaxOptions = 64;

// A file or list that cannot be taken: the call's answer and its outcome.
struct Refused {
    int result;
    Outcome outcome;
};

std::optional<std::string> bndFolder() {
    char path[PATH_MAX + 1] = {};
    if (sqloInstallPath(-1, path) != 0 || !path[0]) return std::nullopt;
    char* real = realpath((std::string(path) + "/bnd").c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string folder(real);
    std::free(real);
    return folder;
}

// The file a name stands for: in the bnd folder, whatever folder the name
// gives; none when it names another folder.
std::optional<std::string> fileInBnd(std::string name, const std::string& bnd) {
    for (char& c : name)
        if (c == '\\') c = '/';
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    if (slash != std::string::npos) {
        char* real = realpath(name.substr(0, slash + 1).c_str(), nullptr);
        const bool same = real && bnd == real;
        std::free(real);
        if (!same) return std::nullopt;
    }
    return bnd + "/" + base;
}

// A file's text, bounded; never through a link.
std::optional<std::string> fileText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxBindFileBytes) {
        text.emplace(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = read(fd, text->data() + got, text->size() - got);
            if (n <= 0) {
                text.reset();
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return text;
}

Refused notFound(const std::string& name) { return {SQLA_BIND_NOT_FOUND, Outcome(SQLA_BIND_FILE_NOT_FOUND, {name})}; }
Refused malformed(const std::string& name, const FormatError& e) {
    return {SQLA_BIND_MALFORMED, Outcome(SQLA_BIND_FILE_MALFORMED, {name, std::to_string(e.line), e.what})};
}

// Every bind file that the name stands for, read and checked.
std::variant<std::vector<std::pair<std::string, BindFile>>, Refused> readFiles(const std::string& name) {
    const std::optional<std::string> bnd = bndFolder();
    const size_t slash = name.find_last_of("/\\");
    const bool list = name.substr(slash == std::string::npos ? 0 : slash + 1).starts_with("@");
    const std::optional<std::string> path = bnd ? fileInBnd(name, *bnd) : std::nullopt;
    const std::optional<std::string> text = path ? fileText(*path) : std::nullopt;
    if (!text) return notFound(name);
    std::vector<std::string> names = {name};
    if (list) {
        auto entries = readBindList(*text);
        if (const FormatError* e = std::get_if<FormatError>(&entries)) return malformed(name, *e);
        names = std::get<std::vector<std::string>>(std::move(entries));
    }
    std::vector<std::pair<std::string, BindFile>> files;
    for (const std::string& n : names) {
        const std::optional<std::string> t = list ? fileText(*bnd + "/" + n) : text;
        if (!t) return notFound(n);
        auto file = readBindFile(*t);
        if (const FormatError* e = std::get_if<FormatError>(&file)) return malformed(n, *e);
        files.emplace_back(n, std::get<BindFile>(std::move(file)));
    }
    return files;
}

struct Options {
    std::string isolation = "CS";
    std::string blocking = "U";
};

std::optional<Options> readOptions(const sqla_bind_options* record) {
    Options o;
    if (!record) return o;
    if (record->used > record->allocated || record->allocated > kMaxOptions) return std::nullopt;
    static const char* const kIsolation[] = {"RR", "CS", "UR", "RS"};
    static const char* const kBlocking[] = {"U", "B", "N"};
    for (uint32_t i = 0; i < record->used; ++i) {
        const sqla_bind_option& option = record->option[i];
        if (option.type == SQLA_BIND_ISOLATION && option.value < 4) o.isolation = kIsolation[option.value];
        else if (option.type == SQLA_BIND_BLOCKING && option.value < 3) o.blocking = kBlocking[option.value];
        else return std::nullopt;
    }
    return o;
}

void noteLine(const char* messageFile, const std::string& line) {
    if (!messageFile || !*messageFile) return;
    const int fd = open(messageFile, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

std::string tokensOf(const sqlca& ca) {
    std::string text(ca.sqlerrmc, std::min<size_t>(ca.sqlerrml, sizeof ca.sqlerrmc));
    for (char& c : text)
        if (c == '\xFF') c = ' ';
    return text;
}

bool onSqlite(SQLHDBC dbc) {
    char name[64] = {};
    SQLSMALLINT length = 0;
    return SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length)) && std::strstr(name, "SQLite");
}

bool inUnitOfWork(SQLHDBC dbc) {
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    return autocommit == SQL_AUTOCOMMIT_OFF;
}

// Each file's package through the executor on `dbc`; the first failure
// ends the bind, a +25 is kept and the bind goes on.
sqlca bindAll(SQLHDBC dbc, const std::vector<std::pair<std::string, BindFile>>& files, const Options& options,
              const char* messageFile) {
    sqlca outcome{};
    report(&outcome, [] { return Outcome(); });
    for (const auto& [name, file] : files) {
        std::vector<kvtcli_package_section> sections;
        for (const BindSection& s : file.sections) sections.push_back({s.number, s.dynamic() ? nullptr : s.text.c_str()});
        const kvtcli_package package{"NULLID", file.package.c_str(), file.token.c_str(), options.isolation.c_str(),
                                     options.blocking.c_str(), static_cast<unsigned>(sections.size()), sections.data()};
        sqlca ca{};
        kvtcliBindStorePackage(dbc, &package, &ca);
        if (ca.sqlcode == SQLA_BIND_NOT_PREPARED)
            noteLine(messageFile, name + ": package NULLID." + file.package + ": sections " + tokensOf(ca) +
                                      " could not be prepared against the database and are stored as they stand");
        if (ca.sqlcode < 0) {
            noteLine(messageFile, name + ": package NULLID." + file.package + ": SQL" + std::to_string(ca.sqlcode) +
                                      " " + tokensOf(ca));
            return ca;
        }
        if (ca.sqlcode != 0) outcome = ca;
    }
    return outcome;
}

int bind(const char* file, const char* messageFile, const sqla_bind_options* optionsRecord, sqlca* ca) {
    if (!ca) return -1;
    const std::string name = file ? file : "";
    const std::optional<Options> options = readOptions(optionsRecord);
    if (!options) {
        report(ca, [] { return Outcome(SQLA_BAD_CALL, {"a bind options record that is not one"}); });
        return SQLA_BIND_MALFORMED;
    }
    auto files = readFiles(name);
    if (Refused* r = std::get_if<Refused>(&files)) {
        report(ca, [&] { return r->outcome; });
        noteLine(messageFile, name + ": SQL" + std::to_string(ca->sqlcode) + " " + tokensOf(*ca));
        return r->result;
    }
    const SQLHDBC caller = kvtcliCurrentConnection();
    if (!caller) {
        report(ca, [] { return Outcome(KVT_STORE_NO_CONNECTION); });
        return 0;
    }
    const auto& all = std::get<std::vector<std::pair<std::string, BindFile>>>(files);
    // SQLite lets no other connection commit while the caller's unit of
    // work holds the files: the bind then joins that unit.
    if (onSqlite(caller) && inUnitOfWork(caller)) {
        *ca = bindAll(caller, all, *options, messageFile);
    } else {
        SQLHDBC sibling = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(kvtcliOpenSiblingConnection(caller, &sibling))) {
            kvtcliGetSqlca(SQL_NULL_HENV, caller, SQL_NULL_HSTMT, ca);
            return 0;
        }
        *ca = bindAll(sibling, all, *options, messageFile);
        SQLDisconnect(sibling);
        SQLFreeHandle(SQL_HANDLE_DBC, sibling);
    }
    forgetPackages();
    return 0;
}

}  // namespace

}  // namespace kvt::app::staticsql

extern "C" KVT_EXPORT int sqlabndx(const char* file, const char* messageFile, const struct sqla_bind_options* options,
                                   struct sqlca* ca) {
    return kvt::app::staticsql::bind(file, messageFile, options, ca);
}

extern "C" KVT_EXPORT int sqlebindCli(void* /*reserved*/, struct sqlca* ca) {
    return kvt::app::staticsql::bind("@kvtcli.lst", nullptr, nullptr, ca);
}
