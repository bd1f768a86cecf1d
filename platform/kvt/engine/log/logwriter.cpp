// The record writer and the log's files. Records go into the current page;
// a full page is sealed and waits for the next flush. A flush takes every
// sealed page and closes the current one (its rest stays padding), writes
// them outside the lock and syncs once; committers that come meanwhile wait
// and are served by the next sync. A failed write or sync fails every later
// call: what it wrote may be lost, so the log takes nothing more.
#include "logwriter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "cfgfile.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofile.h"
#include "sqlofolder.h"
#include "sqlotime.h"

namespace kvt::log {

namespace {

constexpr uint64_t kAllOnes = ~uint64_t(0);

// LOGFILSIZ and LOGRETAIN of the database's db.cfg (their defaults without one).
void readConfigOf(const std::string& dbFolder, uint32_t* fileSize, bool* retain) {
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
    kvt::inst::readConfig(dbFolder + "/db.cfg", kvt::inst::ConfigScope::Database, block);
    int32_t pages = 1000;
    uint16_t keep = 0;
    block.getBinary(kvt::inst::SQLF_DBTN_LOGFILSIZ, &pages, sizeof pages);
    block.getBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &keep, sizeof keep);
    *fileSize = uint32_t(std::clamp<int32_t>(pages, 4, 262144));
    *retain = keep != 0;
}

// Writes zeros over the file's first `bytes` bytes (a reused file keeps
// its pages: their numbers end a read).
int fillWithZeros(kvt::storage::DataFile& f, uint64_t bytes) {
    uint64_t size = 0;
    if (int rc = f.size(size)) return rc;
    if (size >= bytes) return 0;
    static const std::vector<uint8_t> zeros(256 * 1024, 0);
    for (uint64_t at = size; at < bytes;) {
        const size_t n = size_t(std::min<uint64_t>(zeros.size(), bytes - at));
        bool direct = false;
        if (int rc = f.write(zeros.data(), n, at, false, direct)) return rc;
        at += n;
    }
    return 0;
}

}  // namespace

std::string historyPath(const std::string& dbFolder) { return dbFolder + "/KVTTSCHG.HIS"; }

int appendHistory(const std::string& dbFolder, const std::string& lines) {
    std::string content;
    const int rc = readSmallFile(historyPath(dbFolder).c_str(), kHistoryLimit, content);
    if (rc != 0 && rc != SQLO_NOT_FOUND) return rc;
    content += lines;
    return kvtSafeWrite(historyPath(dbFolder).c_str(), content.data(), content.size(), 0640);
}

int pruneHistory(const std::string& dbFolder, const std::string& stamp) {
    std::string content;
    const int rc = readSmallFile(historyPath(dbFolder).c_str(), kHistoryLimit, content);
    if (rc == SQLO_NOT_FOUND) return 0;
    if (rc) return rc;
    std::string kept;
    for (size_t at = 0; at < content.size();) {
        const size_t end = std::min(content.find('\n', at), content.size());
        const std::string line = content.substr(at, end - at);
        at = end + 1;
        // "S0000001.LOG yyyymmddhhmmss pools": a line older than the stamp goes.
        if (line.size() >= 27 && line.compare(13, 14, stamp.substr(0, 14)) < 0) continue;
        kept += line + "\n";
    }
    return kvtSafeWrite(historyPath(dbFolder).c_str(), kept.data(), kept.size(), 0640);
}

bool retainsLogFiles(const std::string& dbFolder) {
    uint32_t fileSize = 0;
    bool retain = false;
    readConfigOf(dbFolder, &fileSize, &retain);
    return retain;
}

int setControlState(const std::string& dbFolder, uint32_t state) {
    const std::string path = dbFolder + "/log/SQLOGCTL.LFH";
    std::string bytes;
    if (int rc = readSmallFile(path.c_str(), 2 * kControlSize, bytes)) return rc;
    Control c;
    if (!readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c)) return SQLP_LOG_DAMAGED;
    if (c.backupPending == state) return 0;  // the file says so already
    c.backupPending = state;
    ++c.sequence;
    bytes.resize(2 * kControlSize, '\0');
    encodeControl(c, reinterpret_cast<uint8_t*>(bytes.data()) + (c.sequence % 2) * kControlSize);
    return kvtSafeWrite(path.c_str(), bytes.data(), bytes.size(), 0640);
}

