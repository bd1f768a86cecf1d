// The test datautil's sqlusSubAgentRouter(agent, code): what a test's
// requests to the nodes find there, through the transport (sqlk.h). It
// receives the head of the request data (the 4-byte sub-request type, the
// 70-byte load id) and then acts on the type:
//
// - PROBE_ROUTE_ECHO: receives {u32 n, 256-byte folder} and then n bytes in
//   pieces of its own sizes (1, 4095, 65537, then the rest); when the
//   folder is not empty it waits (at most PROBE_WAIT_SECONDS) until the
//   file "go<node>" appears there, so that a test decides the order of the
//   replies (an interrupt or force ends the wait: SQL code -901). Replies with SQL code PROBE_ROUTE_SQLCODE(node), sqlerrd[0] =
//   the node, and the data {u32 1 (the state word), u64 FNV-1a of the n
//   bytes, u32 n}; then answers each conversation message {u32 x} with
//   {u32 x + node} until the conversation ends.
// - PROBE_ROUTE_WAIT: waits in a receive the requester never feeds and
//   replies with SQL code -952 when that receive answered SQLKD_INTERRUPTED
//   (else the receive's code as the SQL code).
// - PROBE_ROUTE_HASH: receives {u32 n, n bytes of key records {u16 type,
//   u16 length word, u16 flags, u16 bytes, the bytes}}, hashes each record
//   as a key of one column on this node (sqlkbcan, sqlkbptn) and replies
//   {u32 1, u32 count, count x u32 bucket (0xFFFFFFFF when refused)}.
// - PROBE_ROUTE_LATE_COMPLETE: receives {256-byte folder}, replies {u32 1}
//   with SQL code 0 and its message left open, waits for "go<node>" in the
//   folder, then completes the reply (sqlkd_snd_complete) and writes that
//   call's code in decimal to the file "complete<node>" there.
// - any other type: an error reply with SQL code -901. A head that cannot
//   be received is answered with -952 when the receive was interrupted, else -902.
#pragma once

#define PROBE_ROUTE_ECHO 1
#define PROBE_ROUTE_WAIT 2
#define PROBE_ROUTE_HASH 3
#define PROBE_ROUTE_LATE_COMPLETE 4
#define PROBE_ROUTE_MAX_KEYS 4096
#define PROBE_ROUTE_FOLDER_SIZE 256
#define PROBE_ROUTE_SQLCODE(node) (-(700 + (node)))
