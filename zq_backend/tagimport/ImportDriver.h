// The import driver: one import of a tag-language file into the control
// database. It walks the tag sets that the reader hands out, imports each
// object instance (objinst_store) and relation (reltype_store) through the
// import object (ZQ_Obj) and the object index (Euit_List), commits at the
// file's checkpoints and at the end, rolls back to the last checkpoint on a
// failure, writes the import log's header and trailer and the feedback file.
// Before the end's commit it translates the modeler positions of the
// processes the run created (idtranslation.h).
//
// Warnings do not stop the run: 13204, 13210 and 13212 (a type name the
// import does not know: the tag set is skipped and counted) and
// 13238 (an object imported twice: applied again). Each is logged; the last
// one is the run's reported code, and the run still succeeds.
//
// The control connection must be connected in manual commit.
#pragma once

#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "chkpid.h"

class ZQResolveMessage;

struct ImportRun {
    std::string tagFile;
    std::string logDir;        // "x": the folder named by ZQS_LOGGING
    std::string feedbackFile;  // empty: none
    Chkpid restart = 0;        // 0: from the start, else after this checkpoint
    std::string database;      // shown in the import log
};

// The run's outcome: success, also after warnings, or the failure. Messages
// are resolved through resolver; consolePrefix goes before the message of a
// failure met before the import log was open, on standard output.
ZQRC process_tags(const ImportRun& run, ZQResolveMessage& resolver, const ZQSTRING& consolePrefix);
