// The load parameter object: its header block and the two resets of it,
// which the sections' member hooks and the load's steps call so that the
// sending and the receiving side start from the same defaults. The rest of
// the object (its request texts, counts and child sections) joins this
// class.
#pragma once

#include <stdint.h>

// The header block: 52 bytes of counters, a pointer and 16-bit fields,
// then 28 bytes that begin with the column method character and the
// blank-fill character.
struct sqluLoadParmsHeader {
    uint64_t counters[4];
    void* pointer;
    uint16_t words[6];
    char method;     // 'A' once set up
    char blankFill;  // ' ' once set up
    uint8_t tail[26];
};
static_assert(sizeof(sqluLoadParmsHeader) == 80, "52 bytes of members and 28 from the method character");

class sqluLoadParms {
public:
    // Method 'A', blank fill ' ', every other member 0: 0.
    int initHeader();
    // All 80 bytes 0, the method character too: 0.
    int clearHeader();

    sqluLoadParmsHeader header{};
};
