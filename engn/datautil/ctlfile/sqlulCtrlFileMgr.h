// The load control file manager: the one object through which a load reads
// and changes its control file. It holds the fixed part in memory, creates,
// opens, closes and deletes the file, and turns each change into a job list
// that the control file object writes as one crash-safe update. The load's
// threads share it: `saveAPg` and `writeConsistencyPoint` run under its
// latch; the other operations are called by one thread at a time.
#pragma once

#include <stdint.h>

#include <functional>

#include "ctljoblist.h"
#include "ctllayout.h"
#include "sqlb.h"
#include "sqlca.h"
#include "sqlolatch.h"
#include "sqlu.h"
#include "sqlulAPgMgr.h"
#include "sqlulCtlFile.h"

// The table's objects whose pages the manager checks: data, long field and
// LOB object descriptors and the table space globals (the load control
// block's).
struct sqlulCtlPageObjects {
    const SQLB_OBJECT_DESC* dat;
    const SQLB_OBJECT_DESC* lf;
    const SQLB_OBJECT_DESC* lob;
    SQLB_GLOBALS* globals;
};

// A section container that writes itself into the control file's stream
// (flags 5) or reads itself back (flags 6): 0 or a failure.
class sqlulSectionContainer {
public:
    virtual int transfer(sqluSectionChannel* stream, int flags) = 0;

protected:
    ~sqlulSectionContainer() = default;
};

// The page check flags of the reads back.
#define SQLUL_PAGE_CHECK_READ 512u

// The types of `create`.
#define SQLUL_CTL_CREATE_NEW 1

// The life boat read back: its pieces point into the caller's buffer.
struct sqlulLifeBoatView {
    uint8_t operation;
    int copy;                       // state bit 6
    const uint8_t* mediaHeader;     // 512 bytes
    sqlu_media_list sourceList;     // target null when none
    sqlu_media_list copyList;       // target null when none
    int hasSource, hasCopy;
    const uint8_t* queueData;       // a 'Q' source list's first entry's data
};

class sqlulCtrlFileMgr {
public:
    int init(SQLO_MEM_POOL pool, const sqlulCtlPageObjects* objects, const char* prefix, int terminate,
             const char* minName);
    int term();
    int setPath(const char* prefix);
    // Type 1 makes a new file; `startState` (type 1 only) is handed to the
    // control file's create: what it sets goes out with the first commit.
    int create(int type, uint32_t poolId, uint32_t objectId, char action, uint32_t datPageSize, uint32_t inxPageSize,
               const uint32_t* lfPageSize, const uint32_t* lobPageSize, const char* sourceName,
               const std::function<void(uint8_t* image)>& startState = {});
    int close();
    int remove();  // the Part's `delete`
    int writeConsistencyPoint(uint8_t* datPage0, uint8_t* lfPage0, uint8_t* lobPage0, uint32_t datPages,
                              uint32_t phaseValue, const uint8_t* progress, int withData, int loadPhaseEnded);
    int saveAPg(uint8_t* page);
    // saveAPg of `count` pages in one update of the file.
    int saveAPgs(uint8_t* const* pages, uint32_t count);
    // The next saved image into `page` (`size` bytes): 0, or 1 when none is left.
    int nextSavedPage(uint8_t* page, uint32_t size, int* terminate, int* restart);
    int loadCtrlSMPs();
    int enableAPgTracking();
    int writeRecord(uint32_t kind);
    int setFlag(int bit, int write, int set);
    int setCounters(const uint8_t* progress, int write);
    int saveLifeBoat(uint8_t operation, const uint8_t* mediaHeader, const sqlu_media_list* source,
                     const sqlu_media_list* copy);
    // Reads the life boat into `buffer` (`size` bytes) when bit 24 is set.
    int readLifeBoat(uint8_t* buffer, uint32_t size, sqlulLifeBoatView* view);
    int discardSavedPages();
    int readDatPage0(uint8_t* page, uint32_t size);
    // The long-field or LOB allocation page 0 (SQLUL_CTL_LF_PAGE0 or
    // SQLUL_CTL_LOB_PAGE0) a consistency point saved: 0, 1 when none was saved.
    int readSavedPage0(uint32_t kind, uint8_t* page, uint32_t size);
    int saveSections(sqlulSectionContainer* container);
    int loadSections(sqlulSectionContainer* container);
    int reportError(int code, sqlca* ca, int32_t* outCode);
    // Checks the fixed part in memory as a copy of that LSN parity is
    // checked (null ids are not checked): 0, or SQLUL_CTL_RC_INVALID with
    // the first error SQLUL_CTL_ERR_FILE.
    int validateImage(int expectEven, const uint32_t* poolId, const uint32_t* objectId);

    const uint8_t* image() const { return m_layout.image; }
    uint8_t* image() { return m_layout.image; }
    int32_t firstError() const { return m_firstError; }
    sqlulCtlFile* ctlFile() { return m_ctlFile; }
    sqlulAPgMgr* apgMgr() { return m_apgMgr; }
    const char* prefix() const { return m_prefix; }

private:
    int fail(int code, int32_t first);
    int ensureCtlFile();
    int ensureJobList();
    int addJob(int operation, uint32_t kind, void* buffer);
    int addJob(const sqlulCtlJob& job);
    int runJobs();
    int checkPage(const uint8_t* page, const SQLB_OBJECT_DESC* object, uint32_t flags);
    int consistencyPointLocked(uint8_t* datPage0, uint8_t* lfPage0, uint8_t* lobPage0, uint32_t datPages,
                               uint32_t phaseValue, const uint8_t* progress, int withData, int loadPhaseEnded);
    int saveAPgsLocked(uint8_t* const* pages, uint32_t count);
    void lock();
    void unlock();

    SQLO_MEM_POOL m_pool = nullptr;
    int m_initialised = 0;
    int32_t m_firstError = 0;
    char m_prefix[SQLUL_CTL_NAME_SIZE] = {};
    char m_minName[SQLUL_CTL_NAME_SIZE] = {};
    uint32_t m_consistencyPoints = 0;
    int64_t m_savedPagesRead = -1;
    sqlulCtlPageObjects m_objects = {};
    SQLO_LATCH m_latch = {};
    sqlulCtlLayout m_layout = {};
    sqlulCtlFile* m_ctlFile = nullptr;
    sqlulAPgMgr* m_apgMgr = nullptr;
    CtlJobList m_jobs;
};

// Sets `ca` for an internal code of the control file (the table of the
// manager's errors) and `outCode` (may be null) to its SQLCODE.
int sqlulSetTempFileSqlca(int code, int32_t firstError, const char* prefix, sqlca* ca, int32_t* outCode);