std::set<uint32_t> logFileNumbers(const std::string& logFolder) {
    std::set<uint32_t> numbers;
    if (DIR* d = opendir(logFolder.c_str())) {
        while (const dirent* e = readdir(d)) {
            unsigned n = 0;
            char tail[8] = {};
            if (std::strlen(e->d_name) == 12 && std::sscanf(e->d_name, "S%7u.%3s", &n, tail) == 2 &&
                std::strcmp(tail, "LOG") == 0)
                numbers.insert(n);
        }
        closedir(d);
    }
    return numbers;
}

namespace {

std::string logFileName(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "S%07u.LOG", number);
    return name;
}

// Moves the log folder's log files into a new folder "displaced.<n>" of it.
int displaceLogFiles(const std::string& folder, const std::set<uint32_t>& files) {
    std::string aside;
    for (uint32_t n = 1;; ++n) {
        aside = folder + "/displaced." + std::to_string(n);
        if (::mkdir(aside.c_str(), 0750) == 0) break;
        if (errno != EEXIST || n == 9999) return SQLO_CALL_FAILED;
    }
    for (uint32_t number : files) {
        const std::string name = logFileName(number);
        if (::rename((folder + "/" + name).c_str(), (aside + "/" + name).c_str()) != 0) return SQLO_CALL_FAILED;
    }
    if (int rc = sqlofsyncFolder(aside.c_str())) return rc;
    return sqlofsyncFolder(folder.c_str());
}

bool sameLog(const Control& a, const Control& b) { return std::equal(a.marker, a.marker + 3, b.marker); }

}  // namespace

int installControl(const std::string& dbFolder, const uint8_t* copy) {
    Control c;
    if (!decodeControl(copy, &c)) return SQLP_LOG_DAMAGED;
    // The installed log begins at the image's head: every change before it
    // is in the image's pages, so a roll-forward replays from there on.
    c.basePosition = c.headPosition;
    const std::string folder = dbFolder + "/log";
    if (::mkdir(folder.c_str(), 0750) == 0) sqlofsyncFolder(dbFolder.c_str());
    const std::string path = folder + "/SQLOGCTL.LFH";
    std::string bytes;
    Control old;
    const bool known = readSmallFile(path.c_str(), 2 * kControlSize, bytes) == 0 &&
                       readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &old);
    if (known) c.sequence = std::max(c.sequence, old.sequence + 1);
    // Moved before the control changes: a crash between the two leaves the
    // old control over no files of another log, never the new one over them.
    const std::set<uint32_t> files = logFileNumbers(folder);
    if (!files.empty() && !(known && sameLog(old, c)))
        if (int rc = displaceLogFiles(folder, files)) return rc;
    bytes.assign(2 * kControlSize, '\0');
    // Both copies: the database's own older copy must not outlive the install.
    encodeControl(c, reinterpret_cast<uint8_t*>(bytes.data()));
    encodeControl(c, reinterpret_cast<uint8_t*>(bytes.data()) + kControlSize);
    return kvtSafeWrite(path.c_str(), bytes.data(), bytes.size(), 0640);
}

int Log::open(const std::string& dbFolder, std::unique_ptr<Log>& out) {
    std::unique_ptr<Log> log(new Log);
    log->folder_ = dbFolder + "/log";
    if (::mkdir(log->folder_.c_str(), 0750) == 0) sqlofsyncFolder(dbFolder.c_str());
    readConfigOf(dbFolder, &log->fileSize_, &log->retain_);
    std::string bytes;
    const std::string controlPath = log->folder_ + "/SQLOGCTL.LFH";
    int rc = readSmallFile(controlPath.c_str(), 2 * kControlSize, bytes);
    if (rc == 0) {
        if (!readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &log->control_))
            return SQLP_LOG_DAMAGED;
        log->writtenState_ = log->control_.backupPending;
        log->fileSize_ = log->control_.fileSize;  // the files were made at this size
    } else if (rc == SQLO_NOT_FOUND) {
        Control& c = log->control_;
        c.marker[0] = kControlMark;
        sqlogmt(&c.marker[1]);
        c.marker[2] = 1;
        c.fileSize = log->fileSize_;
        if ((rc = log->writeControl(SQLP_LFH_CONSISTENT))) return rc;
    } else {
        return rc;
    }
    log->nextUnit_ = std::max<uint64_t>(log->control_.nextUnit, 1);
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(log->folder_, ec)) {
        const std::string name = f.path().filename().string();
        unsigned number = 0;
        if (name.size() == 12 && std::sscanf(name.c_str(), "S%7u.LOG", &number) == 1) log->oldFiles_.insert(number);
    }
    log->words_[0] = log->words_[1] = log->control_.nextPosition;
    out = std::move(log);
    return 0;
}

