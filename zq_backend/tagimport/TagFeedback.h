// The feedback file of an import or export run: what a caller of the
// program reads to learn the outcome, one line each, every line ended by a
// line break:
//
//   :FILE.<tag file>
//   :LOG.<import log | tag file> (an import's log: empty when never opened)
//   :RC.<code>/<secondary code>
//   :MESSAGE.<text>              (a failure, or a code other than 0)
//   :CHKPID.<n>                  (a failed import: the checkpoint to restart after)
//
// The file is written whole under a temporary name in its folder and then
// renamed, so that a reader never sees half of it; it is created 0600 and
// never written through a symbolic link.
#pragma once

#include <optional>
#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "chkpid.h"

struct TagFeedback {
    std::string tagFile;
    std::string logFile;
    int code = 0;
    int secondary = 0;
    std::optional<ZQSTRING> message;
    std::optional<Chkpid> chkpid;
};

// The file's text.
std::string feedbackText(const TagFeedback& feedback);

// Writes the file at path; false (and nothing written) when it cannot be.
bool writeFeedback(const std::string& path, const TagFeedback& feedback);
