// One input for the engine's value services, and the properties they must
// keep on stored bytes and text that nobody checked.
//
// Byte 0 picks the call (modulo 4): 0 sqlrxciu, 1 sqlvKeyCompare, 2 the
// text readers, 3 the readers of stored dates, times, timestamps and packed
// decimals. For sqlrxciu, bytes 1 and 2 pick the source's and the target's
// type, 3 and 4 their code pages, 5 and 6 the target's declared length (a
// DECIMAL target: precision and scale), 7 and 8 a DECIMAL source's shape;
// for sqlvKeyCompare, byte 1 the compare code (also codes without a
// routine), byte 2 the null flags of the two values and where the rest
// splits between them, 3 and 4 the decimals' shapes; for the readers, byte
// 1 the reader. The rest is the value's bytes or text, copied into an area
// of exactly its size, so that a read past it is an address error.
//
// The properties: every answer is one of the call's codes; a conversion
// writes nothing past its target's declared length and gives a varying
// target a length within it; a comparison answers the opposite way round;
// a text reader writes nothing when it refuses; what a reader accepts
// prints as text that reads back to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KvtValuesCheck {
    int result = 0;       // the last call's answer
    std::string failure;  // empty when every property held
};

KvtValuesCheck checkKvtValuesInput(const std::uint8_t* data, std::size_t size);
