// The test datautil libkvtprobeutil.so: a route-in that shows a test the
// whole road of a utility request. Its sqluvtld_route_in (and
// sqluvtun_route_in) checks that it runs on a database agent (the static
// data names the calling thread's agent; an agent interrupted or forced
// already ends the route-in at once, as below), copies the bytes
// of the request's input triplets, in order, into its output triplets, in
// order (each cut or zero-filled to the output's room; a triplet both input
// and output keeps its bytes), commits the agent's unit (sqlrr_commit) and
// answers the SQL code that triplet 1 asks for when it is a 4-byte input
// (else 0). A code of PROBE_WAIT makes it wait, at most PROBE_WAIT_SECONDS,
// until the agent is interrupted (SQL code -952) or forced (-1224);
// PROBE_MARK_BAD marks the agent's database bad (sqleMarkDBad), so that its
// commit answers -1034.
//
// Its sqlubcka_route_in and sqludrsa_route_in keep a conversation: a call
// whose caller action (triplet 4, a 4-byte input) is not the abort leaves a
// control block of the probe's own in the application's utility slot, as a
// paused backup or restore does; the abort (SQLE_UTILITY_ABORT_ACTION)
// frees the block the slot holds, empties the slot and is counted.
#pragma once

#include <stdint.h>

#define PROBE_WAIT 0x7FFFFFFF
#define PROBE_MARK_BAD 0x7FFFFFFE
#define PROBE_WAIT_SECONDS 30
#define PROBE_SQL_INTERRUPTED (-952)
#define PROBE_SQL_FORCED (-1224)
#define PROBE_SQL_NOT_AN_AGENT (-901)
// The calls the probe counts, for its tests: route-ins run, commit and
// rollback callbacks. Its export `int probeCount(int which)` gives them;
// tests resolve it by name (a test program that linked the probe would
// have it loaded from the build folder before the engine loads it by name).
#define PROBE_COUNT_ROUTE_INS 0
#define PROBE_COUNT_COMMITS 1
#define PROBE_COUNT_ROLLBACKS 2
#define PROBE_COUNT_ABORTS 3
