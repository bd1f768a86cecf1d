// The records of the command line's local commands (HISTORY, EDIT, ECHO,
// RUNCMD, the operating-system escape, UPDATE COMMAND OPTIONS, GET
// AUTHORIZATIONS and GET ROUTINE): offsets from the start of cmd_parms,
// shared by their actions and their handlers.
#pragma once

#include <cstdint>

#include "clpfront.h"

namespace clplocal {

// HISTORY: the order (0 oldest first, 1 newest first) and the entries asked for.
inline constexpr uint32_t kHistoryOrder = 0x0, kHistoryCount = 0x4;
inline constexpr int32_t kHistoryDefaultCount = 20;
// EDIT and RUNCMD: the history number (-1 the most recent); EDIT's editor.
inline constexpr uint32_t kHistoryNumber = 0x0;
inline constexpr uint32_t kEditor = 0x4, kEditorMax = 80;
// ECHO and the operating-system escape: the text, as typed.
inline constexpr uint32_t kText = 0x0, kTextWidth = kClpStatementMax + 1;
// GET AUTHORIZATIONS: the request word, then the 16-bit authority flags.
inline constexpr uint32_t kAuthRequest = 0x0;
inline constexpr uint16_t kAuthRequestValue = 58;
// GET ROUTINE: the receiving file, then the front end's drive and folder.
inline constexpr uint32_t kRoutineFile = 0x0, kRoutineFileWidth = 0x20c;
inline constexpr uint32_t kRoutineDrive = 0x20c, kRoutineDriveWidth = 3;
inline constexpr uint32_t kRoutineDirectory = 0x20f, kRoutineDirectoryWidth = 261;

// Text numbers of kvtclp.mo that the local commands' clauses name.
inline constexpr int32_t kTextEditorName = 205;
inline constexpr int32_t kTextCommandText = 530;

}  // namespace clplocal

// Chooses EDIT's default editor: the registry variable of the preferred
// editor, then the environment's VISUAL, then EDITOR (empty values skipped),
// then "vi"; at most 80 characters.
std::string clp_default_editor();
