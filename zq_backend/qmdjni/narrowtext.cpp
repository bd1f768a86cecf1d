#include "narrowtext.h"

#include "utf8.h"

namespace qmdjni {

std::string narrowWithin(const ZQSTRING& text, std::size_t bytes) {
    return rw::utf16ToUtf8(rw::prefixWithinUtf8Bytes(text, bytes));
}

}  // namespace qmdjni
