// Euit_Tagfile: reads a tag-language file as a stream of tag sets for the
// import, writes the import log, has each commit checkpoint committed, and
// for a restarted import skips the file up to a checkpoint.
//
//   Euit_Tagfile reader(commit);
//   if (ZQRC rc = reader.init(path, logDir)) ...;   // 13201, 13001
//   reader.readFirst(restart);                         // raises 13239, ...
//   Euit_Tagset set;
//   while (reader.get_next_tagset(set) == 0) ...;     // 13004 at the end
//
// A tag set is handed out when the next ACTION tag is complete or the file
// has ended. A ":COMMIT.CHKPID(n)" tag is committed, through the commit
// callback, at the start of the call after the one that handed out the tag
// set it stood in, so that its work includes that whole set; a COMMIT tag
// without CHKPID commits nothing. DISKCNTL, COMMENT and PROPERTY tags belong
// to no tag set and are dropped, wherever they stand. Parse errors are
// raised as ZQRC (tagcodes.h).
//
// A file that begins with the writer's header (its ":COMMENT. Output File
// name: " line) ends with the writer's trailer (":COMMENT. End of Tag file:
// "); one that ends without it after its last tag set was cut short (an
// export stopped halfway, a copy cut off), and its end raises 13244 (token
// 1: the last checkpoint committed) in place of 13004, so that what came
// after that checkpoint is rolled back and the run fails. A file without the
// header ends as the format has it, where it ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Euit_Tagset.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "chkpid.h"
#include "taglines.h"

class Euit_Tagfile {
public:
    // Validates and commits everything imported so far, at checkpoint n; a
    // failure it returns is raised out of get_next_tagset.
    using Commit = std::function<ZQRC(Chkpid n)>;

    // progress receives a "." per checkpoint committed and a line end after
    // every twentieth.
    explicit Euit_Tagfile(Commit commit, std::ostream& progress);
    explicit Euit_Tagfile(Commit commit);
    ~Euit_Tagfile() { close(); }
    Euit_Tagfile(const Euit_Tagfile&) = delete;
    Euit_Tagfile& operator=(const Euit_Tagfile&) = delete;

    // Starts afresh: opens the import log "<logDir>/<tag file name without
    // folder and extension>.log" for appending (created 0600 when missing;
    // 13201, token 1 its path), then the tag file (13001, token 1 its path).
    // An empty logDir is the current folder.
    ZQRC init(const ZQSTRING& tagFile, const ZQSTRING& logDir);

    // Positions the reader on the first tag set: after the COMMIT tag of the
    // first checkpoint at or after restart when restart is not 0 (13004 when
    // there is none), then at the first ACTION tag; the tags before it are
    // dropped. Raises 13239 when the file ends before an ACTION tag (a
    // restart whose checkpoint no tag set follows finds the file imported:
    // get_next_tagset answers 13004), 13003 on a read error, and what
    // parsing the tags raises.
    void readFirst(Chkpid restart);

    // The next tag set in set: 0, or 13004 when none is left, 13003 on a
    // read error. Raises parse errors, 13222 for a CHKPID that is no decimal
    // number, and a failure of the commit callback.
    ZQRC get_next_tagset(Euit_Tagset& set);

    // Closes the tag file and the import log.
    void close();

    // One line to the import log; to standard output after "***  " when the
    // log is not open.
    void write_log(const ZQSTRING& text);

    // The last checkpoint committed; 0 until one is.
    Chkpid chkpid_completed() const { return completed_; }
    // True when readFirst's restart found no tag set after its checkpoint.
    bool restartedAtEnd() const { return restartedAtEnd_; }
    // The tag file's path as opened (UTF-8), from which side files are named.
    const std::string& tagfile_name() const { return tagFile_; }
    // The import log's path (UTF-8).
    const std::string& logfile_name() const { return logFile_; }

private:
    struct Checkpoint {
        ZQSTRING written;  // the number as the file writes it, for the log
        Chkpid number;
    };

    ZQRC read_tag(std::optional<ZQSTRING>& next);
    // Reads the rest of the current tag and returns it parsed; the tag that
    // the next tag line begins becomes current, none at the end of the file.
    // Nothing, with rc 13003, on a read error.
    std::optional<Euit_Tag> completeTag(ZQRC& rc);
    // Drops the current tag once read whole; raises a read error.
    void advance();
    void skip_chkpid(Chkpid restart);
    // The CHKPID of a parsed COMMIT tag; nothing when it has none. Raises
    // 13222 for a value that is no decimal number.
    static std::optional<Checkpoint> checkpointOf(const Euit_Tag& commit);
    std::optional<Euit_Tagset> file_tag(Euit_Tag tag);
    // Notes the writer's header and trailer lines, and tag sets after a
    // trailer.
    void noteFraming(const Euit_Tag& tag);
    void commit_pending();

    Commit commit_;
    std::ostream& progress_;
    TagLines lines_;
    std::FILE* log_ = nullptr;
    std::string tagFile_, logFile_;
    std::optional<Euit_Tag> current_;   // the tag being read; none once the file has ended
    std::optional<Euit_Tagset> open_;   // the tag set being built
    std::vector<Checkpoint> pending_;   // checkpoints read, not yet committed
    Chkpid completed_ = 0;
    std::uint64_t commits_ = 0;  // checkpoints committed in this run
    bool writtenByExport_ = false;  // the writer's header was read
    bool trailerRead_ = false;      // its trailer was read, no tag set after it
    bool restartedAtEnd_ = false;   // a restart found no tag set after its checkpoint
};
