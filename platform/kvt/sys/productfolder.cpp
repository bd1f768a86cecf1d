// sqledflt: the product folder, which is the install folder when it exists.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "kvtexport.h"
#include "oserrors.h"
#include "sqle.h"
#include "sqloinst.h"

extern "C" KVT_EXPORT int sqledflt(const char*, char* path) {
    if (sqloInstallPath(SQLO_THIS_INSTANCE, path) != 0) return SQLE_RC_NO_PRODUCT_FOLDER;
    const std::optional<std::string> host = kvt::hostPath(path);
    struct stat status {};
    if (!host || stat(host->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        path[0] = '\0';
        return SQLE_RC_NO_PRODUCT_FOLDER;
    }
    return 0;
}
