// One input for the client's answers to a node's file frames (file-access
// mode, kvt::load::ClientFiles) and the properties they keep.
//
// Byte 0 picks which names the client's request holds (bit 0 "data.del",
// a regular file; bit 1 "secret.del", a file the request must name to be
// served; bit 2 "link.del", a link to data.del; bit 3 "none.del", not
// there); the rest is the node's frames, each a kind byte (taken modulo 3:
// open, read, close), a length byte and that many body bytes (the last one
// cut where the input ends). Every answer has its kind's form; a name is
// served only when the request holds it and it is a regular file, never
// through a link; a read gives at most what was asked and at most 32768
// bytes, exactly the file's next bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ClientFilesCheck {
    bool opened = false;  // some file was served
    bool read = false;    // some bytes were read
    bool refused = false; // some frame was refused
    std::string failure;  // empty when every property held
};

ClientFilesCheck checkClientFilesInput(const std::uint8_t* data, std::size_t size);
