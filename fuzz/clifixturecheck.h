// One input for the CLI's fixture file reader (fixturefile.h): arbitrary
// bytes as a fixture file. A file is either refused with the number of a
// line it has ("line N: ...") and nothing loaded, or loaded whole: every
// row holds one value per column, a zero byte is never accepted, and each
// exact statement is found again by its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CliFixtureCheck {
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

CliFixtureCheck checkCliFixtureInput(const std::uint8_t* data, std::size_t size);
