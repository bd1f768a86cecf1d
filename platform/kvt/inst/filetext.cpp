#include "filetext.h"

#include <string_view>

#include "kvtnumbers.h"
#include "sqlofile.h"

namespace kvt::inst {

int32_t readWholeFile(const std::string& path, size_t limit, std::string& content) {
    content.clear();
    SQLO_FHANDLE file = -1;
    if (int rc = sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &file)) return rc;
    // One byte more than the limit tells a file that is too long.
    std::string buffer(limit + 1, '\0');
    size_t count = 0;
    int rc = sqloread(file, buffer.data(), buffer.size(), &count);
    sqloclose(file);
    if (rc == SQLO_END_OF_FILE) return 0;  // an empty file
    if (rc) return rc;
    if (count > limit) return SQLO_CALL_FAILED;
    buffer.resize(count);
    content = std::move(buffer);
    return 0;
}

bool isLineSafe(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

}  // namespace kvt::inst
