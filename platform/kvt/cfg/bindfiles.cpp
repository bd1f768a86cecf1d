// The bind files of the install's bnd/ lists, and the bind, which writes
// one line per file into the bind message file.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cfgcodes.h"
#include "cfgtests.h"
#include "filetext.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "listbuilder.h"
#include "safewriter.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

constexpr size_t kMaxList = 1024 * 1024;
constexpr uint32_t kMessageMode = 0640;

struct BindFile {
    std::string name;
    std::string list;
};

// The install's bnd/ folder: 0, or the code.
int32_t bindFolder(sqlca* ca, std::string& folder) {
    char install[SQLO_PATH_SIZE] = {};
    if (int32_t rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return reasonFailure(ca, rc);
    folder = std::string(install) + "/bnd";
    return 0;
}

bool endsWithList(const std::string& name) {
    return name.size() > 4 && sqlomcpi(name.c_str() + name.size() - 4, ".lst", 0) == 0;
}

// The lists to read: the one named (a plain file name), or every *.lst.
int32_t listNames(sqlca* ca, const std::string& folder, const char* named, std::vector<std::string>& lists) {
    if (named && *named) {
        if (std::strchr(named, '/') || std::strcmp(named, "..") == 0) return badParameter(ca, "listName");
        lists.emplace_back(named);
        return 0;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return reasonFailure(ca, SQLO_NOT_FOUND);
    while (const dirent* entry = readdir(dir))
        if (endsWithList(entry->d_name)) lists.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(lists.begin(), lists.end());
    return 0;
}

// The bind files of a list: one a line, '+' joining them, '#' comments.
int32_t readList(sqlca* ca, const std::string& folder, const std::string& list, std::vector<BindFile>& files) {
    std::string content;
    if (int32_t rc = inst::readWholeFile(folder + "/" + list, kMaxList, content)) return reasonFailure(ca, rc);
    size_t at = 0;
    while (at < content.size()) {
        const size_t end = std::min(content.find_first_of("\r\n+", at), content.size());
        std::string name = content.substr(at, end - at);
        at = end + 1;
        if (const size_t hash = name.find('#'); hash != std::string::npos) name.erase(hash);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty() && name.size() < sizeof cfgBindFile::name) files.push_back({name, list});
    }
    return 0;
}

int32_t bindFilesOf(sqlca* ca, const char* named, std::vector<BindFile>& files) {
    std::string folder;
    std::vector<std::string> lists;
    if (int32_t rc = bindFolder(ca, folder)) return rc;
    if (int32_t rc = listNames(ca, folder, named, lists)) return rc;
    for (const std::string& list : lists)
        if (int32_t rc = readList(ca, folder, list, files)) return rc;
    return 0;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int getBindUtilsList(const cfgBindUtils* utils, uint32_t, int32_t, cfgList<cfgBindFile>** list,
                                           sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        std::vector<BindFile> files;
        if (int32_t rc = bindFilesOf(ca, utils ? utils->listName : nullptr, files)) return rc;
        return buildList(ca, files, list, [](const BindFile& file, cfgBindFile& element) {
            element.setName(file.name.c_str());
            element.setList(file.list.c_str());
            return true;
        });
    });
}

KVT_EXPORT int cfgbBind::Bind(const char* messageFile, sqlca* ca) {
    return guarded(ca, [&] {
        if (!messageFile || !*messageFile) return badParameter(ca, "messageFile");
        std::vector<BindFile> files;
        if (int32_t rc = bindFilesOf(ca, listName, files)) return rc;
        // Binding needs the packages of static SQL, which the SQL store does
        // not keep: every file is refused, each on a line of its own.
        std::string messages;
        for (const BindFile& file : files)
            messages += file.name + ": SQL" + std::to_string(CFG_RC_NOT_BOUND) +
                        "W The package was not bound: the SQL store keeps no packages of static SQL.\n";
        if (int32_t rc = kvtSafeWrite(messageFile, messages.data(), messages.size(), kMessageMode))
            return reasonFailure(ca, rc);
        sqlFailure(ca, CFG_RC_NOT_BOUND);
        return 0;
    });
}
