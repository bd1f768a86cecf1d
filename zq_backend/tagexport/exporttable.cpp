#include "exporttable.h"

#include "exportforeignkeys.h"
#include "exporttables.h"

namespace {

// The kinds the program exports so far.
constexpr ExportTable kExporters{
    .source = export_IR_root,
    .foreignKeys = export_foreign_keys,
};

}  // namespace

const ExportTable& exportTable() { return kExporters; }
