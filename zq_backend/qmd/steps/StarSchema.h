// StarSchema: a named group of warehouse tables with the join conditions
// between them (object kind 30), one row of the control table
// prefix.STARSCHEMA, registered for retrieval by kind. So far it loads its
// row by id and ties join conditions (column links) to itself, as the
// column links need it; the rest comes with the star schemas' own work.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class AttributeLink;

class StarSchema : public DIRBase {
public:
    StarSchema();
    ~StarSchema() override;
    StarSchema(const StarSchema&) = delete;
    StarSchema& operator=(const StarSchema&) = delete;

    // The star schema of the id; 3142 when there is none, and it is not valid.
    ZQRC retrieveId(DIRId& ID);
    // Writes the link's "StarSchema_TO_AttLnk" row (the link is its source;
    // a link belongs to one star schema at most). 3104 while not valid.
    ZQRC addAttributeLink(AttributeLink* al);

    int isValid() const { return valid; }
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getHostDatabaseName() const { return hostDatabaseName; }

private:
    ZQSTRING contact;
    ZQSTRING hostDatabaseName;
    int valid = 0;
    RelationCollection<AttributeLink> attributeLinkList{this, "StarSchema_TO_AttLnk", 1,
                                                        AttributeLinkType, 0};
};
