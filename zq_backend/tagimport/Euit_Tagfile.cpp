#include "Euit_Tagfile.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "logdir.h"
#include "tagcodes.h"

namespace {

constexpr std::uint64_t kDotsPerLine = 20;

template <class T>
T take(std::optional<T>& slot) {
    T value = std::move(*slot);
    slot.reset();
    return value;
}

ZQSTRING decimal(Chkpid n) { return ZQSTRING(std::to_string(n)); }

// "<logDir>/<tag file name without folder and extension>.log".
std::string logPathFor(const std::string& tagFile, const ZQSTRING& logDir) {
    std::filesystem::path log = logDir.empty() ? "." : logDir.toAscii();
    return (log / std::filesystem::path(tagFile).stem()).string() + ".log";
}

}  // namespace

Euit_Tagfile::Euit_Tagfile(Commit commit, std::ostream& progress)
    : commit_(std::move(commit)), progress_(progress) {}

Euit_Tagfile::Euit_Tagfile(Commit commit) : Euit_Tagfile(std::move(commit), std::cout) {}

ZQRC Euit_Tagfile::init(const ZQSTRING& tagFile, const ZQSTRING& logDir) {
    close();
    current_.reset();
    open_.reset();
    pending_.clear();
    completed_ = 0;
    commits_ = 0;
    writtenByExport_ = trailerRead_ = restartedAtEnd_ = false;
    const std::string tagPath = tagFile.toAscii();
    const std::string logPath = logPathFor(tagPath, logDir);
    log_ = openLogStreamForAppend(logPath);
    if (!log_)
        return tagFailure(tagcode::kImportLogOpen, tagcode::kTagsModule, "Euit_Tagfile::init", {logPath});
    logFile_ = logPath;
    if (!lines_.open(tagPath))
        return tagFailure(tagcode::kTagFileOpen, tagcode::kTagsModule, "Euit_Tagfile::init", {tagFile});
    tagFile_ = tagPath;
    return ZQRC();
}

void Euit_Tagfile::close() {
    lines_.close();
    if (log_) std::fclose(log_);
    log_ = nullptr;
}

void Euit_Tagfile::write_log(const ZQSTRING& text) {
    const std::string line = text.toAscii() + "\n";
    if (log_) {
        std::fputs(line.c_str(), log_);
        std::fflush(log_);
    } else {
        std::cout << "***  " << line << std::flush;
    }
}

// Reads the continuation lines of the current tag, if any; the line that
// begins the next tag goes to next, none at the end of the file.
ZQRC Euit_Tagfile::read_tag(std::optional<ZQSTRING>& next) {
    next.reset();
    ZQSTRING line;
    for (;;) {
        switch (lines_.read(line)) {
            case TagLines::Failed:
                return tagFailure(tagcode::kTagFileRead, tagcode::kTagsModule, "Euit_Tagfile::read_tag");
            case TagLines::End:
                return tagFailure(tagcode::kTagFileEnd, tagcode::kTagsModule, "Euit_Tagfile::read_tag");
            case TagLines::Line:
                if (line.starts_with(u':')) {
                    next = std::move(line);
                    return ZQRC();
                }
                if (current_) current_->append_text(line);
                break;
        }
    }
}

std::optional<Euit_Tag> Euit_Tagfile::completeTag(ZQRC& rc) {
    std::optional<ZQSTRING> next;
    rc = read_tag(next);
    if (rc == tagcode::kTagFileRead) return std::nullopt;
    rc.Reset();
    std::optional<Euit_Tag> done = std::move(current_);
    current_.reset();
    if (done) {
        done->build_parm_list();
        noteFraming(*done);
    }
    if (next) current_.emplace(std::move(*next));
    return done;
}

void Euit_Tagfile::noteFraming(const Euit_Tag& tag) {
    if (tag.kind() == Euit_Tag::ACTION) trailerRead_ = false;
    if (tag.kind() != Euit_Tag::COMMENT) return;
    if (tag.text().starts_with(u":COMMENT. Output File name: ")) writtenByExport_ = true;
    if (tag.text().starts_with(u":COMMENT. End of Tag file: ")) trailerRead_ = true;
}

void Euit_Tagfile::advance() {
    ZQRC rc;
    const std::optional<Euit_Tag> dropped = completeTag(rc);
    if (!dropped && rc != 0) throw rc;
    // A checkpoint number is decimal wherever it stands, so that a restart
    // reads the tags it skips as the first run read them.
    if (dropped && dropped->kind() == Euit_Tag::COMMIT) (void)checkpointOf(*dropped);
}

