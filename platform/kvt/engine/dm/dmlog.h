// The data manager's diagnostic entries (component 4) and the functions
// they name.
#pragma once

#include <cstdint>
#include <string>

namespace kvt::dm {

inline constexpr uint32_t kComponent = 4;

enum Function : uint32_t {
    kFormatRow = 1,
    kReadRow = 2,
    kReadPage = 3,
    kTable = 4,
    kRows = 5,
    kScan = 6,
    kTemporary = 7,
    kDatabase = 8,
    kErrors = 9,
};

// One error entry (level 2) of the text, with `data` dumped when given.
void logError(Function function, uint32_t probe, const std::string& text, const void* data = nullptr,
              size_t length = 0);

}  // namespace kvt::dm
