// UDPGrouping: a program group, one row of the control table
// prefix.UDPGROUP (object kind 19), registered for retrieval by kind: a
// named folder of program definitions (its "UDP_TO_Grouping" partners, the
// definition as source) of one group type. Built-in groups carry
// JQZDefined 1; the display names of the built-in types are configuration
// texts of component QMD (the keys of gType below).
//
// Not thread-safe; no sync_ wrappers. One list per object at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"
#include "rowlist.h"

class ProgFunc;

// The group types; 11 is a user's group, the type of a new group.
enum gType : std::int32_t {
    KVTJWV_UDPGROUP = 1,
    KVTKWB_UDPGROUP = 2,
    KVTXJW_UDPGROUP = 3,
    ZQP_STATS_GROUP = 4,
    KVT_OLD_KVTPROGRAMS = 5,
    ESS_BAS_GROUP = 6,
    FILE_GROUP = 7,
    UDPGROUP_SQL = 8,
    WARE_TRAMS = 9,
    REPLICATION_GROUP = 10,
    USERDEFINED_GROUP = 11,
    NOTIFICATION_GROUP = 12,
    PUBLISHING_GROUP = 13,
    SAP_GROUP = 14,
    WEB_GROUP = 15,
    HIDDEN_GROUP = 16,
    PROCESS_GROUP = 17,
    QUILLMARSH_GROUP = 18,
};

// The row buffer of a group select: its six own columns.
struct UDPGroupCols_t : rowcol::RowBuffer {
    UDPGroupCols_t();
};

class UDPGrouping : public DIRBase {
public:
    UDPGrouping();
    ~UDPGrouping() override;
    UDPGrouping(const UDPGrouping&) = delete;
    UDPGrouping& operator=(const UDPGrouping&) = delete;

    ZQRC setOrdering(int input);
    ZQRC setZQdefaultGroup(bool def);
    ZQRC setGroupType(const gType& input);
    // At most 64 characters, else 3110 and the contact stays.
    ZQRC setContact(const ZQSTRING& data);
    ZQRC setIcon(const ZQSTRING& data);
    ZQRC setJQZDefined(const bool& newflag);
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getIcon() const { return icon; }
    int getGroupType() const { return groupType; }
    int getOrdering() const { return orderNo; }
    int getJQZDefined() const { return JQZDefined; }
    bool isDefaultUDPGroup() const { return ZQdefaultGroup != 0; }
    bool isValid() const { return valid; }
    // False only for the group named as the configuration's "UDPGROUP_SQL".
    bool canHaveProgFuncs();
    // True for the groups named as the configuration's "KVTJWV_UDPGROUP",
    // "KVTKWB_UDPGROUP" or "KVTXJW_UDPGROUP". Names compare exactly.
    bool isKVTProgramGroup() const;

    // 3811 for no name, 3105 for a name taken; marks the group stored only
    // when the insert succeeded.
    ZQRC create(bool isNew);
    // 3104 while not stored, 3811 for no name; 3119 when changed since read.
    ZQRC update();
    // Each 3142 when no row matches. retrieveId leaves the group not stored
    // then; retrieve and retrieveByType leave it as it was.
    ZQRC retrieveId(DIRId ID);
    ZQRC retrieve(const ZQSTRING& groupName);
    ZQRC retrieveByType(gType type);
    // All groups, or the built-in (true) or users' (false) ones, by orderNo
    // and name; 3142 at the end.
    ZQRC listFirst();
    ZQRC listFirstByType(bool newJQZDefined);
    ZQRC listNext();
    // 3779 while program definitions belong to the group; 3104 while not stored.
    ZQRC isInUse();
    // With destroyRel: 3142 for no such group, 3779 for one in use, then its
    // links; the row last (no row is success).
    static ZQRC destroyId(DIRId ID, bool destroyRel);

    RelationCollection<ProgFunc>* getProgFuncList() { return &definitions; }

protected:
    ZQRC validateAttributes();

private:
    // One row of the select into the object; 3142 with tokens {class, token} when none.
    ZQRC retrieveWhere(DIRSelect& select, DIRId* byId, const ZQSTRING& token, const char* method);
    ZQRC openList(const char* condition, const char* method);
    void populateProxy(const UDPGroupCols_t& cols);
    ZQRC write(int isNew, bool asUpdate, const char* method);

    int ZQdefaultGroup = 0;
    ZQSTRING contact;
    int JQZDefined = 0;
    ZQSTRING icon;
    std::int32_t groupType = USERDEFINED_GROUP;
    bool valid = false;
    std::int32_t orderNo = 0;
    RelationCollection<ProgFunc> definitions;
    RowList list;
    std::unique_ptr<UDPGroupCols_t> listRow;
};
