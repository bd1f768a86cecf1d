// The form in which a packed message may appear in a trace: a copy with its
// secrets masked. Passwords never appear in a trace, print, log or error
// record, so the transport's traces show only this copy of what it carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ZQBaseMessage.h"

// A new message of the kind that a message type names; a base message for
// type 1 and for any type this system does not know.
std::unique_ptr<ZQBaseMessage> newMessageOfType(std::int32_t type);

// A copy of a packed message (bytes of UTF-16 units in the machine's order,
// read no further than bytes) in which every unit of each password field is
// masked (maskText) and so is each connect-string password inside any other
// text field: the carried return code's texts, SQLStmt1 and SQLStmt2, a log
// entry's command (maskConnectString); every field keeps its length. Bytes
// behind the last field of the message's kind are masked as a password is:
// no field of this system's messages lies there.
//
// Empty when the bytes cannot be read as a message (UnpackMessage would
// refuse them): without the fields' bounds nothing can be masked for sure,
// so such a payload must not be shown at all.
std::optional<std::vector<unsigned char>> maskedMessage(const unsigned char* payload, std::size_t bytes);
