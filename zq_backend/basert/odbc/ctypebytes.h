// The size of a value of an ODBC C type, for code that copies or compares
// bound values (the statement's own column buffers, the dispatch's kept
// rows).
#pragma once

#include <sql.h>

#include <cstddef>
#include <limits>

// What cTypeBytes answers for a C type it does not know.
inline constexpr std::size_t kUnsizedCType = std::numeric_limits<std::size_t>::max();

// The bytes of a value of a C type whose size the type fixes; 0 for a type
// whose length is its buffer's (texts, bytes); kUnsizedCType for any other.
std::size_t cTypeBytes(SQLSMALLINT cType);
