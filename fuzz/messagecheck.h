// One input for the unpacking of the message classes, and the properties it
// must keep.
//
// Byte 0 picks the class (modulo kMessageKinds, in the order of the message
// types: base, agent, log, kernel, work-in-progress); the rest is the
// received message, unpacked with the unpack limit at its length. A refused
// message must fail with 9146, 9149 or 9150. An accepted one must pack to
// bytes of its calculated size that unpack again into the same class and
// pack to the same bytes; when its header names that class, its masked copy
// for traces must exist, keep its size and unpack too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kMessageKinds = 5;

struct MessageCheck {
    int kind = -1;          // -1: the input is empty
    bool accepted = false;  // the message unpacked
    std::string failure;    // empty when every property held
};

MessageCheck checkMessageInput(const std::uint8_t* data, std::size_t size);
