// What both executors need of a table space statement: sizes in pages, the
// catalog's DATATYPE code of a kind, and the defaults of the clauses left
// out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ddlast.h"

namespace kvt::sqlfront {

inline constexpr int64_t kDefaultExtentSize = 32;
inline constexpr double kDefaultOverhead = 24.1;
inline constexpr double kDefaultTransferRate = 0.9;

// A size as written (pages, or bytes with a unit) in pages of `pageSize`.
int64_t pagesOf(const StorageSize& size, int64_t pageSize);
// SYSCAT.TABLESPACES.DATATYPE: A regular, L long, T system and U user temporary.
char dataTypeOf(TableSpaceKind kind);
// The node group a table space is in when the statement names none.
std::string defaultNodeGroup(std::string_view name, TableSpaceKind kind);

}  // namespace kvt::sqlfront
