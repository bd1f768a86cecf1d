// The actions of the health contacts, the contact groups and the
// notification list: ADD and UPDATE CONTACT (one record), ADD and UPDATE
// CONTACTGROUP with their member lists, UPDATE NOTIFICATION LIST, and the
// DROP and GET forms.
#include <cstring>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

constexpr size_t kNameMax = 128, kTextMax = 100;
constexpr uint32_t kNameWidth = kNameMax + 1, kTextWidth = kTextMax + 1;
enum : int32_t {
    kTextContactName = 7600,
    kTextAddress = 7601,
    kTextContactDescription = 7602,
    kTextGroupName = 7603,
    kTextGroupDescription = 7604,
};

// ADD CONTACT and UPDATE CONTACT.
constexpr uint32_t kContactType = 0x0, kPageLength = 0x4, kContactName = 0x8, kAddress = 0x89, kContactDescription = 0xee;
constexpr uint32_t kAddressGiven = 0x153, kTypeGiven = 0x154, kPageLengthGiven = 0x155, kDescriptionGiven = 0x156;

bool isContact() {
    const int32_t id = clp_cmd_id();
    return id == CLP_CMD_ADD_CONTACT || id == CLP_CMD_UPDATE_CONTACT;
}

void given(uint32_t flag) {
    if (clp_cmd_id() == CLP_CMD_UPDATE_CONTACT) clp_put_number(clp_parm(flag, 1), 1);
}

// The member lists: an entry's type word and name; where each command
// keeps its lists.
constexpr uint32_t kMemberEntry = 136, kNotificationEntry = 140;
constexpr uint32_t kContact = 0, kGroup = 1;

struct MemberList {
    uint32_t count, address;
    int slot;
};
constexpr MemberList kGroupMembers = {.count = 0x0, .address = 0xec, .slot = 0};
constexpr MemberList kAddMembers = {.count = 0x0, .address = 0xf4, .slot = 1};
constexpr MemberList kDropMembers = {.count = 0x4, .address = 0xf8, .slot = 2};
constexpr MemberList kNotifications = {.count = 0x0, .address = 0x4, .slot = 0};
constexpr uint32_t kUpdateGroupList = 0x8;
enum : uint64_t { kListAdd = 1, kListDrop = 2 };

uint8_t* lastOf(const MemberList& list, uint32_t entry) {
    const uint64_t count = clp_get_number(clp_parm(list.count, 4));
    return count ? clp_list_element(list.slot, entry, static_cast<uint32_t>(count - 1)) : nullptr;
}

uint8_t* append(const MemberList& list, uint32_t entry, int* rc) {
    *rc = clp_list_grow(entry, clp_parm(list.address, 4), clp_parm(list.count, 4), 5, list.slot);
    if (*rc != 0) return nullptr;
    uint8_t* at = lastOf(list, entry);
    if (!at) *rc = 1;
    else std::memset(at, 0, entry);
    return at;
}

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// A member named after CONTACT or GROUP: a new entry of ADD CONTACTGROUP's
// list or of UPDATE CONTACTGROUP's current list, or the type and name of
// the notification list's last entry.
int member(uint32_t type) {
    const int32_t textNumber = type == kGroup ? kTextGroupName : kTextContactName;
    int rc = 0;
    uint8_t* entry = nullptr;
    switch (clp_cmd_id()) {
    case CLP_CMD_ADD_CONTACTGROUP: entry = append(kGroupMembers, kMemberEntry, &rc); break;
    case CLP_CMD_UPDATE_CONTACTGROUP: {
        const uint64_t list = clp_get_number(clp_parm(kUpdateGroupList, 4));
        if (list != kListAdd && list != kListDrop) return clp_not_served();
        entry = append(list == kListAdd ? kAddMembers : kDropMembers, kMemberEntry, &rc);
        break;
    }
    case CLP_CMD_UPDATE_NOTIFICATION_LIST:
        entry = lastOf(kNotifications, kNotificationEntry);
        if (!entry) return clp_not_served();
        put32(entry + 4, type);
        return clp_copy_token_into(entry + 8, kNotificationEntry - 8, kNameMax, textNumber, CLP_COPY_PLAIN);
    default: return clp_not_served();
    }
    if (!entry) return rc;
    put32(entry, type);
    return clp_copy_token_into(entry + 4, kMemberEntry - 4, kNameMax, textNumber, CLP_COPY_PLAIN);
}

}  // namespace

// ---------------------------------------------------------------- contacts

int clp_act_contact_add(sqlagp_parser*) {
    begin(CLP_CMD_ADD_CONTACT);
    clp_put_number(clp_parm(kPageLength, 4), 0);
    clp_clear_field(clp_parm(kContactDescription, kTextWidth));
    return 0;
}

int clp_act_contact_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_CONTACT);
    for (uint32_t flag : {kAddressGiven, kTypeGiven, kPageLengthGiven, kDescriptionGiven})
        clp_put_number(clp_parm(flag, 1), 0);
    return 0;
}

int clp_act_contact_drop(sqlagp_parser*) {
    begin(CLP_CMD_DROP_CONTACT);
    return 0;
}

