// How the library's calls report: every call that can fail answers 0 or a
// code and fills the caller's sqlca (which may be null) in one of two ways.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "sqlca.h"

namespace kvt::cfg {

// The SQL codes the library answers with (texts in kvtsql.msg).
inline constexpr int32_t kNoMemory = -930;
inline constexpr int32_t kNodeNotFound = -1021;
inline constexpr int32_t kNodeDirectoryEmpty = -1802;

// Answers 0 with the sqlca reset.
int32_t succeed(sqlca* ca);
// Answers an SQL code, with its tokens in the sqlca.
int32_t sqlFailure(sqlca* ca, int32_t sqlcode, std::initializer_list<std::string> tokens = {});
// Answers a reason code of the platform; the sqlca holds its SQL code.
int32_t reasonFailure(sqlca* ca, int32_t reason);
// The parameter of the call that is not valid, by name.
int32_t badParameter(sqlca* ca, const std::string& name);

// Runs a call's work: the sqlca is reset first, and memory running out
// anywhere in it answers kNoMemory.
int32_t guarded(sqlca* ca, const std::function<int32_t()>& work);

}  // namespace kvt::cfg