Log::~Log() {
    {
        std::unique_lock<std::mutex> g(removalMutex_);
        stopRemovals_ = true;
    }
    removalWork_.notify_all();
    if (remover_.joinable()) remover_.join();
}

void Log::removeLater(std::string path) {
    {
        std::lock_guard<std::mutex> g(removalMutex_);
        removals_.push_back(std::move(path));
        if (!remover_.joinable()) remover_ = std::thread([this] { removeFiles(); });
    }
    removalWork_.notify_one();
}

void Log::removeFiles() {
    std::unique_lock<std::mutex> g(removalMutex_);
    for (;;) {
        removalWork_.wait(g, [&] { return stopRemovals_ || !removals_.empty(); });
        // What is asked before the log closes is removed before it closes.
        if (removals_.empty()) return;
        const std::string path = std::move(removals_.front());
        removals_.pop_front();
        removing_ = true;
        g.unlock();
        const int rc = sqlodelete(path.c_str(), 0);
        g.lock();
        removing_ = false;
        if (rc != 0 && rc != SQLO_NOT_FOUND && !removalFailed_) removalFailed_ = rc;
        removalDone_.notify_all();
    }
}

int Log::drainRemovals() {
    std::unique_lock<std::mutex> g(removalMutex_);
    removalDone_.wait(g, [&] { return removals_.empty() && !removing_; });
    return removalFailed_;
}

std::string Log::fileName(uint32_t number) const { return folder_ + "/" + logFileName(number); }

bool Log::readPage(uint64_t number, uint8_t* page) const {
    const uint32_t file = uint32_t(number / fileSize_);
    std::shared_ptr<kvt::storage::DataFile> f;
    {
        std::lock_guard<std::mutex> g(filesMutex_);
        auto it = files_.find(file);
        if (it != files_.end()) f = it->second;
    }
    if (!f && kvt::storage::DataFile::open(fileName(file), f) != 0) return false;
    size_t got = 0;
    return f->read(page, kPage, (number % fileSize_) * kPage, got) == 0 && got == kPage;
}

void Log::start(uint64_t position) {
    std::lock_guard<std::mutex> g(mutex_);
    pageNumber_ = position / kPageData;
    used_ = 0;
    first_ = kNoRecord;
    readyFirst_ = pageNumber_;
    durable_ = pageNumber_ * kPageData;
    historyUpTo_ = uint32_t(pageNumber_ / fileSize_);  // the files before were done with before
    publish(durable_);
    control_.nextPosition = durable_;
    if (control_.headPosition > durable_) control_.headPosition = durable_;
}

int Log::prepareFiles() {
    uint64_t page;
    {
        std::lock_guard<std::mutex> g(mutex_);
        page = pageNumber_;
    }
    std::shared_ptr<kvt::storage::DataFile> f;
    return fileFor(uint32_t(page / fileSize_), f);
}

void Log::publish(uint64_t position) {
    // The readers' rule: a first word of all ones sends them to the second.
    words_[0].store(kAllOnes);
    words_[1].store(position);
    words_[0].store(position);
}

uint64_t Log::nextPosition() const {
    for (;;) {
        uint64_t p = words_[0].load();
        if (p == kAllOnes) p = words_[1].load();
        if (p != kAllOnes) return p;
        std::this_thread::yield();
    }
}

uint64_t Log::durable() const {
    std::lock_guard<std::mutex> g(mutex_);
    return durable_;
}

