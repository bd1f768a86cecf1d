/* How long a waiter of a synchronisation set (sqlosync.h) looks before it
   sleeps: a spinning set's pauses, then every set's yields of its
   processor. Kept here so that the set's benchmark can give its plain
   barrier the same budget. A short while, which pays when the members run
   on processors of their own and costs little when they do not. */
#pragma once

#define KVT_SYNC_SPIN_LOOKS 20
#define KVT_SYNC_YIELD_LOOKS 16
