// One input for the satellite cataloging procedure's counted-field reader.
//
// The input is a list as the host hands it over: its bytes are read as a
// node list and again as a database list, entry after entry, until the list
// ends or an entry is malformed. Every accepted field must lie inside the
// list, every text field of a record must keep a zero byte behind it within
// its width, a node entry's protocol record must be the size its code
// calls for, and a list longer than its working text must be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SatCatalogListsCheck {
    int nodeEntries = 0;      // node entries read whole
    int databaseEntries = 0;  // database entries read whole
    bool refused = false;     // the list did not fit its working text
    std::string failure;      // empty when every property held
};

SatCatalogListsCheck checkSatCatalogLists(const std::uint8_t* data, std::size_t size);
