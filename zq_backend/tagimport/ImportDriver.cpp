/*
 * Runs one import from start to end: process opens the reader, writes the log header and positions
 * the file, walk stores the tag sets one by one, and finish commits or rolls back. Failures take
 * two routes: a code that walk returns goes to finish, while a ZQRC raised in any of these steps
 * lands in failed. Both routes roll back the control connection, and both write the log trailer
 * before they close the reader. Warnings take neither route: walk keeps them in lastWarning_ and
 * skipped_, from which finish and the trailer report them.
 */
#include "ImportDriver.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Euit_List.h"
#include "Euit_Tagfile.h"
#include "TagFeedback.h"
#include "ZQOdbcConnect.h"
#include "ZQResolveMessage.h"
#include "idtranslation.h"
#include "importrun.h"
#include "logdir.h"
#include "qmdtrace.h"
#include "tagsetimport.h"
#include "tagcodes.h"

namespace {

const char kAsterisks[] = "*******************************************";

// The tag sets skipped for a type the import does not know or support yet.
bool isSkipWarning(int code) {
    return code == tagcode::kUnknownObjectType || code == tagcode::kUnknownSourceType ||
           code == tagcode::kUnknownTargetType;
}

// Decides whether walk goes on after a tag set. A duplicate object passes here but not in
// isSkipWarning, so it is logged and remembered without raising skipped_.
bool isWarning(int code) { return isSkipWarning(code) || code == tagcode::kDuplicateObject; }

// "month/day/year hours:minutes:seconds", the log's time stamps.
ZQSTRING now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The stamp takes 17 characters and its terminator, as every field of the format has two
    // digits.
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    return text;
}

std::string logFolder(const std::string& logDir) {
    // Only "x" asks for the default folder: ZQS_LOGGING when it is set and not empty, otherwise
    // setupLogDir. An empty logDir is passed on as it is, and the reader takes it as the current
    // folder.
    if (logDir != "x") return logDir;
    const char* logging = std::getenv("ZQS_LOGGING");
    return logging != nullptr && *logging != '\0' ? std::string(logging) : std::string(setupLogDir().toAscii());
}

class ImportDriver {
public:
    // The reader calls the lambda when a checkpoint is due. The checkpoint number is not used, and
    // the index's result goes back to the reader, which raises a failure out of get_next_tagset
    // and so ends up in failed.
    ImportDriver(const ImportRun& run, ZQResolveMessage& resolver)
        : run_(run),
          resolver_(resolver),
          reader_([](Chkpid) { return Euit_List::instance().commit(); }, std::cout),
          scope_(reader_) {}

    ZQRC process(const ZQSTRING& consolePrefix);

private:
    ZQRC walk();
    ZQRC finish(ZQRC result);
    ZQRC failed(const ZQRC& raised, const ZQSTRING& consolePrefix);
    void import_log_header();
    void import_log_trailer(ZQRC rc);
    ZQSTRING message(ZQRC rc);
    void feedback(const ZQRC& rc, bool withMessage, bool withChkpid);

    // Held by reference, as is the resolver, so both must outlive the driver; process_tags keeps
    // the driver within its own call.
    const ImportRun& run_;
    ZQResolveMessage& resolver_;
    Euit_Tagfile reader_;
    // Must stay declared after reader_: members are built in this order and destroyed in reverse,
    // so the scope never refers to a reader that is gone.
    ImportLogScope scope_;
    ZQRC lastWarning_;
    bool headerWritten_ = false;
    long skipped_ = 0;
};

ZQRC ImportDriver::process(const ZQSTRING& consolePrefix) {
    QmdTrace trace("process_tags(RWCString\ttag_file, RWCString\tlog_path, RWCString\tfeedback_file)");
    // The index is one shared instance, so entries left by an earlier run must go before this one
    // starts.
    Euit_List::instance().clear();
    try {
        // init returns its failure; throwing it here sends it the same way as the failures that
        // readFirst raises.
        if (ZQRC rc = reader_.init(run_.tagFile, logFolder(run_.logDir)); rc != 0) throw rc;
        // Set as soon as init has succeeded, since from then on the log is open and failed can
        // write its trailer there.
        headerWritten_ = true;
        import_log_header();
        reader_.readFirst(run_.restart);
        return finish(walk());
    } catch (const ZQRC& raised) {
        return failed(raised, consolePrefix);
    }
}

