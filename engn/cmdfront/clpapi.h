// The command line front end (libcmdfront.so): what the command line program
// calls. One clp_api call per run of the program reads and runs its
// statements; atld_clp_api only parses them, for the parallel load.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// Callbacks of the caller. A password reader answers the number of
// characters read (above `size` is a failure); a line reader answers
// non-zero when it read a line; an output callback takes every text that
// would go to standard output.
typedef int (*clp_getpw_fn)(const char* prompt, char* buffer, int size);
typedef int (*clp_getstr_fn)(const char* prompt, char* buffer, int size);
typedef void (*clp_putstr_fn)(const char* text);

// Runs one invocation: options and statements from argv. Without `result`
// the process ends with the exit-status bits (1 +100 met, 2 another warning,
// 4 an error, 8 a front-end failure or an interrupt) and the call never
// returns; with it, *result receives the last command's sqlca and the call
// answers 0, 1 (stop or failure), 2 (usage) or a command's own result.
// `queue_id_mode` 1 asks for a back end of this process alone, 2 for the
// back end of `queue_id`, any other the command window's.
int clp_api(int argc, char** argv, struct sqlca* result, int32_t queue_id_mode, int32_t queue_id);

// Parses the statements only: *parms_out gets the last statement's
// parameter record, *msgfile_out whether it named a temporary message file,
// *result its sqlca (not null). The process stays in this mode.
int atld_clp_api(int argc, char** argv, void** parms_out, int16_t* msgfile_out, struct sqlca* result);

// Interrupts the running invocation: safe from another thread or a signal
// handler; a second call before the next invocation does nothing.
void clp_cancel(void);

// Set (or, with null, empty) a callback slot; answer the callback given.
clp_getpw_fn clp_set_getpw_callback(clp_getpw_fn fn);
clp_getstr_fn clp_set_getstr_callback(clp_getstr_fn fn);
clp_putstr_fn clp_set_putstr_callback(clp_putstr_fn fn);

// ---------------------------------------------------------------- partitioned load report

// The outcome of a load over several database partitions, which
// clpb_mppload_sendmsgs turns into the lines of its report.
struct clpb_load_totals {
    uint64_t total[6];  // T1 to T6
};
struct clpb_agent_status {
    int32_t sqlcode;
    int32_t state;  // 0, 0x20 or 0x40 are told apart
    int16_t partition;
    int16_t agent_type;
};
struct clpb_load_result {
    uint64_t u1, u2, u3;
    const struct clpb_agent_status* agents;
    uint32_t count1, count2;  // the smaller counts the entries
};
// A line's receiver: the text, the caller's argument, 1 on a block's last
// line, and 0. Non-zero stops the report, which answers that value.
typedef int32_t (*clpb_sink_fn)(const char* text, int32_t sink_arg, int32_t block_end, int32_t zero);

// Sends the report's lines: the agents' block to `alt_sink` when one is
// given, else to `sink`; in modes 0, 2 and 3 the count of the load agents
// and the totals, to each sink (`sink` then gets totals with U2 added to
// T1, T4 and T6, which *totals keeps). Answers 0, a failed message lookup's
// negative code before anything was sent, or a sink's non-zero answer.
int32_t clpb_mppload_sendmsgs(struct clpb_load_totals* totals, const struct clpb_load_result* result, clpb_sink_fn sink,
                              clpb_sink_fn alt_sink, int32_t sink_arg, int16_t mode);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(struct clpb_agent_status) == 12, "an agent's status");
static_assert(sizeof(struct clpb_load_totals) == 48, "the six totals");
#endif
