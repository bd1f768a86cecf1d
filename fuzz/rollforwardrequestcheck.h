// One input for the rollforward's request-block entry: random bytes as the
// body of a UTILITY frame, read by the engine's frame reader into a request
// block and handed to kvtRollforwardTripletRouteIn on a thread with no
// database, its coordinator and status query replaced by doubles. A body
// the reader takes is answered with one of the entry's reply words, never
// past a triplet; no rollforward runs without a database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RollforwardRequestCheck {
    bool accepted = false;
    int32_t sqlcode = 0;
    uint32_t reply = 0;
    std::string failure;
};

RollforwardRequestCheck checkRollforwardRequestInput(const std::uint8_t* data, std::size_t size);
