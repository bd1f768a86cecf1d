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
// again to localPort when that is not 0 (the port range's case), waiting
// twice as long each time, up to the system's own resend interval. Nothing
// has been written at that point, so no frame can arrive twice.
int connectWithin(int socketHandle, const sockaddr_in& destination, unsigned localPort);
