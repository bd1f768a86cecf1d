// The default objects that older releases knew by other names: the default
// user and agent site take the texts of the catalogue, the first default
// program group its current name; and the agent site and program group that
// the converted programs get. Each compares before it writes, so that a
// second run writes nothing.
#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQUser.h"
#include "cataloguetext.h"
#include "defaulttexts.h"
#include "releasethreeparts.h"

namespace {

using qmd::msg;
using qmd::textOf;

// The name of the default program group.
constexpr const char* kDefaultProgramGroup = "Default ZQ Program Group";

// The texts of a default object, and the name older releases gave it.
struct DefaultTexts {
    const char* oldName;
    std::int32_t name;
    std::int32_t description;
};

constexpr DefaultTexts kDefaultUser{.oldName = "Default ZQUser",
                                    .name = qmd::kDefaultUserName,
                                    .description = qmd::kDefaultUserDescription};
constexpr DefaultTexts kDefaultSite{.oldName = "Default ZQ AgentSite",
                                    .name = qmd::kDefaultSiteName,
                                    .description = qmd::kDefaultSiteDescription};

template <class T>
ZQRC setTexts(T& object, const DefaultTexts& texts) {
    ZQRC rc = object.setName(textOf(msg(texts.name)));
    if (rc == 0) rc = object.setShortDescription(textOf(msg(texts.description)));
    return rc == 0 ? object.update() : rc;
}

// The default object (retrieveDefault) under the current texts, written
// only where a text differs; without one, the object under the old name
// made the default. found: whether either was there.
template <class T>
ZQRC refreshDefault(T& object, const DefaultTexts& texts, bool& found) {
    found = false;
    ZQRC rc = object.retrieveDefault();
    if (DIRBase::isNotFound(rc)) {
        rc = object.retrieve(texts.oldName);
        if (DIRBase::isNotFound(rc)) return ZQRC();
        if (rc == 0) rc = object.setZQdefault(1);
        if (rc == 0) rc = setTexts(object, texts);
        found = rc == 0;
        return rc;
    }
    if (rc != 0) return rc;
    found = true;
    if (object.getName() == textOf(msg(texts.name)) &&
        object.getShortDescription() == textOf(msg(texts.description)))
        return rc;
    return setTexts(object, texts);
}

}  // namespace

namespace qmd {

ZQRC refreshDefaultUser() {
    ZQUser user;
    bool found = false;
    return refreshDefault(user, kDefaultUser, found);
}

ZQRC renameDefaultProgramGroup() {
    UDPGrouping group;
    for (ZQRC listed = group.listFirst(); listed == 0; listed = group.listNext()) {
        if (!group.isDefaultUDPGroup()) continue;
        // A name that is there already is not written again.
        if (group.getName() == ZQSTRING(kDefaultProgramGroup)) return ZQRC();
        (void)group.setName(kDefaultProgramGroup);
        return group.update();
    }
    return ZQRC();
}

ZQRC chooseAgentSite(AgentSite& site) {
    bool found = false;
    ZQRC rc = refreshDefault(site, kDefaultSite, found);
    if (rc != 0 || found) return rc;
    return site.listFirst();
}

ZQRC chooseProgramGroup(UDPGrouping& group) { return group.listFirst(); }

}  // namespace qmd
