// One input for the DRDA wrapper's error mapping: a chain of diagnostic
// records fed to sqlgnerr through a fake diagnostic source, and the rules
// its answer must keep.
//
// Byte 0: bit 0 chooses mode 4 (else 1), bit 1 the log flag, bit 2 gives
// the fake CLI an sqlca for -204. Then records, each 5 bytes of SQLSTATE, a
// 32-bit native code (little-endian), a 16-bit message length and the
// message's bytes (cut at the input's end). The kept record must be the
// first outside classes 00 and 01 (else the last, else "58004"); the result
// must be 0 for a kept success or warning, 0x81260012 for a lost connection
// and 0x80260160 otherwise; an error is recorded exactly when the kept
// record is no success or warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DrdaDiagChainCheck {
    int records = 0;      // records in the chain
    int result = 0;       // sqlgnerr's answer
    std::string failure;  // empty when every rule held
};

DrdaDiagChainCheck checkDrdaDiagChainInput(const std::uint8_t* data, std::size_t size);
