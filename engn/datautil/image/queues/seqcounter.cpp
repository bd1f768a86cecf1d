// The shared media sequence counter and the restore's media header slots.
#include <cstring>

#include "utilqueues.h"

void sqluInitSeqShared(SQLU_SEQ_SHARED* shared) {
    shared->nextSeqNum = 1;
    shared->seqLatch = SQLO_LATCH{};
    std::memset(shared->slots, '0', sizeof shared->slots);
}

SQLU_SEQ_CLIENT sqluSeqClientOf(SQLU_SEQ_SHARED* shared) {
    SQLU_SEQ_CLIENT client;
    client.nextSeqNum = &shared->nextSeqNum;
    client.seqLatch = &shared->seqLatch;
    client.slots = shared->slots;
    return client;
}

void sqluTakeSeqLatch(SQLU_SEQ_CLIENT* client) {
    if (client->holdsLatch) return;
    sqloxltcEx(client->seqLatch);
    client->holdsLatch = 1;
}

void sqluReleaseSeqLatch(SQLU_SEQ_CLIENT* client) {
    if (!client->holdsLatch) return;
    client->holdsLatch = 0;
    sqloxultEx(client->seqLatch);
}

int16_t sqluBeginSequence(SQLU_SEQ_CLIENT* client) {
    sqluTakeSeqLatch(client);
    client->seqNum = *client->nextSeqNum;
    return client->seqNum;
}

void sqluCommitSequence(SQLU_SEQ_CLIENT* client) {
    *client->nextSeqNum = int16_t(client->seqNum + 1);
    sqluReleaseSeqLatch(client);
}

bool sqluMoveSlot(SQLU_SEQ_CLIENT* client, int32_t sequence, char from, char to) {
    if (sequence < 0 || sequence >= int32_t(SQLU_MEDIA_SLOTS)) return false;
    const bool held = client->holdsLatch;
    sqluTakeSeqLatch(client);
    const bool moved = client->slots[sequence] == from;
    if (moved) client->slots[sequence] = to;
    if (!held) sqluReleaseSeqLatch(client);
    return moved;
}
