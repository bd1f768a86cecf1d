// How the transport's traces show a frame: only as a copy with its secrets
// masked. Which bytes are secret only the message layer knows, so it
// registers the function that makes the masked copy (messagemasking.cpp, as
// the library is loaded); the transport knows nothing of messages.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Makes the masked copy of a frame (UTF-16 units in host order, bytes
// long); empty when the frame cannot be read as a message.
using FrameMasker = std::optional<std::vector<unsigned char>> (*)(const unsigned char* frame,
                                                                    std::size_t bytes);

// Registers the masker; the last one registered counts.
void setFrameMasker(FrameMasker masker);

// The registered masker's copy of the frame; empty without a masker, as
// nothing of a frame can be shown before its secrets are known.
std::optional<std::vector<unsigned char>> maskedFrame(const unsigned char* frame, std::size_t bytes);
