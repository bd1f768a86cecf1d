// Making the TCP connection of one send within the connect time-out.
#pragma once

#include <netinet/in.h>

// Connects socketHandle (a non-blocking socket with nothing in flight) to
// destination within the connect time-out: 0, or the errno (ETIMEDOUT when
// the time ran out). The socket stays non-blocking: the sender makes one
// system call fewer each way, and its writes wait in poll.
//
// A receiver whose listen queue is full drops the handshake's first packet,
// and the system would send it again only after a second. A handshake that
// has not ended after a few times the process's recent handshake time is
// therefore begun again on a fresh socket under the same descriptor, bound
// again to local when that names a port or an address (the port range's
// case, a send from the listen address), waiting twice as long each time,
// up to the system's own resend interval. Nothing has been written at that
// point, so no frame can arrive twice. A connection that met itself (its
// local end is the destination, where nothing listens) is ECONNREFUSED.
int connectWithin(int socketHandle, const sockaddr_in& destination, const sockaddr_in& local);
// Whether the local end names a port or an address to bind.
bool boundLocally(const sockaddr_in& local);
// Binds socketHandle to local: 0 or the errno. A port is bound for reuse
// (a range port in TIME_WAIT serves again); an address alone leaves the
// port to the connect.
int bindLocalEnd(int socketHandle, const sockaddr_in& local);
