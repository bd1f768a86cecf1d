// Where the process's listeners bind: every ZQSocket that listens (the
// message queues of the server, the logger, the agents and the clients)
// takes the one process-wide listen address. It is the loopback address
// unless the program names another, as the warehouse programs do from their
// service parameter ListenAddress: a dotted IPv4 address of this machine, or
// "*" (also "0.0.0.0") for all interfaces. Peers on other hosts reach a
// program only when it is told to listen where they can.
//
// A process reaches its own machine's listeners where they listen: a send
// to this machine's own host name or address goes to ownListenerHost(), so
// that the programs of one installation, which read one service parameter,
// find each other whatever the host name resolves to.
#pragma once

#include <netinet/in.h>

#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

// The address a text names, in network byte order. 6103 with the Windows
// Sockets number 10022 (token 1 the text) for a text that is neither a
// dotted IPv4 address nor "*"; address unchanged then.
ZQRC parseListenAddress(const ZQSTRING& text, in_addr_t& address);
// Sets the listen address for the listeners opened from now on; a text that
// names none fails as parseListenAddress does, and the address stays.
ZQRC setListenAddress(const ZQSTRING& address);
// The listen address, in network byte order.
in_addr_t listenAddressValue();
// Its dotted form ("0.0.0.0" for all interfaces).
std::string listenAddressText();
// Whether the process listens on every interface.
bool listensEverywhere();
// Where this process reaches a listener of its own machine: the listen
// address, or the loopback address when it listens on every interface.
std::string ownListenerHost();

// Sets the listen address from the service parameter ListenAddress
// (ZQIniFile::kListenAddress): a value that is missing or empty leaves the
// loopback address; one that names no address fails as setListenAddress
// does, and nothing changes.
ZQRC useListenAddressParameter();

// For tests only: the loopback address again.
void resetListenAddressForTests();