ZQRC ImportDriver::walk() {
    Euit_Tagset tset;
    ZQRC rc = reader_.get_next_tagset(tset);
    // A restart at the file's last checkpoint has nothing left to import and counts as success.
    // Any other failure of this first call, the end of the file included, is thrown, so that it
    // reaches failed and not finish.
    if (rc.GetCode() == tagcode::kTagFileEnd && reader_.restartedAtEnd()) return ZQRC();
    if (rc != 0) throw rc;
    while (rc == 0) {
        switch (tset.get_tagset_type()) {
            case Euit_Tagset::OBJTYPE: reader_.write_log("Next tagset: OBJTYPE"); break;
            case Euit_Tagset::OBJINST:
                reader_.write_log("Next tagset: OBJINST");
                rc = objinst_store(tset);
                break;
            case Euit_Tagset::RELATION:
                reader_.write_log("Next tagset: RELATION");
                rc = reltype_store(tset);
                break;
        }
        tset = Euit_Tagset();
        // A warning is set back to success so that the loop goes on. With 13204 and later 13238,
        // both are logged, skipped_ is 1 and lastWarning_ holds 13238.
        if (isWarning(rc.GetCode())) {
            reader_.write_log(" ***** " + message(rc));
            if (isSkipWarning(rc.GetCode())) ++skipped_;
            lastWarning_ = rc;
            rc = ZQRC();
        } else if (rc != 0) {
            return rc;
        }
        rc = reader_.get_next_tagset(tset);
    }
    // Once a tag set has been read, 13004 is the normal end. Another code, such as the read error
    // 13003, goes to finish and causes a rollback.
    return rc.GetCode() == tagcode::kTagFileEnd ? ZQRC() : rc;
}

// The end of a run that raised nothing: the last commit, or the rollback of
// a failure returned by a tag set.
ZQRC ImportDriver::finish(ZQRC result) {
    Euit_List& index = Euit_List::instance();
    if (result == 0) {
        (void)index.commit();
        // The new processes' positions name their steps and tables; the
        // end's commit stores their ids.
        (void)translate_rztids();
    }
    index.clear();
    ZQOdbcConnect& connection = import_connection();
    if (result != 0) {
        if (ZQRC rolledBack = connection.rollback(); rolledBack != 0) import_log_trailer(rolledBack);
    } else {
        result = connection.commit();
    }
    // From here on a run with warnings carries the last warning's code, so that the trailer and
    // the feedback file show it.
    if (result == 0) result = lastWarning_;
    import_log_trailer(result);
    reader_.close();
    feedback(result, result != 0, false);
    // Turns a mere warning back into success for the caller. After warning 13204 a clean end has
    // 13204 on both sides and returns success, while a final 13003 differs from it and is
    // returned.
    return result.GetCode() == lastWarning_.GetCode() ? ZQRC() : result;
}

// Handles a raised failure: it rolls back first, then reports. The message goes to the log when
// that was opened and otherwise to standard output, after consolePrefix.
ZQRC ImportDriver::failed(const ZQRC& raised, const ZQSTRING& consolePrefix) {
    (void)import_connection().rollback();
    const ZQSTRING text = message(raised);
    feedback(raised, true, true);
    if (headerWritten_) {
        import_log_trailer(raised);
        reader_.close();
    } else {
        std::cout << ZQSTRING(consolePrefix + text).toAscii() << std::endl;
    }
    Euit_List::instance().destroyAll();
    return raised;
}

ZQSTRING ImportDriver::message(ZQRC rc) {
    ZQSTRING secondary, text;
    (void)resolver_.ResolveMsgs(rc, secondary, text, ZQSTRING(), 0);
    return text;
}

void ImportDriver::feedback(const ZQRC& rc, bool withMessage, bool withChkpid) {
    if (run_.feedbackFile.empty()) return;
    TagFeedback record{.tagFile = run_.tagFile,
                          .logFile = reader_.logfile_name(),
                          .code = rc.GetCode(),
                          .secondary = rc.GetSecondaryCode(),
                          .message = {},
                          .chkpid = {}};
    if (withMessage) record.message = message(rc);
    // Filled in only for raised failures; it is 0 when no checkpoint was committed.
    if (withChkpid) record.chkpid = reader_.chkpid_completed();
    (void)writeFeedback(run_.feedbackFile, record);  // a feedback file that cannot be written is left out
}

void ImportDriver::import_log_header() {
    reader_.write_log(kAsterisks);
    reader_.write_log(" KVT Palimerax 8.1 ");
    reader_.write_log(" Import from TAG file: " + ZQSTRING(run_.tagFile));
    reader_.write_log("        into database: " + ZQSTRING(run_.database));
    reader_.write_log("             LOG file: " + ZQSTRING(reader_.logfile_name()));
    reader_.write_log(" Start time: " + now());
    reader_.write_log(kAsterisks);
}

void ImportDriver::import_log_trailer(ZQRC rc) {
    std::cout << std::endl;  // ends the line of checkpoint dots
    reader_.write_log(kAsterisks);
    reader_.write_log(" Import ended for tag file:" + ZQSTRING(run_.tagFile));
    reader_.write_log(" Return Code/subCode = " + ZQSTRING::number(rc.GetCode()) + "/" +
                      ZQSTRING::number(rc.GetSecondaryCode()));
    if (rc != 0) {
        reader_.write_log(" Method:" + rc.GetMethodName());
        reader_.write_log(" Message:" + message(rc));
    }
    reader_.write_log(" Chkpid completed = " + ZQSTRING(std::to_string(reader_.chkpid_completed())));
    reader_.write_log(" Tag sets skipped = " + ZQSTRING::number(skipped_));
    reader_.write_log(" Stop time: " + now());
    reader_.write_log(kAsterisks);
    reader_.write_log("");
}

}  // namespace

ZQRC process_tags(const ImportRun& run, ZQResolveMessage& resolver, const ZQSTRING& consolePrefix) {
    ImportDriver driver(run, resolver);
    return driver.process(consolePrefix);
}
