// The agent control block of one backup ("SQLUBAGT") or restore
// ("SQLURAGT"): the first slice, with the fields that the image routines
// read and write (the media header acceptance check, the buffer
// manipulators' set-up, the image names of the history). The agents'
// set-up fills it and adds the rest of its fields.
#pragma once

#include <cstdint>

#include "imageformat.h"
#include "sqlolatch.h"

struct sqle_agent_privatecb;

// The identity of the image a backup writes or a restore reads, as the
// image names and the history's locations use it.
struct sqluImageIdentity {
    char alias[9] = {};         // the database alias of the image
    int32_t backupType = 0;     // 0 database, 3 table spaces
    char instance[9] = {};
    int16_t node = 0;
    int16_t catalogNode = 0;
    char timestamp[15] = {};    // 14 digits
};

// What a restore asked for, which the acceptance check of each medium's
// header compares with the image.
struct sqluRestoreRequest {
    char sourceAlias[9] = {};     // the alias of the image's database
    char timestamp[15] = {};      // the image time stamp the user gave (a prefix; may be empty)
    char furtherDbName[9] = {};   // the further database name the user gave ("" none)
    int32_t restoreType = 0;      // 0 database, 4 table space, 5 history file
    uint32_t incrementalBits = 0; // the request's incremental bits (0: not incremental)
    int32_t requestFlag = 0;      // the further request flag of the restore
    char targetDbName[9] = {};    // the target database
    uint32_t targetIdentity = 0;  // the target database's identity value
    int16_t catalogNode = 0;      // the target database's catalog node
    int16_t currentNode = 0;      // the node the restore runs on
    uint16_t engineLevel = KVT_IMG_ENGINE_LEVEL;  // the engine's own level word
    int32_t chainContinues = 0;   // 1: the restore continues an incremental chain
    char chainTargetTimestamp[15] = {};  // the chain's target image time stamp
};

// One entry of the agent's media table.
struct sqluMediaTableEntry {
    char deviceType = 0;          // 'D' disk, 'K' diskette, 'T' tape, ...
};

struct SQLU_BAGT_CB {
    char eyecatcher[8] = {};      // "SQLUBAGT" or "SQLURAGT"
    char requestAlias[9] = {};    // the alias of the running backup's request
    int32_t requestBackupType = 0;  // the request's backup type
    char vendorLibrary[2][256] = {};  // the request's vendor library entry: its two names
    SQLO_LATCH latch = {};        // the agent's latch
    sqle_agent_privatecb* engineAgent = nullptr;  // the engine agent the operation runs on
    sqluImageIdentity identity;   // the image's identity
    sqluRestoreRequest restore;   // a restore's request
    // What the acceptance check of the first medium notes.
    int32_t mirrorFlagsSet = 0;   // the header's database flag bits 0x30 were set
    int32_t crossPlatform = 0;    // the image is restored across platforms
    SQLU_MEDIA_HEADER mediaHeader = {};  // the accepted header (backup: the template)
};
