// Random catalog values (a source server's rows are outside input) through
// the statement builders of the definition statements: the CREATE TABLE of
// the three families, the index statements from a random columns text and
// random key entries, the CREATE TABLESPACE of both kinds. Every statement
// built is lexically whole (names delimited, values quoted, parentheses
// balanced, ended by ";" where the builder ends it); a malformed columns
// text or key entry is refused with 400; an index statement names every
// key of its columns text, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CatalogStatementsCheck {
    std::string failure;  // empty when every property held
    int built = 0, refused = 0;
};

CatalogStatementsCheck checkCatalogStatements(const std::uint8_t* data, std::size_t size);