void Log::closePage() {
    sealPage(current_.data(), pageNumber_, uint16_t(used_), first_);
    ready_.insert(ready_.end(), current_.begin(), current_.end());
    std::fill(current_.begin(), current_.end(), 0);
    ++pageNumber_;
    used_ = 0;
    first_ = kNoRecord;
}

int Log::append(RecordHeader header, const uint8_t* body, uint32_t length, uint64_t* position) {
    if (length > kRecordMax - kRecordHeader) return SQLP_LOG_RECORD_NOT_VALID;
    header.length = kRecordHeader + length;
    uint8_t head[kRecordHeader];
    encodeHeader(header, head);
    std::lock_guard<std::mutex> g(mutex_);
    if (failed_) return failed_;
    *position = pageNumber_ * kPageData + used_;
    auto put = [&](const uint8_t* p, uint32_t n) {
        while (n > 0) {
            const uint32_t room = kPageData - used_, take = std::min(room, n);
            std::memcpy(current_.data() + kPageHeader + used_, p, take);
            used_ += take, p += take, n -= take;
            if (used_ == kPageData) closePage();
        }
    };
    if (first_ == kNoRecord) first_ = uint16_t(used_);
    put(head, kRecordHeader);
    if (length) put(body, length);
    publish(pageNumber_ * kPageData + used_);
    KVT_KILLPOINT("log.write");
    return 0;
}

int Log::endFile() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (failed_) return failed_;
        if (used_ > 0) closePage();
        while (pageNumber_ % fileSize_ != 0) closePage();
        publish(pageNumber_ * kPageData);
    }
    return flushBefore(~uint64_t(0));
}

int Log::flushBefore(uint64_t position) {
    std::unique_lock<std::mutex> lock(mutex_);
    position = std::min(position, pageNumber_ * kPageData + used_);
    for (;;) {
        if (failed_) return failed_;
        if (durable_ >= position) return 0;
        if (!flushing_) break;
        flushed_.wait(lock);
    }
    flushing_ = true;
    if (used_ > 0) closePage();
    publish(pageNumber_ * kPageData);
    std::vector<uint8_t> pages;
    pages.swap(ready_);
    const uint64_t first = readyFirst_;
    readyFirst_ = pageNumber_;
    const uint64_t reaches = pageNumber_ * kPageData;
    lock.unlock();
    const int rc = writePages(first, pages);
    lock.lock();
    flushing_ = false;
    if (rc) failed_ = rc;
    else durable_ = reaches;
    flushed_.notify_all();
    return rc;
}

int Log::writePages(uint64_t first, std::vector<uint8_t>& pages) {
    const uint64_t count = pages.size() / kPage;
    // At most kFlushRun pages go out before a sync, each marked with its
    // place among them: a reader then tells a run torn by a crash (the end
    // of the log) from an earlier run that was synced.
    for (uint64_t run = 0; run < count; run += kFlushRun) {
        const uint64_t runEnd = std::min<uint64_t>(count, run + kFlushRun);
        for (uint64_t i = run + 1; i < runEnd; ++i) stampFlush(pages.data() + i * kPage, uint16_t(i - run));
        std::vector<std::shared_ptr<kvt::storage::DataFile>> touched;
        for (uint64_t i = run; i < runEnd;) {
            const uint32_t file = uint32_t((first + i) / fileSize_);
            const uint64_t inFile = std::min<uint64_t>(runEnd - i, uint64_t(file + 1) * fileSize_ - (first + i));
            std::shared_ptr<kvt::storage::DataFile> f;
            if (int rc = fileFor(file, f)) return rc;
            bool direct = false;
            if (int rc = f->write(pages.data() + i * kPage, inFile * kPage, ((first + i) % fileSize_) * kPage, false,
                                  direct))
                return rc;
            touched.push_back(f);
            i += inFile;
        }
        KVT_KILLPOINT("log.flush");
        for (auto& f : touched)
            if (int rc = f->sync()) return rc;
    }
    return count ? closeFilesBefore(uint32_t((first + count - 1) / fileSize_)) : 0;
}

