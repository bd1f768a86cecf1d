// One input for the federated framework's SQL text services, and the
// properties they must keep.
//
// Byte 0 chooses which markers are bound (bit k: markers whose number
// modulo 8 is k); the rest, up to a zero byte, is the statement text. The
// markers that find_host_var and get_host_var_number report must be those
// of a reference scanner written here (":H", at most 9 digits, one blank,
// outside single quotes); binding them with move_host_var_ptr must give the
// reference's rewrite (each bound marker "? "); replacing the first marker
// with a literal must splice exactly there, and a position that starts no
// marker must be refused with the text unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct QgSqlTextCheck {
    int markers = 0;      // markers the reference found
    int bound = 0;        // of them bound
    std::string failure;  // empty when every property held
};

QgSqlTextCheck checkQgSqlTextInput(const std::uint8_t* data, std::size_t size);
