// Test support of the control file's tests and their child program: the
// files of a control file in a folder, their headers as the bytes say,
// pages with their checksums, progress blocks and page objects.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sqluCSection.h"
#include "sqlulCtrlFileMgr.h"


namespace ctltest {

inline constexpr uint32_t kPool = 3;
inline constexpr uint32_t kObject = 7;
inline constexpr uint32_t kPageSize = 4096;

// What a copy's header says.
struct CopyHeader {
    bool read = false;      // the file holds a fixed part
    bool valid = false;     // bit 1
    bool invalid = false;   // bit 0
    uint64_t lsn = 0;
    bool checksumHolds = false;
};
CopyHeader readHeader(const std::string& path);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The names of a control file in `folder`.
struct Names {
    std::string prefix, min;
    std::string ct1() const { return prefix + ".CT1"; }
    std::string ct2() const { return prefix + ".CT2"; }
};
Names namesIn(const std::string& folder);

// A page of `size` bytes filled with `fill`, with its page header words
// (number at 16, object-relative number at 28, type in byte 22) and its
// checksum stamped.
std::vector<uint8_t> page(uint8_t fill, uint32_t pageNumber = 0, uint32_t objectPage = 0, uint8_t type = 0,
                          uint32_t size = kPageSize);
// A 72-byte progress block whose first word (rows read) is `rows`.
std::vector<uint8_t> progress(uint32_t rows);
uint32_t rowsRead(const uint8_t* image);
// Page objects of 4096-byte pages for the data, LF and LOB objects.
const sqlulCtlPageObjects* pageObjects();

// A tree of sections saved through the control file (flags 5) and read
// back (flags 6).
struct TreeContainer final : sqlulSectionContainer {
    explicit TreeContainer(sqluCSection* r) : root(r) {}
    sqluCSection* root;
    int transfer(sqluSectionChannel* stream, int flags) override { return root->transfer(stream, uint32_t(flags)); }
};
// Saves the test sections' tree of every kind and records the stream's
// extent with a phase record: 0 or the manager's code.
int saveTestTree(sqlulCtrlFileMgr& mgr);
// Reads it back into an empty tree: true in `*saved` when a tree was read,
// and in the result when what was read is the saved tree whole (or nothing
// was saved) and the ended tree left nothing in its pool.
bool loadTestTree(sqlulCtrlFileMgr& mgr, bool* saved);
// The same for a load parameter object built from a load request with
// media lists, texts, a column method and partitioned-load options: whole
// when the object read back sends the bytes a freshly built one sends.
int saveLoadParms(sqlulCtrlFileMgr& mgr);
bool loadLoadParms(sqlulCtrlFileMgr& mgr, bool* saved);

}  // namespace ctltest
