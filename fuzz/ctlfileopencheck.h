// One input for the load control file's open path, and the properties it
// must keep.
//
// Byte 0 picks how the input is used: bit 0 opens with mode 4 (no MIN
// file) instead of 0; bit 1 seals each copy, so that its checks pass and
// the fields behind them are read (the VALID bit, the LSN parity of its
// name, the pool and object ids of the open and the checksum are written
// over the input). Bytes 1-6 are three 16-bit lengths (little-endian): of
// ".CT1", ".CT2" and the MIN file, whose bytes follow in that order (each
// cut where the input ends). The files are written into a temporary folder;
// the manager opens them, reads the current copy, loads the Ctrl SMPs,
// hands every saved page back and reads the life boat and DAT page 0.
//
// Every answer is 0, 1 (nothing left) or one of the internal codes -1 to
// -12; nothing is read past what a file holds (the sanitizers watch), and
// the manager's memory stays within a bound of the files' size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CtlFileOpenCheck {
    bool opened = false;  // a copy was selected
    std::string failure;  // empty when every property held
};

CtlFileOpenCheck checkCtlFileOpenInput(const std::uint8_t* data, std::size_t size);
