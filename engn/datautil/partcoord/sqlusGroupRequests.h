// The requests of the partitioning kinds, filled by the coordinator from the
// load: the pre-partitioning request (the load's media, modifiers and
// record format, the partitioning nodes and their data ports), the
// partitioning request (the table description with its map and output
// nodes, the load parameters, the partitioning columns, the code pages and
// delimiters) and the mini buffer-manipulator request (the partition files'
// name, the partitioning information of their header, the port range and
// the senders). All three carry the load's data-socket secret.
//
// A request borrows what the load owns (the load request's children, the
// catalog information and its node lists, whose data ports the start
// replies of the groups launched earlier fill before the request is sent);
// what the coordinator makes for them is kept in its shares and given back
// with the coordinator.
#pragma once

#include <stdint.h>

#include "sqluSocket.h"

class sqluCSection;
class sqlusMPPCoordinator;
struct sqlusGroupRecord;

// The group table's request makers of the three kinds: 0 or a code.
int sqlusNewPrePartRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);
int sqlusNewPartRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);
int sqlusNewMiniBMRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);

// What the coordinator made for the requests, given back (the secret's
// copies wiped).
void sqlusFreeRequestShares(sqlusMPPCoordinator* coordinator);
