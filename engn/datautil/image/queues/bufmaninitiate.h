// The 32-byte INITIATE record an agent sends its first buffer manipulator
// (kind SQLU_INITIATE_MSG): the agent's block, one further word of it and
// the image's transfer buffer size. It travels inside one process only.
#pragma once

#include <cstdint>

#include "utilmessages.h"

struct SQLU_BAGT_CB;

struct SQLU_BUFMAN_INITIATE_MSG {
    SQLU_MSG_HEAD head;          // kind SQLU_INITIATE_MSG, value 1, sender the agent
    SQLU_BAGT_CB* agent;         // +16
    uint32_t furtherWord;        // +24
    uint32_t bufferSize;         // +28
};
static_assert(sizeof(SQLU_BUFMAN_INITIATE_MSG) == 32, "the buffer manipulator's INITIATE is 32 bytes");
