// The data sockets of a partitioned load (sqluSocket): the TCP side of one
// sub-agent, either a connecting side with one descriptor per peer node or a
// listening side that binds one port of a port range and accepts its peers.
// A section travels on a socket as the plain concatenation of its entries
// (the media family's section channel); formatted data buffers read and
// write it through the media list interface.
#pragma once

#include <stdint.h>

#include <vector>

#include "sqlomem.h"
#include "sqlopdb.h"
#include "sqluCSerializableMedia.h"

class sqluNodeArray;
struct sqle_agent_privatecb;

// Descriptor flags beside the media family's (0x1 open, 0x4 connect failed,
// 0x10/0x20 the object's mode, 0x40 failed during transfer).
#define SQLU_SOCKET_DEFINED 0x2u
#define SQLU_SOCKET_LISTEN SQLU_OPEN_READ    // 0x10: the receiving side
#define SQLU_SOCKET_CONNECT SQLU_OPEN_WRITE  // 0x20: the sending side

// Codes of the sockets.
#define SQLU_SOCKET_RC_COMM (-6555)
#define SQLU_SOCKET_RC_INTERRUPTED (-3005)
#define SQLU_SOCKET_RC_BAD_INDEX (-3012)
#define SQLU_SOCKET_RC_NO_MEMORY (-3011)
#define SQLU_SOCKET_RC_CONFIG (-1042)
#define SQLU_SOCKET_RC_UNEXPECTED (-2062)

// The secret a sender writes first on a data socket: the listening side
// draws it, the senders learn it over the node transport (or the media
// controller's queue), and a peer that does not bring it is closed unread.
#define SQLU_SOCKET_SECRET_SIZE 32
// A fresh random secret (the kernel's generator): 0 or SQLU_SOCKET_RC_COMM.
int sqluDrawSocketSecret(uint8_t secret[SQLU_SOCKET_SECRET_SIZE]);
// The wait of one select before the interrupt is looked at (engine time).
#define SQLU_SOCKET_SELECT_MS 3000
// The default port range of a load's listening sockets.
#define SQLU_SOCKET_DEFAULT_LOW_PORT 6000
#define SQLU_SOCKET_DEFAULT_HIGH_PORT 6063
// The bytes a receive may take beyond what its caller asked for: the next
// block's tag comes with the block before, without a receive of its own.
#define SQLU_SOCKET_READ_AHEAD 512
// What a receiving socket may hold unread: a few blocks of each sender, so
// that a sender goes on while the reader serves the others (the system's
// own sizing grows it too slowly for one reader of many senders).
#define SQLU_SOCKET_RECEIVE_BUFFER (1 << 20)

// One peer: its node, host and port, the handle and both addresses.
struct sqluSocketDesc {
    int32_t node;
    char host[SQLO_PDB_HOSTNAME_SIZE];
    int32_t port;
    int32_t reserved;
    SQLO_SOCKET handle;
    SQLO_NODE_ADDR local;
    SQLO_NODE_ADDR peer;
    uint32_t flags;
};

// ((seed * 1103515245 + 12345) >> 16) & 0x7FFF in unsigned 32-bit arithmetic.
uint32_t sqluRand(uint32_t seed);

class sqluSocket final : public sqluCSerializableMedia {
public:
    sqluSocket() = default;
    ~sqluSocket() { (void)iTerm(); }
    sqluSocket(const sqluSocket&) = delete;
    sqluSocket& operator=(const sqluSocket&) = delete;

    // The connecting side: one descriptor per node of the list, defined for
    // the nodes whose membership has bit 0x2, with their data ports.
    int init(const sqluNodeArray* nodes, uint32_t mode, SQLO_MEM_POOL pool, const volatile int32_t* interrupt);
    // The listening side: `count` peers, a port of [low, high] bound on the
    // own node's host and listened on.
    int initListen(int32_t count, int32_t low, int32_t high, uint32_t mode, SQLO_MEM_POOL pool,
                   const volatile int32_t* interrupt);
    // A receiving side whose `count` peers come connected already (sockets
    // another listener accepted): no port is bound; adoptPeer hands each in
    // as the next descriptor, which the object then owns.
    int initPeers(int32_t count, uint32_t mode, SQLO_MEM_POOL pool, const volatile int32_t* interrupt);
    int adoptPeer(SQLO_SOCKET handle);
    int defineDescriptor(int32_t index, int32_t node, int32_t port);
    // The node's host as the node file names it (its net name when the line
    // has one), into SQLO_PDB_HOSTNAME_SIZE bytes.
    static int setHostName(char* buffer, int32_t node);
    int bindListen();
    // Waits for input on the listening side: accepts new peers and makes the
    // ready ones current in turn, one a call; the wait looks again once each
    // socket it found ready had its turn.
    int iSelectSocketForIO();

