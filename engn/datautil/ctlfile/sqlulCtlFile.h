// The control file object of the manager: the shadowed file, the manager's
// job lists applied as one crash-safe update each, and the byte stream in
// which the load's parameter sections are saved behind the fixed part.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>

#include "ctljoblist.h"
#include "sqluSectionChannel.h"
#include "sqlulShadowFile.h"

// The control file is the channel through which the load's parameter
// sections are saved behind the fixed part and read back (flags
// SQLU_CHANNEL_BEGIN positions the stream, SQLU_CHANNEL_END of a write
// records its extent).
class sqlulCtlFile final : public sqluSectionChannel {
public:
    int init(SQLO_MEM_POOL pool, const char* prefix, const char* minName, sqlulCtlLayout* layout);
    int term();
    // A new file for the table with its first commit (".CT2", LSN 1).
    // `startState`, when given, sets the caller's state bits and fields on
    // the new image before that commit, which then carries them: one update
    // instead of the creation's and a second one right after it.
    int create(uint32_t poolId, uint32_t objectId, char action,
               const std::function<void(uint8_t* image)>& startState = {});
    int open(int mode, const uint32_t* poolId, const uint32_t* objectId);
    int close();
    int remove();  // the Part's `delete`
    // Every job of the list, taken off as it is applied, in one update.
    int executeJobList(CtlJobList* jobs);
    int readJob(sqlulCtlJob* job);

    int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) override;
    int32_t lastError() const override { return m_firstError; }
    int32_t firstError() const { return m_firstError; }

    sqlulShadowFile& shadow() { return m_shadow; }
    uint64_t position() const { return m_position; }

private:
    int singleUpdate(sqlulCtlJob* job);
    void setFirstError(int32_t code) {
        if (m_firstError == 0) m_firstError = code;
    }

    SQLO_MEM_POOL m_pool = nullptr;
    int m_initialised = 0;
    int32_t m_firstError = 0;
    uint64_t m_position = 0;
    sqlulShadowFile m_shadow;
    sqlulCtlLayout* m_layout = nullptr;
};
