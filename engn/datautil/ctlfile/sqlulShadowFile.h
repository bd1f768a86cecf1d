// The shadowed control file: two alternating copies (prefix ".CT1" and
// ".CT2") and the MIN file. An update writes its jobs to the copy that is
// not current (the target), syncs them, commits them by the target's header
// (VALID, the next control LSN; synced), refreshes and syncs the MIN file,
// replays the jobs on the old copy and marks that copy INVALID. At every
// moment one copy is complete and valid; on open the valid copy with the
// higher LSN is current (".CT1" holds even LSNs, ".CT2" odd ones).
#pragma once

#include <stdint.h>

#include "ctljoblist.h"
#include "ctllayout.h"
#include "sqlofile.h"

#define SQLUL_CTL_NAME_SIZE 256u

// Flags of the shadow file.
#define SQLUL_SHADOW_CREATED 0x1u
#define SQLUL_SHADOW_READ 0x2u
#define SQLUL_SHADOW_CT1_CURRENT 0x4u
#define SQLUL_SHADOW_UPDATING 0x8u

class sqlulShadowFile {
public:
    int init(SQLO_MEM_POOL pool, const char* prefix, const char* minName, sqlulCtlLayout* layout);
    int term();
    // Creates the copies with `copySize` zero bytes and the MIN file with
    // `minSize`, and syncs them and their folder.
    int create(uint64_t copySize, uint64_t minSize);
    // Opens both copies and, unless mode is 4, the MIN file (modes 0, 3, 4).
    int open(int mode);
    // Selects the current copy into `image` and synchronises the other copy.
    int read(const uint32_t* poolId, const uint32_t* objectId, uint8_t* image);
    int closeAll();
    int remove();  // the Part's `delete`
    int deleteFiles(const char* prefix);
    static bool filesExist(const char* prefix);

    int beginUpdate();
    int applyJob(sqlulCtlJob* job, bool deferred);
    int commit();
    // Drops the jobs of an update that failed before its commit.
    void abortUpdate();
    int refreshMin();
    int readAt(sqlulCtlJob* job);
    int writeAt(SQLO_FHANDLE handle, sqlulCtlJob* job);
    int resize(sqlulCtlJob* job, bool deferred);

    uint32_t flags() const { return m_flags; }
    int32_t firstError() const { return m_firstError; }
    void setFirstError(int32_t code) {
        if (m_firstError == 0) m_firstError = code;
    }
    bool copiesOpen() const { return m_open[0] && m_open[1]; }
    const char* prefix() const { return m_prefix; }

private:
    struct Buffer {
        uint8_t bytes[4096];
        int number;
        int inUse;
        uint32_t stamp;
    };
    uint8_t* takeBuffer();
    void releaseBuffer(uint8_t* bytes);

    int openOne(const char* name, int mode, SQLO_FHANDLE* handle, int* open);
    int createOne(const char* name, uint64_t size, SQLO_FHANDLE* handle, int* open);
    int readFixed(int copy, uint8_t* buffer);
    int synchronise(int from, int to);
    int writeHeader(int copy);
    int syncHandle(SQLO_FHANDLE handle);
    int failFile(int rc, const char* message, int engineCode);
    bool copyName(int copy, char* name) const;
    SQLO_FHANDLE currentHandle() const { return m_handle[m_current]; }
    SQLO_FHANDLE targetHandle() const { return m_handle[m_target]; }

    SQLO_MEM_POOL m_pool = nullptr;
    int m_initialised = 0;
    int32_t m_firstError = 0;
    uint32_t m_flags = 0;
    sqlulCtlLayout* m_layout = nullptr;
    CtlJobList m_pending;
    char m_prefix[SQLUL_CTL_NAME_SIZE] = {};
    SQLO_FHANDLE m_handle[2] = {-1, -1};
    int m_open[2] = {0, 0};
    int m_current = 0, m_target = 1;
    char m_minName[SQLUL_CTL_NAME_SIZE] = {};
    SQLO_FHANDLE m_minHandle = -1;
    int m_minOpen = 0;
    Buffer m_buffers[4] = {};
    uint32_t m_stamp = 0;
    // A commit failed after it began writing the target's header: what is
    // on disk is decided by the next open, so no update runs before it.
    bool m_mustReopen = false;
};
