// The connection steps of UWConnection's natives (connect.cpp): the three
// connects, the server attributes, the disconnect and release, and the
// binding of the calling thread to a connection's context.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>

#include "sqleuc.h"

namespace jdbcnative {

// The results of a connect step.
inline constexpr int kConnected = 0, kNoMemory = 5, kRefused = -1;

// The cuts of the attributes and records.
inline constexpr std::size_t kUserMax = 1024, kPasswordMax = 255, kAliasMax = 8, kRemoteDatabase = 18;

struct ServerAttributes {
    jint values[19] = {};
    std::string strings[5];
    jlong cmnMgr = 0;   // the handle of the communication-manager slot
    uint8_t serverFlag = 0;
};

// Reads the server attributes of a connected record: 0, or 5 when a block is missing.
int jdbcGetServerAttributes(ServerAttributes& out, SQLEUC_CONNECTION* record);

// Each connect leaves *handle at the record's handle (0: none handed out).
int jdbcConnectLocal(const char* alias, const char* user, const char* password, jlong* handle);
int jdbcConnectRemote(const char* database, const char* user, const char* password, const char* host,
                      const char* service, jlong* handle);
int jdbcConnectXA(const char* database, const char* user, const char* password, int rmid, jlong* handle);

int jdbcDisconnect(SQLEUC_CONNECTION* record, int rmid, bool xa);
int jdbcFreeConnection(SQLEUC_CONNECTION* record, bool xa);
void jdbcBindContext(SQLEUC_CONNECTION* record);

// The XA open string into `out` (400 bytes): false when a value holds ','
// or '=' (the string has no escape) or the string would not fit.
bool xaOpenString(const char* database, const char* user, const char* password, char* out, std::size_t size);

}  // namespace jdbcnative
