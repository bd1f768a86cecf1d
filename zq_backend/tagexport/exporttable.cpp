/*
 * Binds each kind of section and the two closing passes to their exporters in one constant table,
 * which callers reach by reference through exportTable.
 */
#include "exporttable.h"

#include "exportcascades.h"
#include "exportforeignkeys.h"
#include "exportprocesses.h"
#include "exportprograms.h"
#include "exportstarschemas.h"
#include "exporttables.h"

namespace {

// The kinds the program exports, and its two passes.
constexpr ExportTable kExporters{
    .source = export_IR_root,
    .process = export_Process,
    .starSchema = export_Schema,
    .programGroup = export_UDPGrouping,
    .cascades = export_all_cascades,
    .foreignKeys = export_foreign_keys,
};

}  // namespace

const ExportTable& exportTable() { return kExporters; }
