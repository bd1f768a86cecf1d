// sqlaintp_cpcv: the message of an sqlca in another code page than the
// catalogue's UTF-8. Its own file of kvt_msg: only its callers link the
// layer's converter (libkvtsys.so).
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqlomsg.h"

namespace {

constexpr uint32_t kUtf8 = 1208;

}  // namespace

extern "C" int sqlaintp_cpcv(char* buffer, int size, int width, const char* catalogue, const struct sqlca* ca,
                             const void* code_pages) {
    uint32_t pair[2] = {kUtf8, kUtf8};
    if (code_pages) std::memcpy(pair, code_pages, sizeof pair);
    if (pair[1] == kUtf8) return sqlaintp_api(buffer, size, width, catalogue, ca);
    if (!buffer || size < 2) return KVT_MSG_BAD_BUFFER;
    // The whole text first: a character is never cut before its conversion.
    std::string text(4 * std::size_t(size) + 4, '\0');
    const int rc = sqlaintp_api(text.data(), int(text.size()), width, catalogue, ca);
    if (rc < 0 && rc != KVT_MSG_NOT_FOUND) return rc;
    text.resize(std::strlen(text.c_str()));
    // Two bytes stay for the terminator, which a 2-byte code page needs whole.
    SQLO_CPCV_OUTPUT out{};
    out.target = buffer;
    out.room = std::size_t(size) - 2;
    out.option24 = out.option25 = out.option26 = 1;
    const char* source = text.data();
    const int status = sqlocpcv(&source, text.size(), kUtf8, pair[1], 0, &out, nullptr);
    if (status != 0 && status != SQLO_CP_SUBSTITUTED && status != SQLO_CP_TRUNCATED) {
        buffer[0] = buffer[1] = 0;
        return KVT_MSG_BAD_ARGUMENT;
    }
    const std::size_t written = std::size_t(size) - 2 - out.room;
    buffer[written] = buffer[written + 1] = 0;
    return rc == KVT_MSG_NOT_FOUND ? rc : int(written);
}
