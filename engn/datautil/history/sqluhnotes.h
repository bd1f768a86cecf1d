// Steps that the insert shares with the prune, and the authority and audit
// steps of the history's public changes.
#pragma once

#include <cstdint>

#include "sqluhist.h"

namespace kvt::history {

// An engine reason code (0x8...), not an SQL code.
inline bool isReasonCodeOf(int rc) { return rc < -100000; }

// The header follows an entry written at `offset`, as an insert does
// (counts, sequence numbers, largest sizes, the newest full backup).
void noteEntry(SQLUH_FILE_HEADER& header, const SQLUH_ENTRY& entry, uint64_t offset);
// The engine's authority check of a change asked with an sqlca by an
// engine agent: 0, or the refusal's SQL code (in the sqlca).
int checkAuthority(sqlca* ca);
// A failure into the sqlca with the probe (a full disk as -1004), and the
// outcome to the audit facility: the result, or the sqlca's code when the
// audit record could not be written.
int reportOutcome(sqlca* ca, int rc, const char* probe, int32_t event);

}  // namespace kvt::history