int Log::wipe(uint64_t from, uint64_t to) {
    if (to <= from) return 0;
    const std::vector<uint8_t> zeros(kPage, 0);
    std::set<std::shared_ptr<kvt::storage::DataFile>> touched;
    for (uint64_t n = from; n < to; ++n) {
        std::shared_ptr<kvt::storage::DataFile> f;
        if (int rc = fileFor(uint32_t(n / fileSize_), f)) return rc;
        bool direct = false;
        if (int rc = f->write(zeros.data(), kPage, (n % fileSize_) * kPage, false, direct)) return rc;
        touched.insert(f);
    }
    for (auto& f : touched)
        if (int rc = f->sync()) return rc;
    return 0;
}

void Log::notePools(const std::vector<uint16_t>& pools) {
    std::lock_guard<std::mutex> g(mutex_);
    std::set<uint16_t>& in = filePools_[uint32_t(pageNumber_ / fileSize_)];
    in.insert(pools.begin(), pools.end());
}

int Log::closeFilesBefore(uint32_t file) {
    std::lock_guard<std::mutex> hg(historyMutex_);
    if (file <= historyUpTo_) return 0;
    std::string lines;
    uint32_t seconds = 0;
    sqlogmt(&seconds);
    const time_t now = time_t(seconds);
    struct tm utc {};
    gmtime_r(&now, &utc);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
    for (uint32_t done = historyUpTo_; done < file; ++done) {
        std::set<uint16_t> pools;
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = filePools_.find(done);
            if (it != filePools_.end()) pools.swap(it->second), filePools_.erase(it);
        }
        lines += logFileName(done) + " " + stamp;
        const char* separator = " ";
        for (uint16_t pool : pools) lines += separator + std::to_string(pool), separator = ",";
        lines += "\n";
    }
    historyUpTo_ = file;
    return appendHistory(folder_.substr(0, folder_.rfind('/')), lines);
}

int Log::fileFor(uint32_t number, std::shared_ptr<kvt::storage::DataFile>& file) {
    {
        std::lock_guard<std::mutex> g(filesMutex_);
        auto it = files_.find(number);
        if (it != files_.end() && files_.count(number + 1)) {
            file = it->second;
            return 0;
        }
    }
    // The file and the one after it (made ahead, so a switch waits for no file).
    for (uint32_t n : {number, number + 1}) {
        std::shared_ptr<kvt::storage::DataFile> f;
        if (kvt::storage::DataFile::open(fileName(n), f) != 0) {
            if (int rc = makeFile(n)) return rc;
            if (int rc = kvt::storage::DataFile::open(fileName(n), f)) return rc;
        }
        std::lock_guard<std::mutex> g(filesMutex_);
        files_[n] = f;
    }
    std::lock_guard<std::mutex> g(filesMutex_);
    file = files_[number];
    // The files before the current one are done with: close them.
    for (auto it = files_.begin(); it != files_.end() && it->first + 1 < number;) it = files_.erase(it);
    return 0;
}

int Log::makeFile(uint32_t number) {
    const std::string path = fileName(number);
    // Without LOGRETAIN the oldest file wholly before the head (the one
    // written in the control file, which restart reads from, and the one of
    // the units now) is renamed to serve again: its stale pages carry other
    // numbers, which end a read.
    if (!retain_) {
        uint64_t head, written;
        {
            std::lock_guard<std::mutex> g(controlMutex_);
            written = control_.headPosition;
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            head = std::min(headLocked(), written);
        }
        const uint32_t headFile = uint32_t(head / kPageData / fileSize_);
        std::lock_guard<std::mutex> g(filesMutex_);
        if (!oldFiles_.empty() && *oldFiles_.begin() < headFile && *oldFiles_.begin() < number &&
            sqlomove(fileName(*oldFiles_.begin()).c_str(), path.c_str(), 0) == 0) {
            files_.erase(*oldFiles_.begin());
            oldFiles_.erase(oldFiles_.begin());
        }
    }
    std::shared_ptr<kvt::storage::DataFile> f;
    int rc = kvt::storage::DataFile::create(path, f);
    if (rc == SQLO_FILE_EXISTED) rc = kvt::storage::DataFile::open(path, f);
    // Written with zeros rather than allocated: a sync of a page written
    // into an allocated but unwritten extent must also commit the extent's
    // conversion, which would cost every commit a journal write of the file
    // system.
    if (rc == 0) rc = fillWithZeros(*f, uint64_t(fileSize_) * kPage);
    if (rc == 0) rc = f->sync();
    KVT_KILLPOINT("log.newfile");
    if (rc == 0) rc = sqlofsyncFolder(folder_.c_str());
    if (rc == 0) rc = writeControl(control_.flags);
    if (rc == 0) {
        std::lock_guard<std::mutex> g(filesMutex_);
        oldFiles_.insert(number);
    }
    return rc;
}

