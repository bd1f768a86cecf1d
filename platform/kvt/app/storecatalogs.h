// The catalog of a new store database: made on a CLI connection of its
// data source by the SQL store's executor (kvtcliCreateStoreCatalog), with
// the table spaces that the database descriptor describes.
#pragma once

#include <array>
#include <string>

#include "outcome.h"

namespace kvt::app {

// The CREATE TABLESPACE statements of SYSCATSPACE, TEMPSPACE1 and
// USERSPACE1 (an empty one: the store's default).
using SeedTableSpaces = std::array<std::string, 3>;

Outcome createCatalog(const std::string& alias, const SeedTableSpaces& tableSpaces);

}  // namespace kvt::app
