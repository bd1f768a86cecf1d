// The small services the catalog step's files share: the reason-code rule
// of the load steps with its diagnostic, an SQLCODE with its tokens and
// probe, and the engine type classes the load reads.
#pragma once

#include <stdint.h>

#include <initializer_list>

#include "sqlca.h"

struct sqle_agent_privatecb;

// The reason-code rule: when `code` is not 0 or the sqlca holds a negative
// SQLCODE, the code goes into the sqlca (a memory-class code as -3011 with
// the probe), and `text` with the result to the diagnostic log from
// `source`. The result: -3011 for a memory code, the SQLCODE when negative,
// else 0.
int sqluCatRule(struct sqle_agent_privatecb* agent, struct sqlca* ca, const char* probe, int32_t code,
                const char* text, const char* source, int line);
// An SQLCODE with its text tokens into `ca`, the probe (cut to 8, padded
// with blanks) in its sqlerrp: the SQLCODE.
int sqluCatSqlca(struct sqlca* ca, int32_t sqlcode, const char* probe, std::initializer_list<const char*> tokens);
// 1 when the calling thread's kernel block is a partitioned instance's.
int sqluCatPartitionedInstance(void);
// 1 when the engine type is of the long (0x4) or large-object (0x8) class.
int sqluIsLongOrLobType(int32_t type);