int clp_act_contact_name(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    const uint32_t offset = id == CLP_CMD_DROP_CONTACT ? 0x0 : kContactName;
    if (!isContact() && id != CLP_CMD_DROP_CONTACT) return clp_not_served();
    return clp_copy_token(clp_parm(offset, kNameWidth), kNameMax, kTextContactName);
}

// TYPE: the keyword just matched, EMAIL 0 or PAGE 1.
int clp_act_contact_type(sqlagp_parser*) {
    const int16_t k = clp_parser.current_token;
    if (!isContact() || (k != clp_kw_EMAIL && k != clp_kw_PAGE)) return clp_not_served();
    clp_put_number(clp_parm(kContactType, 4), k == clp_kw_PAGE ? 1 : 0);
    given(kTypeGiven);
    return 0;
}

int clp_act_contact_page_length(sqlagp_parser*) {
    if (!isContact()) return clp_not_served();
    if (int rc = clp_token_to_uint32(clp_parm(kPageLength, 4))) return rc;
    given(kPageLengthGiven);
    return 0;
}

int clp_act_contact_address(sqlagp_parser*) {
    if (!isContact()) return clp_not_served();
    if (int rc = clp_copy_token(clp_parm(kAddress, kTextWidth), kTextMax, kTextAddress)) return rc;
    given(kAddressGiven);
    return 0;
}

int clp_act_contact_description(sqlagp_parser*) {
    if (!isContact()) return clp_not_served();
    if (int rc = clp_copy_token(clp_parm(kContactDescription, kTextWidth), kTextMax, kTextContactDescription)) return rc;
    given(kDescriptionGiven);
    return 0;
}

// ---------------------------------------------------------------- groups and the notification list

int clp_act_contactgroup_add(sqlagp_parser*) {
    begin(CLP_CMD_ADD_CONTACTGROUP);
    clp_put_number(clp_parm(kGroupMembers.count, 4), 0);
    clp_put_number(clp_parm(kGroupMembers.address, 4), 0);
    clp_clear_field(clp_parm(0x85, kTextWidth));
    return 0;
}

int clp_act_contactgroup_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_CONTACTGROUP);
    clp_clear_field(clp_parm(0x0, 0xc));
    clp_clear_field(clp_parm(0xc, kNameWidth));
    clp_clear_field(clp_parm(0x8d, kTextWidth));
    clp_clear_field(clp_parm(0xf4, 8));
    return 0;
}

int clp_act_contactgroup_drop(sqlagp_parser*) {
    begin(CLP_CMD_DROP_CONTACTGROUP);
    return 0;
}

int clp_act_contactgroup_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_CONTACTGROUP);
    return 0;
}

// The group's own name: ADD at +4, UPDATE at +c (with the contact names'
// text), DROP and GET at +0.
int clp_act_contactgroup_name(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_ADD_CONTACTGROUP: return clp_copy_token(clp_parm(0x4, kNameWidth), kNameMax, kTextGroupName);
    case CLP_CMD_UPDATE_CONTACTGROUP: return clp_copy_token(clp_parm(0xc, kNameWidth), kNameMax, kTextContactName);
    case CLP_CMD_DROP_CONTACTGROUP:
    case CLP_CMD_GET_CONTACTGROUP: return clp_copy_token(clp_parm(0x0, kNameWidth), kNameMax, kTextGroupName);
    default: return clp_not_served();
    }
}

int clp_act_group_description(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    if (id != CLP_CMD_ADD_CONTACTGROUP && id != CLP_CMD_UPDATE_CONTACTGROUP) return clp_not_served();
    const uint32_t offset = id == CLP_CMD_ADD_CONTACTGROUP ? 0x85 : 0x8d;
    return clp_copy_token(clp_parm(offset, kTextWidth), kTextMax, kTextGroupDescription);
}

// UPDATE CONTACTGROUP's ADD or DROP: the list that the members join.
int clp_act_group_list(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_CONTACTGROUP) return clp_not_served();
    clp_put_number(clp_parm(kUpdateGroupList, 4), clp_parser.current_token == clp_kw_ADD ? kListAdd : kListDrop);
    return 0;
}

int clp_act_member_contact(sqlagp_parser*) { return member(kContact); }
int clp_act_member_group(sqlagp_parser*) { return member(kGroup); }

int clp_act_notification_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_NOTIFICATION_LIST);
    clp_clear_field(clp_parm(0x0, 8));
    return 0;
}

// ADD or DROP of the notification list: a new entry with its action.
int clp_act_notification_entry(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_NOTIFICATION_LIST) return clp_not_served();
    int rc = 0;
    uint8_t* entry = append(kNotifications, kNotificationEntry, &rc);
    if (!entry) return rc;
    put32(entry, clp_parser.current_token == clp_kw_ADD ? 0 : 1);
    return 0;
}

int clp_act_contacts_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_CONTACTS);
    return 0;
}

int clp_act_contactgroups_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_CONTACTGROUPS);
    return 0;
}

int clp_act_notification_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_HEALTH_NOTIFICATION);
    return 0;
}
