#include "exporttable.h"

namespace {

// The kinds the program exports so far: none.
constexpr ExportTable kExporters{};

}  // namespace

const ExportTable& exportTable() { return kExporters; }
