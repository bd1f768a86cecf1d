// StarSchema: a named group of warehouse tables with the join conditions
// between them (object kind 30), one row of the control table
// prefix.STARSCHEMA, registered for retrieval by kind. Relation rows tie its
// source or target (StarSchema_TO_IR, one at most), its tables
// (StarSchema_TO_DR) and its join conditions (StarSchema_TO_AttLnk, the link
// the source; a link belongs to one star schema at most) to it; its graphics
// data is the binary value "graphicsData". The find lists give one row per
// pair of a found table (column) and a star schema holding it (its table),
// ordered by the found object's id, then the star schema's.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "DIRBinary.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class AttributeLink;
class DataResource;
class InformationResource;
class SearchCondition;
struct StarSchemaTableColumns;

class StarSchema : public DIRBase {
public:
    StarSchema();
    ~StarSchema() override;
    StarSchema(const StarSchema&) = delete;
    StarSchema& operator=(const StarSchema&) = delete;

    // At most 64 (110) characters, else 3110 and the member is unchanged.
    ZQRC setContact(const ZQSTRING& input);
    ZQRC setHostDatabaseName(const ZQSTRING& input);
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getHostDatabaseName() const { return hostDatabaseName; }
    int isValid() const { return valid; }

    // Inserts the row (isNew: under a new id) and writes the graphics data;
    // 3105 for a name another star schema has.
    ZQRC create(bool isNew);
    // Rewrites the row and the graphics data (3104 while not valid, 3119
    // when another writer came first).
    ZQRC update();
    // The star schema of the name (3142 when none: the object keeps what it
    // held) or of the id (3142 when none, and it is not valid).
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveId(DIRId& ID);
    // Deletes the row and the long description (none is no failure); with
    // destroyRel first, unless it holds tables (3836, nothing deleted), its
    // graphics data and relation rows (3142 when it is not there).
    static ZQRC destroyId(DIRId& ID, bool destroyRel);
    // 3836 while the star schema holds tables; 3104 while not valid.
    ZQRC isInUse();

    // The collections' rows, at once (3104 while not valid; 3103 for an
    // object not stored). The objects stay the caller's.
    ZQRC addDataResource(DataResource* dr);
    ZQRC removeDataResource(DataResource* dr);
    ZQRC addAttributeLink(AttributeLink* al);
    ZQRC removeAttributeLink(AttributeLink* al);
    // The one source or target, replacing an earlier one.
    ZQRC addInformationResource(InformationResource* ir);
    ZQRC removeInformationResource(InformationResource* ir);

    // Read on demand and owned by the star schema; null with 3104 while not
    // valid, null when there is none.
    InformationResource* getInformationResource(ZQRC& rc);
    RelationCollection<DataResource>* getDataResourceList(ZQRC& rc);
    RelationCollection<AttributeLink>* getAttributeLinkList(ZQRC& rc);
    long getDRCount(ZQRC& rc);

    // The graphics data, read on first use; set replaces it with a copy that
    // the next create or update writes.
    long getGraphicsDataLength(ZQRC& rc);
    const void* getGraphicsData(ZQRC& rc);
    ZQRC setGraphicsData(long length, const void* newGraphicsData);

    // All star schemas, those with a host database name, those holding the
    // table: the first loaded here, 3142 when none; listNext loads the next.
    ZQRC listFirst();
    ZQRC listFirstOneDatabase();
    ZQRC listFirstByDR(DIRId& inputDRID);
    ZQRC listNext();
    // The find lists over a condition that the table (column) search built;
    // listNextByDRFind continues either.
    ZQRC listFirstByDRFind(const SearchCondition& whereClauseDR);
    ZQRC listFirstByAttributeFind(const SearchCondition& whereClauseAttr);
    ZQRC listNextByDRFind();

protected:
    // 3820 for a star schema without a name.
    ZQRC validateAttributes() const;

private:
    // A NULL column gives its member the value of a new star schema.
    void populateProxy(const StarSchemaTableColumns& data);
    ZQRC writeRow(bool creating, int isNew);
    // Loads the one row of the select (parameter 1: the id or the name).
    ZQRC retrieveBy(DIRSelect& select, const char* method, const ZQSTRING& asked);
    // Opens a listing over the condition (with its one parameter, or none;
    // the parameter fills that many markers) and loads its first row.
    ZQRC openList(const ZQSTRING& where, DIRId* parameter, const char* method, unsigned markers = 1);
    ZQRC fetchNext(const char* method, bool tokens);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);
    ZQRC notValid(const char* method) const;

    ZQSTRING contact;
    ZQSTRING hostDatabaseName;
    DIRBinary graphicsData;
    int valid = 0;
    RelationCollection<InformationResource> informationResourceList{this, "StarSchema_TO_IR", 0,
                                                                    InformationResourceType, 1};
    RelationCollection<DataResource> dataResourceList{this, "StarSchema_TO_DR", 0, DataResourceType, 0};
    RelationCollection<AttributeLink> attributeLinkList{this, "StarSchema_TO_AttLnk", 1,
                                                        AttributeLinkType, 0};

    qmd::ListFrame<StarSchemaTableColumns> listing;
};
