// The bytes of a utility request on a node's channel and of its answer
// (sqle.h: kvtRequestFromFrame), pure: the engine, its tests, the fuzzer
// and the administration API, which writes the requests, share them. A
// frame is read in two passes: `measureFrame` checks every count and
// length against the frame and sizes the block, and only then does
// `buildRequest` fill memory of that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kvtchannel.h"
#include "sqle.h"

namespace kvt::agent {

// What a valid frame needs: the block's bytes, its triplets, and the bytes
// of its answer (the sqlca and every output's room).
struct FrameSize {
    uint16_t requestType = 0;
    uint16_t releaseLevel = 0;
    uint16_t count = 0;
    std::size_t blockBytes = 0;
    std::size_t answerBytes = 0;
};

inline constexpr uint32_t kFrameHeader = 8;   // u32 request type, u16 release level, u16 count
inline constexpr uint32_t kFrameTriplet = 8;  // u32 kind, u32 length
inline constexpr uint32_t kSqlcaBytes = 136;

inline bool isInput(uint32_t kind) { return (kind & SQLE_KVTRA_INPUT) != 0; }
inline bool isOutput(uint32_t kind) { return (kind & SQLE_KVTRA_OUTPUT) != 0; }

// The header of a block of `count` triplets.
void initHeader(sqle_kvtra& request, uint16_t requestType, uint16_t count);
// 0, SQLE_REQUEST_NOT_VALID or SQLE_REQUEST_TOO_LARGE; nothing is allocated.
int measureFrame(const uint8_t* frame, std::size_t length, FrameSize& size);
// Builds the block of a measured frame in `memory` (size.blockBytes, 8-aligned).
sqle_kvtra* buildRequest(const uint8_t* frame, const FrameSize& size, void* memory);
// The frame of a block, and its answer: 0, SQLE_REQUEST_TOO_LARGE, SQLE_REQUEST_NOT_VALID.
int writeFrame(const sqle_kvtra& request, uint8_t* frame, std::size_t room, uint32_t* length);
int writeAnswer(const sqle_kvtra& request, uint8_t* frame, std::size_t room, uint32_t* length);
int readAnswer(const uint8_t* frame, std::size_t length, sqle_kvtra& request);

// A CONNECT body: {u16 length, database alias (1 to 8 bytes), u16 length,
// user (at most KVT_CHANNEL_MAX_USER bytes), u16 length, password (at most
// KVT_CHANNEL_MAX_PASSWORD bytes)}, nothing after. The texts are kept
// terminated in place, so that the password can be wiped where it lies.
struct ConnectRequest {
    char alias[9];
    char user[KVT_CHANNEL_MAX_USER + 1];
    char password[KVT_CHANNEL_MAX_PASSWORD + 1];
};
// 0 or SQLE_REQUEST_NOT_VALID.
int readConnect(const uint8_t* body, std::size_t length, ConnectRequest& request);
// Wipes the password where it lies (a wipe the compiler keeps).
void wipePassword(ConnectRequest& request);

// A body of {u16 length, text} fields in the order given, each at most
// room - 1 bytes without a zero inside, kept terminated in `text`. With
// `rest` null nothing may follow the last field; else `rest` gets the
// offset of what follows. 0 or SQLE_REQUEST_NOT_VALID.
struct TextField {
    char* text;
    std::size_t room;
};
int readTextFields(const uint8_t* body, std::size_t length, std::initializer_list<TextField> fields,
                   std::size_t* rest = nullptr);

// The databases' requests: CREATEDB {name, alias, path, code set,
// territory}, DROPDB {name, path}, DEACTIVATE {alias} and QUIESCE {alias,
// u16 flags}; ACTIVATE and RESTART are read as CONNECT.
inline constexpr std::size_t kMaxDatabasePath = 255;
struct CreateDbRequest {
    char name[9];
    char alias[9];
    char path[kMaxDatabasePath + 1];
    char codeSet[33];
    char territory[33];
};
struct DropDbRequest {
    char name[9];
    char path[kMaxDatabasePath + 1];
};
inline constexpr uint16_t kQuiesceImmediate = 1, kQuiesceForce = 2;
struct QuiesceRequest {
    char alias[9];
    uint16_t flags;
};
int readCreateDb(const uint8_t* body, std::size_t length, CreateDbRequest& request);
int readDropDb(const uint8_t* body, std::size_t length, DropDbRequest& request);
int readAlias(const uint8_t* body, std::size_t length, char (&alias)[9]);
int readQuiesce(const uint8_t* body, std::size_t length, QuiesceRequest& request);

}  // namespace kvt::agent
