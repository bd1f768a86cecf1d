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
// A client is registered by a proven warehouse user (kernelproof.h), its
// owner: a user holds at most MAXWIPCLIENTSPERUSER clients (configuration
// row of component RTK; 4 when there is none), and only the owner ends a
// registration. The registry holds at most MAXWIPCLIENTS clients (64 when
// there is none). A registration past either bound is dropped and reported
// (warnings 7209 and 7192). Its lock is held only to read or change the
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
    // The defaults of the registry's bounds.
    static constexpr int kDefaultMaxClients = 64;
    static constexpr int kDefaultMaxClientsPerUser = 4;

    ZQClient(int port, const ZQSTRING& hostName, const ZQSTRING& inetAddress, const ZQSTRING& owner = {});
    // The client that the owner registered with the request: its origin
    // port and origin host, at the address the request came from (its sender).
    ZQClient(const ZQRequest& registration, const ZQSTRING& owner);
    ZQClient(const ZQClient& other);
    ~ZQClient() override;
    ZQClient& operator=(const ZQClient& other) = default;

    // The same port and host name; neither the address nor the owner counts.
    bool operator==(const ZQClient& other) const;
    const ZQSTRING& getOwner() const { return owner; }

    // Registers a copy of the client unless the same client is registered
    // (that entry stays as it is), its owner holds the most clients a user
    // may, or the registry is full.
    static void Attach(const ZQClient& client);
    // Removes the client, if it is registered with the same owner.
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

private:
    ZQSTRING owner;  // the log-on id of the user who registered it
};
