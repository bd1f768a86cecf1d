// The trace function numbers of the definition statements, from 64 on
// beside the promotion's own (promotetrace.h), with their names.
#pragma once

#include "promotetrace.h"

namespace satpromote::ddl {

inline constexpr TraceFunction kFnGenerateObjectDdl = static_cast<TraceFunction>(64);
inline constexpr TraceFunction kFnGenerateSyscatTableDdl = static_cast<TraceFunction>(65);
inline constexpr TraceFunction kFnReadTableDefinitions = static_cast<TraceFunction>(66);
inline constexpr TraceFunction kFnReadColumnDefinitions = static_cast<TraceFunction>(67);
inline constexpr TraceFunction kFnReadViewText = static_cast<TraceFunction>(68);
inline constexpr TraceFunction kFnGenerateViewDdl = static_cast<TraceFunction>(69);
inline constexpr TraceFunction kFnReadIndexDefinitions = static_cast<TraceFunction>(70);
inline constexpr TraceFunction kFnReadSyscatIndexes = static_cast<TraceFunction>(71);
inline constexpr TraceFunction kFnGenerateTableSpaceDdl = static_cast<TraceFunction>(72);
inline constexpr TraceFunction kFnReadTableSpaceInfo = static_cast<TraceFunction>(73);
inline constexpr TraceFunction kFnReadTableTableSpace = static_cast<TraceFunction>(74);
inline constexpr TraceFunction kFnGenerateSyscatTableSpaceDdl = static_cast<TraceFunction>(75);

}  // namespace satpromote::ddl
