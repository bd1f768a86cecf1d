// ZQCascade: one pending start of a dependent step or process. When a
// step or process ends, the jobs keep an entry per step that depends on it
// and call Populate when that step is due: the server sends itself a
// populate request on the kernel's own port, as a client would, and the
// kernel creates the populate job from it. The request names the parent
// (its id, its edition and the process step's edition) so that the job
// knows what started it; it names no edition of the started step.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQCascade {
public:
    // How the entry was found; Populate does not read it.
    enum Kind { kTreeStep = 0, kPostCascade = 1, kTriggeredBySuccess = 2, kTriggeredByFailure = 4 };
    // The step type that marks a process.
    static constexpr int kProcessType = 6;

    ZQCascade(const ZQSTRING& stepName, int cascadeKind, int stepType);
    ZQCascade(const ZQCascade& other);
    ZQCascade& operator=(const ZQCascade& other);
    virtual ~ZQCascade();

    // Sends the kernel the populate request (command 45 for a process, else
    // 1) and waits for no reply: 0 once the transport took it, 7167 when it
    // cannot be addressed, 7176 when it cannot be sent.
    ZQRC Populate(const ZQSTRING& parentId, int parentEdition, int processStepEdition) const;

    int cascadeKind;
    ZQSTRING stepName;
    int stepType;
};