void Euit_Tagfile::readFirst(Chkpid restart) {
    advance();  // lines before the first tag line belong to no tag
    if (restart != 0) skip_chkpid(restart);
    while (current_ && current_->kind() != Euit_Tag::ACTION) advance();
    // A restart after the file's last checkpoint finds the file imported:
    // the run ends as one that read its last tag set, with its end's work.
    restartedAtEnd_ = !current_ && restart != 0;
    if (!current_ && !restartedAtEnd_)
        throw tagFailure(tagcode::kNoTagSet, tagcode::kTagsModule, "Euit_Tagfile::readFirst");
}

// Reads tags up to the COMMIT tag of the first checkpoint at or after
// restart; the tag after it becomes current.
void Euit_Tagfile::skip_chkpid(Chkpid restart) {
    write_log(" Scanning for commit checkpoint " + decimal(restart));
    for (;;) {
        if (!current_)
            throw tagFailure(tagcode::kTagFileEnd, tagcode::kTagsModule, "Euit_Tagfile::skip_chkpid");
        ZQRC rc;
        std::optional<Euit_Tag> tag = completeTag(rc);
        if (!tag) throw rc;
        if (tag->kind() != Euit_Tag::COMMIT) continue;
        if (const std::optional<Checkpoint> checkpoint = checkpointOf(*tag);
            checkpoint && checkpoint->number >= restart) {
            write_log(" Start importing at commit checkpoint " + checkpoint->written);
            // An earlier run committed everything up to it: a failure of
            // this one names it as the checkpoint to restart after.
            completed_ = checkpoint->number;
            return;
        }
    }
}

std::optional<Euit_Tagfile::Checkpoint> Euit_Tagfile::checkpointOf(const Euit_Tag& commit) {
    const Euit_Parm* parm = commit.find_parm("CHKPID");
    if (!parm) return std::nullopt;
    const std::optional<Chkpid> number = parseChkpid(parm->value());
    if (!number)
        throw tagFailure(tagcode::kParmNotClosed, tagcode::kTagsModule, "Euit_Tagfile::checkpointOf",
                         {parm->name(), parm->value()});
    return Checkpoint{.written = parm->value(), .number = *number};
}

ZQRC Euit_Tagfile::get_next_tagset(Euit_Tagset& set) {
    commit_pending();
    for (;;) {
        if (!current_) {
            if (!open_ && writtenByExport_ && !trailerRead_ && !restartedAtEnd_)
                throw tagFailure(tagcode::kTagFileCut, tagcode::kTagsModule, "Euit_Tagfile::get_next_tagset",
                                 {decimal(completed_)});
            if (!open_)
                return tagFailure(tagcode::kTagFileEnd, tagcode::kTagsModule, "Euit_Tagfile::get_next_tagset");
            set = take(open_);
            return ZQRC();
        }
        ZQRC rc;
        std::optional<Euit_Tag> tag = completeTag(rc);
        if (!tag) return rc;
        if (std::optional<Euit_Tagset> ready = file_tag(std::move(*tag))) {
            set = std::move(*ready);
            return ZQRC();
        }
    }
}

// Puts a tag read whole where its kind says; returns the tag set that an
// ACTION tag ends.
std::optional<Euit_Tagset> Euit_Tagfile::file_tag(Euit_Tag tag) {
    switch (tag.kind()) {
        case Euit_Tag::ACTION: {
            std::optional<Euit_Tagset> ended = std::move(open_);
            open_.emplace(std::move(tag));
            return ended;
        }
        case Euit_Tag::OBJECT:
        case Euit_Tag::RELTYPE:
        case Euit_Tag::INSTANCE:
            if (open_) open_->append_tag(std::move(tag));
            break;
        case Euit_Tag::COMMIT:
            if (std::optional<Checkpoint> checkpoint = checkpointOf(tag)) pending_.push_back(*checkpoint);
            break;
        default:  // DISKCNTL, COMMENT, PROPERTY: in no tag set
            break;
    }
    return std::nullopt;
}

void Euit_Tagfile::commit_pending() {
    std::vector<Checkpoint> due;
    due.swap(pending_);
    for (const Checkpoint& checkpoint : due) {
        write_log(":COMMIT.CHKPID(" + checkpoint.written + ") read ...");
        progress_ << '.';
        if (++commits_ % kDotsPerLine == 0) progress_ << '\n';
        progress_.flush();
        if (ZQRC rc = commit_(checkpoint.number); rc != 0) throw rc;
        completed_ = checkpoint.number;
    }
}
