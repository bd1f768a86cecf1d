// The set-up steps of a database agent and their ends, in set-up order, each
// with its progress bit, its failure text and a count of set-ups without an
// end; tests fail a step's next set-up with kvtAgentFailStep.
#pragma once

#include <cstdint>

#include "sqleagent.h"

namespace kvt::agent {

struct Step {
    int id;              // KVT_AGENT_STEP_*
    uint32_t progress;   // SQLE_PROGRESS_*
    const char* setUpFailure;
    const char* endFailure;
    int (*setUp)(sqle_agent_privatecb* agent);
    int (*end)(sqle_agent_privatecb* agent);
};

// The steps in set-up order; their ends run in the reverse order.
const Step* steps();
inline constexpr int kStepCount = KVT_AGENT_STEP_COUNT;

// Runs one step's set-up (an injected failure first) and counts it.
int setUpStep(const Step& step, sqle_agent_privatecb* agent);
// Runs one step's end and uncounts it.
int endStep(const Step& step, sqle_agent_privatecb* agent);

// The agent's diagnostic entries (component 1).
// The agent's relational control block freed (sqlrr.h), when it was made.
void kvtRelationalCbEnd(sqle_agent_privatecb* agent);
void logAgentError(uint32_t function, uint32_t probe, const char* text, int32_t code);

}  // namespace kvt::agent
