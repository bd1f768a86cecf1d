// Random connection information through the promotion's two triple
// readers and its walk over the text: nothing is read past the text (it
// lies in an area of its own length), every value read lies inside it, no
// user or password is longer than its field, each answer is 0, 4 or 400,
// and the walk ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ConnectionInfoCheck {
    std::string failure;  // empty when every property held
    int triples = 0, refused = 0;
};

// The first byte chooses the form: odd counted, even blank-separated.
ConnectionInfoCheck checkConnectionInfo(const std::uint8_t* data, std::size_t size);
