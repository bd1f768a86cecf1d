// The exporters of tables and files (TABLES) and of a source with all of
// its tables (export_IR_root, the "<IR>" section's exporter).
//
// export_DataRes writes, unless the table was written before
// (Tag_ExpList): its source first (exportsource.h), then the TABLES object
// (its parameter lines, the key lines DBNAME, OWNER and TABLES, and the SAP
// parameter's length and side-file number when it has one, its bytes going
// unchanged into the next side file), the source's CONTAIN record, every
// column and the primary key (exportcolumns.h), and a checkpoint. Its
// foreign keys are written by the foreign-key pass at the end of the run.
//
// Both return 0; a failure of a read, of a side file (13001) or of a value
// that cannot be written (13106) is thrown as ZQRC.
#pragma once

#include "Tag_File.h"
#include "ZQRC.h"

class DataResource;
class InformationResource;

ZQRC export_DataRes(Tag_File& file, DataResource& table);
// True for a table of a warehouse target, which the step and process
// exporters write whatever the options say of source tables; a failed read
// of its source is thrown.
bool table_in_warehouse(DataResource& table);
ZQRC export_IR_root(Tag_File& file, InformationResource& source);
