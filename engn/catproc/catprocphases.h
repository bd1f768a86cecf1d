// The phases of the catalog creation procedure, each taking the caller's
// sqlca and returning 0 or the code that stops the procedure, and what the
// tests reach of them.
#pragma once

#include <cstdint>
#include <string>

#include "catproctables.h"
#include "sqlca.h"

namespace catalogproc {

// The view and function creation phases.
std::int32_t sqlevlt_views(sqlca& caller);
std::int32_t sqlescat_views(sqlca& caller);
std::int32_t sqlesstat_views(sqlca& caller);
std::int32_t sqlescat_sysfun1(sqlca& caller);
std::int32_t sqlescat_schema_views(sqlca& caller);
// The privilege grants.
std::int32_t sqlescat_grant(sqlca& caller);
// The routine creation phases.
std::int32_t sqlescat_sysfun_proc(sqlca& caller);
std::int32_t sqlescat_sysproc_func(sqlca& caller);
std::int32_t sqlescat_sysproc_proc(sqlca& caller);
std::int32_t sqlescat_sysjqz_proc(sqlca& caller);
// The view migration and the views over nicknames.
std::int32_t sqlescat_recreate(sqlca& caller);
std::int32_t sqlescat_recreate_one(sqlca& outcome, const char* schema, const char* name);
std::int32_t sqlescat_regen_nickname_views(sqlca& caller);

// The build's platform signature, and the library suffix of a signature:
// ".a" for the signatures of the platforms whose libraries have it.
inline constexpr const char* kBuildSignature = "QKVT/NT";
const char* librarySuffix(const char* signature);
// A function record's statement with the suffix, as sqlescat_sysfun1 builds it.
std::string functionStatement(const sqlescat_func& record, const char* suffix);
// A routine record's CREATE statement: part 1 formatted and part 2 appended
// unchanged, or (`joined`, the table functions) both parts formatted as one.
std::string routineStatement(const sqlescat_routine& record, bool joined);
// A name written as a delimited identifier: inside double quotes, each
// double quote inside doubled.
std::string delimited(const char* name);

// The database alias of CONNECT's tokens: the bytes after the third 0xFF up
// to the fourth, within the tokens' length and the 12-byte buffer (11
// characters and the terminator); false when they cannot be cut so.
bool cutAlias(const sqlca& ca, char alias[12]);

// The stop marker of the view migration.
inline constexpr std::int32_t kRecreateStop = 99999;
// The buffers of the phases.
inline constexpr std::size_t kFormatBuffer = 3072;

}  // namespace catalogproc
