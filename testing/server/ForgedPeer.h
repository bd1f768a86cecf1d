// Test support: a message sent as the transport sends it (one connection,
// the length of the payload in network order, then the packed message with
// its UTF-16 units high byte first), but from a loopback address of the
// test's choice (127.0.0.2, ...), as a peer on another host would send it:
// for the tests that a party takes a reply only from the peer it expects.
#pragma once

#include <string>

#include "ZQBaseMessage.h"

// Delivers the message to the loopback port from the address; false (the
// reason in why) when it could not be delivered.
bool sendFrom(const char* fromAddress, unsigned port, const ZQBaseMessage& message, std::string& why);
