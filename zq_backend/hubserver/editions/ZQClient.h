// ZQClient: an administration client that asked to be kept informed about
// running work, and the process-wide registry of such clients. Each time an
// edition's state is announced (ZQBusinessEdition::ChangeStatus()), every
// registered client is sent one work-in-progress message about it; a client
// that cannot be reached is dropped until it registers again.
//
// A client is an address: the port it listens on, its host name and its
// Internet address. Two clients are the same when their ports and host
// names are equal. A client registered from a request is addressed at the
// address the request came from, never at one named inside the request, so
// no peer can make the server send every status change to a third host.
//
// The registry holds at most MAXWIPCLIENTS clients (configuration row of
// component RTK; 64 when there is none); a registration past it is dropped
// and reported (warning 7192). Its lock is held only to read or change the
// list: messages are sent from a copy, outside it, so a client that is slow
// to connect holds up neither the registrations nor the other announcers.
// Lock order: the scheduler's list, then this lock, then the metadata lock.
#pragma once

#include "ZQAddress.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQBusinessEdition;
class ZQRequest;

class ZQClient : public ZQAddress {
public:
    // The default of the registry's bound.
    static constexpr int kDefaultMaxClients = 64;

    ZQClient(int port, const ZQSTRING& hostName, const ZQSTRING& inetAddress);
    // The client that registered with the request: its origin port and
    // origin host, at the address the request came from (its sender).
    explicit ZQClient(const ZQRequest& registration);
    ZQClient(const ZQClient& other);
    ~ZQClient() override;
    ZQClient& operator=(const ZQClient& other) = default;

    bool operator==(const ZQClient& other) const;

    // Registers a copy of the client unless the same client is registered
    // (that entry stays as it is) or the registry is full.
    static void Attach(const ZQClient& client);
    // Removes the client, if it is registered.
    static void Detach(const ZQClient& client);
    // Sends the edition to every registered client, in registration order,
    // and drops those that could not be reached.
    static void UpdateAll(const ZQBusinessEdition& edition);
    // Sends one work-in-progress message about the edition to this client
    // (nothing for no edition). A send that fails writes the lost-
    // connectivity line and returns its failure; 7191 (reported) when the
    // message cannot be addressed.
    ZQRC Update(const ZQBusinessEdition* edition) const;

    // For tests only: an empty registry with a new lock, as in a new process.
    static void resetForTests();
};