    int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) override;
    int iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override;
    // Reads the whole length (the `mode` of the family is not a wait here:
    // the socket waits in slices and looks at the interrupt between them).
    // A peer that closed gives 0 and the bytes that came before.
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    int iSwitchMedia(int32_t index, int32_t timeout) override;
    int iTerm() override;

    sqluSocketDesc* currentDesc() const;
    sqluSocketDesc* descriptor(int32_t index) const { return index >= 0 && index < m_count ? &m_desc[index] : nullptr; }
    void markFailed(sqluSocketDesc* desc) { desc->flags |= SQLU_MEDIUM_FAILED; }
    int32_t boundPort() const { return m_boundPort; }
    const char* hostName() const { return m_host; }
    int32_t opened() const { return m_opened; }
    int32_t openCount() const { return m_open; }
    int32_t watched() const { return int32_t(m_set.count); }
    // The listening side's secret (drawn by initListen), and the one a
    // connecting side sends first on every socket it opens (or the one a
    // listening side takes instead of its own).
    const uint8_t* secret() const { return m_hasSecret ? m_secret : nullptr; }
    void setSecret(const uint8_t* secret);
    // The agent whose interrupt state the waits ask when no flag is given
    // (null: the calling thread's).
    void setAgent(sqle_agent_privatecb* agent) { m_agent = agent; }

protected:
    uint32_t* flagsAt(int32_t index) const override { return &m_desc[index].flags; }
    bool openFailed(int32_t index) const override { return (m_desc[index].flags & SQLU_MEDIUM_OPEN_FAILED) != 0; }
    int openOne(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int closeOne(int32_t index) override;
    void report(const char* text, int32_t number, int32_t line) const override;
    const char* badIndexText() const override { return "Invalide index"; }
    const char* openFailedText() const override { return "Failed to open socket"; }
    int32_t sectionReceiveMode() const override { return SQLO_PDB_WAIT_FOREVER; }

private:
    // The bytes a descriptor's last receive took beyond its caller's length.
    struct ReadAhead {
        uint32_t at = 0;
        uint32_t have = 0;
        uint8_t bytes[SQLU_SOCKET_READ_AHEAD];
    };
    ReadAhead& aheadOf(int32_t index);
    bool holdsAhead(int32_t index) const { return size_t(index) < m_ahead.size() && m_ahead[size_t(index)].have > 0; }
    bool servable(int32_t index) const;
    int32_t nextInRound();
    void startRound(const SQLO_SOCKET_SET& ready);
    int waitForInput(bool holding);

    int allocDescriptors(int32_t count, SQLO_MEM_POOL pool);
    void freeDescriptors();
    void watch(SQLO_SOCKET handle);
    void unwatch(SQLO_SOCKET handle);
    bool interrupted() const;
    int acceptPeer();
    bool isNodeHost(const SQLO_NODE_ADDR& peer);
    int closeListener();
    int logCode(uint32_t function, uint32_t probe, int32_t code) const;
    int drawSecret();
    bool peerBringsSecret(SQLO_SOCKET handle);

    sqluSocketDesc* m_desc = nullptr;
    int32_t m_opened = 0;
    int32_t m_open = 0;
    SQLO_SOCKET_SET m_set = {};
    SQLO_SOCKET m_highest = -1;
    const volatile int32_t* m_interrupt = nullptr;
    sqle_agent_privatecb* m_agent = nullptr;
    char m_host[SQLO_PDB_HOSTNAME_SIZE] = {};
    int32_t m_low = 0, m_high = 0;
    int32_t m_boundPort = 0;
    sqluSocketDesc m_listen = {};
    // The IPv4 addresses of the node file's hosts, read at the first accept.
    std::vector<uint32_t> m_nodeHosts;
    bool m_nodeHostsRead = false;
    uint8_t m_secret[SQLU_SOCKET_SECRET_SIZE] = {};
    bool m_hasSecret = false;
    // Read-ahead bytes by descriptor (made at the first receive), the
    // descriptors the last wait found ready and no receive has read from
    // since, and the turns of the round that wait began.
    std::vector<ReadAhead> m_ahead;
    std::vector<uint8_t> m_ready;
    std::vector<int32_t> m_round;
    size_t m_roundAt = 0;
};

// Creates a socket and connects it to the descriptor's host and port; the
// local and peer addresses (either may be null) come back: 0, the layer's
// code of a failed create, or -6555 (the socket closed again).
int sqluCreateAndConnectSocket(const sqluSocketDesc* desc, SQLO_SOCKET* handle, SQLO_NODE_ADDR* local,
                               SQLO_NODE_ADDR* peer);
// The engine's interrupt state of the agent (null: the calling thread's), 0
// when there is none.
int sqluCheckInterrupt(sqle_agent_privatecb* agent);
// 1 when the calling thread may act for the agent, else 0.
int sqluIsAgentThread(sqle_agent_privatecb* agent);
