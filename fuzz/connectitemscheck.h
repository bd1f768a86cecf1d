// One input for the connect-string item reader (connectitems.h), and the
// properties it must keep. Each byte is one UTF-16 unit (so that ";", "=",
// braces and blanks come often). The items cover the text, each after the
// one before, none empty; the text without its password items reads back
// with no password item and the same other items, and cutting again changes
// nothing; the masked text has the same items, each password item's value
// "xxxxx", every other item as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ConnectItemsCheck {
    int passwordItems = 0;  // how many the input held
    std::string failure;    // empty when every property held
};

ConnectItemsCheck checkConnectItemsInput(const std::uint8_t* data, std::size_t size);
