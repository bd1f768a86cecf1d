#include "taglines.h"

#include <stdio.h>

#include <cstdlib>
#include <string_view>

bool TagLines::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rbe");
    return file_ != nullptr;
}

void TagLines::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

TagLines::Status TagLines::read(ZQSTRING& line) {
    if (!file_) return Failed;
    const ssize_t got = getline(&buffer_, &capacity_, file_);
    if (got < 0) return std::ferror(file_) ? Failed : End;
    std::string_view bytes(buffer_, static_cast<std::size_t>(got));
    if (bytes.ends_with('\n')) bytes.remove_suffix(bytes.ends_with("\r\n") ? 2 : 1);
    line = ZQSTRING(RWWString(bytes, RWWString::multiByte));
    return Line;
}
