#include "qgoptionpackcheck.h"

#include <cstring>
#include <vector>

#include "sqlqg.h"
#include "sqlqgcatalog.h"

QgOptionPackCheck checkQgOptionPackInput(const std::uint8_t* data, std::size_t size) {
    QgOptionPackCheck result;
    if (size > 1 << 20) return result;
    Catalog_Info info;
    info.add_option("OLD", 3, "x", 1, 0, "");
    sqlqgErrorreset();
    const int rc = info.unpack_options(reinterpret_cast<const char*>(data), static_cast<int>(size));
    sqlqgErrorreset();
    result.accepted = rc == 0;
    result.options = info.get_number_of_options();
    if (!result.accepted) {
        if (rc != -901) result.failure = "a refused list answered " + std::to_string(rc);
        else if (result.options != 0) result.failure = "a refused list left options";
        return result;
    }
    std::vector<char> packed(static_cast<size_t>(info.get_packed_length()));
    if (info.pack(packed.data(), static_cast<int>(packed.size())) != 0) return result.failure = "pack failed", result;
    if (packed.size() != size || std::memcmp(packed.data(), data, size) != 0)
        result.failure = "an accepted list packs to other bytes";
    return result;
}
