// One input for the command line's parser, and the properties it must keep.
//
// The input up to a zero byte is one statement, parsed through the
// parse-only entry (atld_clp_api) with the grammar that `install` puts into
// the parser record (the front end's, or a test's). Whatever the statement:
// the parse writes nothing of the command control block before cmd_parms
// but the fields a parse owns (the block slots and their flag, the sqlca,
// cmd_id); a refused statement holds no attached block; every block held is
// one that its slot names, and freeing the lists leaves none; the sqlca's
// tokens stay within their 70 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sqlag.h"

struct ClpParseCheck {
    int32_t sqlcode = 0;  // the parse's outcome
    int32_t commandId = 0;
    std::string failure;  // empty when every property held
};

ClpParseCheck checkClpParseInput(const std::uint8_t* data, std::size_t size, void (*install)(sqlagp_parser*));
