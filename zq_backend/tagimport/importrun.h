// The run in progress, as the import object, the object index and the import
// rules see it: its import log, which they write between the driver's lines
// (the driver opens it with the tag file and installs the reader here), its
// tag file, and the control-database connection that holds its unit of work.
#pragma once

#include "ZQSTRING.h"

class ZQOdbcConnect;

class Euit_Tagfile;

// One line to the import log of the run in progress; nothing when no run is.
void import_log(const ZQSTRING& text);

// The reader of the run in progress, null outside a run: its tag file's
// path names the side files of a tag set.
Euit_Tagfile* import_tagfile();

// The control connection of the process's ODBC environment.
ZQOdbcConnect& import_connection();

// Installs reader as the run's for the scope's lifetime.
class ImportLogScope {
public:
    explicit ImportLogScope(Euit_Tagfile& reader);
    ~ImportLogScope();
    ImportLogScope(const ImportLogScope&) = delete;
    ImportLogScope& operator=(const ImportLogScope&) = delete;
};
