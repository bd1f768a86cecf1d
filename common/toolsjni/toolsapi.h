// The routines that the tools' natives share: the client API's one-time
// start and the trace of the library.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "sqlca.h"

namespace toolsjni {

// The trace flag word of the library (byte 412 of g_sqltCompTraceFlags)
// and the function ids it traces under.
constexpr int kTraceWord = 412 / 4;
constexpr unsigned kOpenAttachmentId = 0x1B38002E;
constexpr unsigned kMessageFactoryId = 0x1B3800B0;

// Zeroes the sqlca; the first call of the process starts the client API
// (sqleCommonInitializationForAPIs with the sqlca, then ossOneTimeOnly),
// once whatever its outcome, even when threads call at once. Answers the
// start's SQL code on the first call, 0 on every later one.
int toolsInitApi(struct sqlca* ca);

// Makes the client-API context *ctx current on the calling thread; *ctx 0
// begins a new one into *ctx when `create` allows, else answers -1. 0, or
// the first SQL code of the calls (the sqlca holds its record).
int toolsUseContext(void** ctx, bool create, struct sqlca* ca);

// Copies the sqlca into the Java exception object: setSqlCode, setSqlState
// (the 5 bytes), setSqlErrp (the 8 bytes) and, when the class has it,
// setSqlErrmcTokens with the tokens of the 70 sqlerrmc bytes split at
// their 0xFF bytes. Nothing for a null object; a call that throws leaves
// its exception pending and the rest undone.
void toolsSetSqlca(JNIEnv* env, jobject exception, const struct sqlca* ca);

// The tokens of sqlerrmc as the exception object receives them: one per
// 0xFF byte of the 70, and one more after the last when sqlerrml is
// positive (up to the first zero byte).
std::vector<std::string> sqlcaTokens(const struct sqlca& ca);

// Sets the sqlca to the SQL code (no tokens) with its SQLSTATE.
void setSqlcode(struct sqlca* ca, int32_t sqlcode);

}  // namespace toolsjni
