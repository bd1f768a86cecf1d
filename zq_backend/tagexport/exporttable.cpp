#include "exporttable.h"

#include "exportforeignkeys.h"
#include "exportprocesses.h"
#include "exportprograms.h"
#include "exportstarschemas.h"
#include "exporttables.h"

namespace {

// The kinds the program exports so far.
constexpr ExportTable kExporters{
    .source = export_IR_root,
    .process = export_Process,
    .starSchema = export_Schema,
    .programGroup = export_UDPGrouping,
    .foreignKeys = export_foreign_keys,
};

}  // namespace

const ExportTable& exportTable() { return kExporters; }