uint64_t Log::headLocked() const {
    const uint64_t next = pageNumber_ * kPageData + used_;
    return units_.empty() ? next : std::min(next, *units_.begin());
}

uint64_t Log::unitBegins() {
    std::lock_guard<std::mutex> g(mutex_);
    const uint64_t position = pageNumber_ * kPageData + used_;
    units_.insert(position);
    return position;
}

void Log::unitEnded(uint64_t position) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = units_.find(position);
    if (it != units_.end()) units_.erase(it);
}

uint64_t Log::newUnitId() {
    std::lock_guard<std::mutex> g(mutex_);
    return nextUnit_++;
}

void Log::seeUnit(uint64_t unit) {
    std::lock_guard<std::mutex> g(mutex_);
    nextUnit_ = std::max(nextUnit_, unit + 1);
}

void Log::currentControl(uint8_t* copy) {
    std::lock_guard<std::mutex> cg(controlMutex_);
    Control c = control_;
    {
        std::lock_guard<std::mutex> g(mutex_);
        c.nextPosition = std::max(durable_, c.headPosition);
        c.currentFile = uint32_t(pageNumber_ / fileSize_);
    }
    encodeControl(c, copy);
}

void Log::presetState(uint32_t state) {
    std::lock_guard<std::mutex> cg(controlMutex_);
    control_.backupPending = state;
}

int Log::setState(uint32_t state) {
    {
        std::lock_guard<std::mutex> cg(controlMutex_);
        // Already on disk: a write would only move the head forward, which
        // the log's own control writes do.
        if (control_.backupPending == state && writtenState_ == state) return 0;
        control_.backupPending = state;
    }
    return writeControl(control_.flags);
}

int Log::writeControl(uint32_t flags) {
    std::lock_guard<std::mutex> cg(controlMutex_);
    // The journals removed so far stay removed before the head passes their units.
    if (int rc = drainRemovals()) return rc;
    if (int rc = sqlofsyncFolder((folder_.substr(0, folder_.rfind('/')) + "/jrnl").c_str());
        rc != 0 && rc != SQLO_NOT_FOUND && rc != SQLO_PATH_NOT_FOUND)
        return rc;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The head only moves to what is durable, so a restart finds it.
        control_.headPosition = std::min(headLocked(), durable_);
        if (control_.headPosition < control_.basePosition) control_.headPosition = control_.basePosition;
        control_.nextPosition = std::max(durable_, control_.headPosition);
        control_.nextUnit = nextUnit_ + 64;  // ahead of ids handed out before the next write
        control_.currentFile = uint32_t(pageNumber_ / fileSize_);
    }
    control_.firstActiveFile = uint32_t(control_.headPosition / kPageData / control_.fileSize);
    control_.flags = (flags & ~uint32_t(SQLP_LFH_LOGRETAIN)) | (retain_ ? uint32_t(SQLP_LFH_LOGRETAIN) : 0);
    ++control_.sequence;
    // Two copies: the one written now is the older, so a torn write leaves the other.
    std::string bytes;
    const std::string path = folder_ + "/SQLOGCTL.LFH";
    readSmallFile(path.c_str(), 2 * kControlSize, bytes);
    bytes.resize(2 * kControlSize, '\0');
    encodeControl(control_, reinterpret_cast<uint8_t*>(bytes.data()) + (control_.sequence % 2) * kControlSize);
    const int rc = kvtSafeWrite(path.c_str(), bytes.data(), bytes.size(), 0640);
    writtenState_ = rc == 0 ? control_.backupPending : ~0u;  // after a failure, unknown
    return rc;
}

}  // namespace kvt::log
