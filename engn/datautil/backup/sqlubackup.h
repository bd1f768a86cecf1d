// The backup area of datautil: the buffer manipulators' set-up (sqlubmcom),
// the transfer buffers and object records (sqlubbuf.h) and the backup
// agent's control block set-up (sqlubaInit).
#pragma once

#include <cstdint>

#include "sqlubbuf.h"
#include "sqlubufman.h"

// The function numbers of this area's diagnostic entries.
inline constexpr uint32_t SQLUB_FN_BUFMAN = 1310;     // sqlubmcom
inline constexpr uint32_t SQLUB_FN_BUFFERS = 1311;    // sqlubbuf, the backup half
inline constexpr uint32_t SQLUB_FN_COMPRESS = 1312;   // sqlubCompressPiece
inline constexpr uint32_t SQLUB_FN_AGENT_INIT = 1313; // sqlubaInit
