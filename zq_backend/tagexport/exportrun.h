// export_tagfile: one export. It reads the export control file's sections
// (controlfile.h), writes the tag file named after it: the header, the
// control-information object, each named definition through its exporter
// (exporttable.h), the cascades, the foreign keys and the footer; and
// records the outcome in the feedback file (TagFeedback.h), whose :FILE.
// and :LOG. lines name the tag file.
//
// A name in the step section is passed over with a warning on the console
// (tagConsole: it stays there when the trace has standard output).
//
// A failure of the run, of a lookup or of an exporter (thrown, or returned
// as a code other than 0) ends the export at once: its method, message and
// code lines go to standard output and, when the tag file is open, into it
// before its footer; the feedback file gets them as :RC. and :MESSAGE.
// (:FILE. names the control file when the failure came before the tag
// file's name). Failures of the run itself, domain 11, method
// "export_tagfile", executable "TAGXPORT":
//
//   13101  the control file cannot be opened (no tag file is made)
//   13102  the control file is empty (the tag file holds the failure lines
//          and the footer)
//   13103  reading the control file failed
//   13104  a section's definition that the table has no exporter for
#pragma once

#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "exporttable.h"

// The texts that begin the three lines that report a failure.
struct FailurePrefixes {
    ZQSTRING method;
    ZQSTRING message;
    ZQSTRING code;
};

struct ExportRequest {
    std::string controlFile;
    ZQSTRING database;         // named in the tag file's header
    std::string feedbackFile;  // empty: none
    ExportOptions options;
    FailurePrefixes prefixes;
};

// The export's outcome: 0, or the failure that ended it. The control
// database is the process's configured one.
ZQRC export_tagfile(const ExportRequest& request, const ExportTable& exporters = exportTable());

// The control-information object CTRLINFO: each option as "Y" or "N".
void export_CtrlInfo(Tag_File& file, const ExportOptions& options);
