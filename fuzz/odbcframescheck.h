// One input for the readers of the SQL frames of a node's channel
// (sqlframes.h): the driver's readers of the node's answers (PREPARE,
// EXECUTE, FETCH, GETDATA and an sqlca) and the node's readers of the
// driver's requests (PREPARE, EXECUTE, FETCH, GETDATA, PUTDATA, CLOSE,
// ENDTRAN, CATALOG).
//
// Byte 0 modulo 13 picks the reader; the rest is the body.
//
// Properties: no reader reads outside its input (the sanitizers see it); a
// body accepted, written again, gives the input's bytes; a fetch answer
// accepted holds as many values per row as it announces columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OdbcFramesCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

OdbcFramesCheck checkOdbcFramesInput(const std::uint8_t* data, std::size_t size);
