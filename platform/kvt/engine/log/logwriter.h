// The log of one database: its files in <db>/log, the record writer with
// group commit (one sync serves every waiter it covers), the next position
// kept as two words for lock-free readers, and the control file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "datafile.h"
#include "logpages.h"

struct SQLD_DATABASE;

namespace kvt::log {

// The table-space change history <db>/KVTTSCHG.HIS: a line per log file
// done with, "S0000001.LOG yyyymmddhhmmss pool,pool", for the table-space
// roll-forward and the backup; pruneHistory drops the lines older than a
// time stamp.
inline constexpr size_t kHistoryLimit = size_t(64) << 20;
std::string historyPath(const std::string& dbFolder);
int appendHistory(const std::string& dbFolder, const std::string& lines);
int pruneHistory(const std::string& dbFolder, const std::string& stamp);
// Sets the database state word of a closed database's control file.
int setControlState(const std::string& dbFolder, uint32_t state);
// Whether the db.cfg of a database folder has LOGRETAIN on.
bool retainsLogFiles(const std::string& dbFolder);
// Writes a control copy (kControlSize bytes, its CRC checked) as both
// copies of the folder's control file, making the log folder when needed.
// Log pages carry no mark of their log: when the copy is of another log
// (its start marker is not that of the control in the folder, or the
// folder has none it can read), the log files there hold another log's
// records at the positions the copy's restart would read, so they are moved
// first into a folder "displaced.<n>" of the log folder (kept, never
// replayed), both folders synced.
int installControl(const std::string& dbFolder, const uint8_t* copy);
// The numbers of the log files S%07u.LOG that a log folder holds.
std::set<uint32_t> logFileNumbers(const std::string& logFolder);

// Closes the database's log as kvtLogClose does; without `writeControl`
// the control file is left as it is, for a caller that replaces it next.
int closeLog(::SQLD_DATABASE* db, bool writeControl);
// Opens the database's log as kvtLogOpen does, the control's database
// state first set to `state` in memory: the open's own control write
// makes it durable with the rest.
int openLogInState(::SQLD_DATABASE* db, uint32_t state);

class Log {
public:
    // Opens the log of the database folder (made when missing): the
    // control file read, the files found. The writer is not ready before
    // start() gives it the end the reader found.
    static int open(const std::string& folder, std::unique_ptr<Log>& log);
    ~Log();

    const Control& control() const { return control_; }
    // The database state the next control write writes, not written now.
    void presetState(uint32_t state);
    const std::string& folder() const { return folder_; }
    uint32_t fileSize() const { return fileSize_; }
    bool retain() const { return retain_; }
    // Reads a page of the stream from the files (false: the log has none).
    bool readPage(uint64_t number, uint8_t* page) const;
    // The writer goes on at `position` (a page boundary).
    void start(uint64_t position);
    // Writes zeros over the stream's pages [from, to) and syncs them: the
    // pages a torn flush left past the end, before the writer goes on.
    int wipe(uint64_t from, uint64_t to);
    // Makes the current log file and the next one, so that no commit waits for one.
    int prepareFiles();
    // Closes the current log file: the rest of it sealed as empty pages,
    // written and synced; the next record starts the next file.
    int endFile();

    // Appends a record (the header's length set here); `position` gets
    // where it starts. Nothing is durable before flushBefore covers it.
    int append(RecordHeader header, const uint8_t* body, uint32_t length, uint64_t* position);
    // Every record byte before `position` durable (capped at what was appended).
    int flushBefore(uint64_t position);
    uint64_t durable() const;
    // The next position, read as the readers of the two words read it.
    uint64_t nextPosition() const;

    // Units register where they began (the next position, taken and
    // registered at once): the head of the log stays at or before the
    // oldest, and no file they need is reused.
    uint64_t unitBegins();
    void unitEnded(uint64_t position);
    uint64_t newUnitId();
    void seeUnit(uint64_t unit);
    // Notes pools a unit changed in the current log file: when the file is
    // done, a line of the table-space change history names them.
    void notePools(const std::vector<uint16_t>& pools);
    // Writes the control file (flags given; the head and positions as they are).
    int writeControl(uint32_t flags);
    uint32_t flags() const { return control_.flags; }
    // The control as the next write would make it, encoded (12288 bytes).
    void currentControl(uint8_t* copy);
    // Sets the control's database state word and writes it.
    int setState(uint32_t state);
    // Removes a file (an ended unit's journal) on the log's own thread, off
    // the committer's way. writeControl waits for the removals asked before
    // it syncs the journals' folder, so none outlives the head passing its
    // unit; a removal that failed fails that write.
    void removeLater(std::string path);
    int drainRemovals();
    // Removes the files before `number` that the head does not need, never
    // the current one (SQLO_CALL_FAILED for `number` at or past it); each a
    // plain file of the folder, never through a link. `removed` counts them.
    int pruneFilesBefore(uint32_t number, uint32_t* removed);

private:
    Log() = default;
    void publish(uint64_t position);
    void closePage();
    int writePages(uint64_t first, std::vector<uint8_t>& pages);
    int closeFilesBefore(uint32_t file);
    int fileFor(uint32_t number, std::shared_ptr<kvt::storage::DataFile>& file);
    int makeFile(uint32_t number);
    std::string fileName(uint32_t number) const;
    uint64_t headLocked() const;

    std::string folder_;  // <db>/log
    uint32_t fileSize_ = 1000;
    bool retain_ = false;
    Control control_;
    std::mutex controlMutex_;
    // The state the control file on disk holds (under controlMutex_): a
    // setState to it writes nothing.
    uint32_t writtenState_ = ~0u;

    mutable std::mutex mutex_;
    std::condition_variable flushed_;
    std::vector<uint8_t> current_ = std::vector<uint8_t>(kPage);
    uint64_t pageNumber_ = 0;
    uint32_t used_ = 0;
    uint16_t first_ = kNoRecord;
    std::vector<uint8_t> ready_;  // sealed pages from readyFirst_ on, not yet written
    uint64_t readyFirst_ = 0;
    uint64_t durable_ = 0;
    bool flushing_ = false;
    int failed_ = 0;
    std::multiset<uint64_t> units_;
    uint64_t nextUnit_ = 1;
    std::atomic<uint64_t> words_[2];

    std::map<uint32_t, std::set<uint16_t>> filePools_;  // per log file: the pools changed in it
    uint32_t historyUpTo_ = 0;                           // the files before it are in the history
    std::mutex historyMutex_;

    void removeFiles();
    std::mutex removalMutex_;
    std::condition_variable removalWork_, removalDone_;
    std::deque<std::string> removals_;
    bool removing_ = false;
    bool stopRemovals_ = false;
    int removalFailed_ = 0;
    std::thread remover_;

    mutable std::mutex filesMutex_;
    std::map<uint32_t, std::shared_ptr<kvt::storage::DataFile>> files_;
    std::set<uint32_t> oldFiles_;  // the numbers of the files on disk
};

}  // namespace kvt::log
