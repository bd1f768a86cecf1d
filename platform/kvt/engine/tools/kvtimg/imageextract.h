// kvtimg extract: the objects of an uncompressed image written back as
// files, each reassembled from its pieces at their positions (gaps and LOB
// holes left as sparse regions), so that a test hashes them against the
// database's own files: <folder>/<pool>/<object>.<type> for a table's
// objects (a LOB's holes belong to its data, type 16), <folder>/<pool>/DMS
// for the page stream of a database-managed table space, and each special
// section under its own name. Page positions take the table space's page
// size from the image's pool table.
#pragma once

#include <string>

#include "imagewalker.h"

namespace kvtimg {

// 0, or -2054 with `why` when the image cannot be written out (compressed
// pieces, a name that is no plain file name, a file that cannot be made).
// The folder is made 0700 when missing; no file is written over.
int extractImage(const Report& report, const std::string& folder, std::string& why);

}  // namespace kvtimg
