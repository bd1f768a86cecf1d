// A LOB file value's piece list for the tests: one piece of kind 3 naming
// a file and the value's offset in it.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "sqldlob.h"

namespace cpagetest {

struct LobFileValue {
    sqllf_lob_file file{};
    std::vector<unsigned char> bytes;

    LobFileValue(const std::string& path, uint64_t offset, uint32_t length, uint16_t source, uint16_t target)
        : bytes(SQLLF_CSO_PIECES + SQLLF_CSO_HEADER_SIZE + sizeof(void*) + 8) {
        strncpy(file.name, path.c_str(), sizeof file.name - 1);
        cso()->count = 1;
        cso()->codepage = target;
        sqllf_cso_piece* p = first();
        p->extra = sizeof(void*) + 8;
        p->length = length;
        p->codepage = source;
        p->kind = SQLLF_CSO_FILE;
        const sqllf_lob_file* address = &file;
        memcpy(sqllfPieceExtra(p), &address, sizeof address);
        for (int i = 0; i < 8; ++i) sqllfPieceExtra(p)[sizeof(void*) + i] = (unsigned char)(offset >> (8 * i));
    }
    LobFileValue(const LobFileValue&) = delete;
    sqllf_cso* cso() { return reinterpret_cast<sqllf_cso*>(bytes.data()); }
    sqllf_cso_piece* first() { return sqllfFirstPiece(cso()); }
};

}  // namespace cpagetest
