// The channel of an instance's node (libkvtsys.so): the local socket through
// which processes of the instance's owner talk to the node's process
// (kvtinstd), the engine side and the administration API's client side.
//
// An AF_UNIX SOCK_SEQPACKET socket at <instance>/run/node%04d.sock, created
// 0600 in the instance's run folder, which must be a 0700 folder of this
// user and no link. Every frame is one packet: {u32 body length, u32 kind,
// body}, little-endian, the body at most KVT_CHANNEL_MAX_BODY bytes; the
// kinds are those of tables/channelkinds.def. Both sides check the other's
// user id (SO_PEERCRED): the server serves only its own user, and a client
// talks only to a server of its own user.
//
// Every call answers 0 or a reason code of tables/reasoncodes.def.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KVT_CHANNEL_HEADER_SIZE 8
#define KVT_CHANNEL_MAX_BODY 65536
#define KVT_CHANNEL_MAX_USER 1024
#define KVT_CHANNEL_MAX_PASSWORD 255
#define KVT_SQLCA_SIZE 136
#define KVT_CHANNEL_WAIT_FOREVER (-1)

// The socket's path for node `node` (0 to 999) of instance `instance` into
// `path` (SQLO_PATH_SIZE bytes); the run folder is made and checked
// (SQLO_ACCESS_DENIED when it is a link, another's or open to others).
int kvtChannelPath(const char* instance, int node, char* path);

// Creates the node's listening socket. A socket left by an owner that was
// killed is replaced only when nothing answers on it: SQLO_ADDRESS_IN_USE
// when a process listens there, SQLO_ACCESS_DENIED when the path holds
// something other than a socket.
int kvtChannelListen(const char* instance, int node, int* listener);

// Closes the listening socket and removes its file.
int kvtChannelUnlisten(const char* instance, int node, int listener);

// Accepts one peer, waiting at most `wait` milliseconds of engine time
// (KVT_CHANNEL_WAIT_FOREVER: no limit; SQLO_TIMED_OUT when none came). A peer
// of another user is closed unanswered and written to the diagnostic log:
// SQLO_ACCESS_DENIED, and the listener goes on. `peerPid` (may be null)
// gets the peer's process id.
int kvtChannelAccept(int listener, int32_t wait, int* connection, int32_t* peerPid);

// Connects to the node's channel: SQLO_CONNECTION_REFUSED when no process
// listens (no socket, or one left by a killed owner), SQLO_ACCESS_DENIED when
// the listening process is another user's.
int kvtChannelConnect(const char* instance, int node, int* connection);
// The same for an instance under `root` (null or empty: KVT_INSTROOT's).
int kvtChannelConnectUnder(const char* root, const char* instance, int node, int* connection);

// Sends one frame (at most KVT_CHANNEL_MAX_BODY bytes of body).
int kvtChannelSend(int connection, uint32_t kind, const void* body, uint32_t length);

// Receives one frame, waiting at most `wait` milliseconds of engine time
// (SQLO_TIMED_OUT; 0: no wait): its kind, and its body into `body` (`size`
// bytes, at least KVT_CHANNEL_MAX_BODY for any frame) with its length.
// Nothing is allocated and at most `size` bytes of body are read, whatever
// the peer announces: a frame announcing more than KVT_CHANNEL_MAX_BODY, or
// more than fits, or whose packet is not as long as it announces, answers
// SQLO_RECEIVE_FAILED and is consumed; the caller then closes the
// connection. SQLO_CONNECTION_CLOSED when the peer closed.
int kvtChannelReceive(int connection, uint32_t* kind, void* body, uint32_t size, uint32_t* length,
                      int32_t wait);

// How long a peer that expects a frame at once (the answer to its request,
// the next request after an answer) looks for it without sleeping: most
// come within it, and waking a sleeping thread costs about as much as the
// exchange itself.
#define KVT_CHANNEL_SPIN_MICROSECONDS 50

// kvtChannelReceive of a frame expected at once: looks for it for up to
// `spin` microseconds of processor time without sleeping, then waits as
// kvtChannelReceive does (`wait` 0: answers SQLO_TIMED_OUT after the look).
int kvtChannelReceiveSoon(int connection, uint32_t* kind, void* body, uint32_t size, uint32_t* length,
                          int32_t wait, uint32_t spin);

int kvtChannelClose(int connection);

// The same for another socket of the node beside its channel,
// run/node%04d.<suffix> (1 to 7 lower-case letters; the channel's is
// "sock"): its path, listener (a socket left by a killed owner replaced
// only when nothing answers), removal and connect, with the same checks.
int kvtChannelPathNamed(const char* instance, int node, const char* suffix, char* path);
int kvtChannelListenNamed(const char* instance, int node, const char* suffix, int* listener);
int kvtChannelUnlistenNamed(const char* instance, int node, const char* suffix, int listener);
int kvtChannelConnectNamed(const char* instance, int node, const char* suffix, int* connection);

// The sqlca as its 136 bytes, field by field, little-endian, and back.
void kvtSqlcaToBytes(const struct sqlca* ca, unsigned char* bytes);
void kvtSqlcaFromBytes(const unsigned char* bytes, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
