// The host names and agent module names already defined, offered as choices
// when a site is edited.
#include "AgentSite.h"
#include "InformationResource.h"
#include "qmdtrace.h"

namespace {

// Appends a name that is not empty and not held yet (case counts).
void collect(ZQLIST<ZQSTRING>& names, const ZQSTRING& name) {
    if (!name.empty() && !names.contains(name)) names.append(name);
}

// Walks a listing to its end, collecting one name of each object; rc is
// the walk's last code, with the normal end (3142) made success.
template <class Object, class Name>
void walk(Object& object, ZQRC first, ZQRC (Object::*next)(), Name nameOf, ZQLIST<ZQSTRING>& names,
          ZQRC& rc) {
    for (rc = first; rc == 0; rc = (object.*next)()) collect(names, nameOf(object));
    if (DIRBase::isNotFound(rc)) rc.SetCode(0);
}

}  // namespace

ZQLIST<ZQSTRING> AgentSite::getZQDefinedHostnames(ZQRC& rc) {
    QmdTrace trace("AgentSite::getZQDefinedHostnames(ZQRC & rc)");
    ZQLIST<ZQSTRING> names;
    AgentSite site;
    walk(site, site.listFirst(), &AgentSite::listNext, [](AgentSite& s) { return s.getSiteHostName(); },
         names, rc);
    // The resources are walked whatever ended the sites' walk: rc tells the
    // outcome of this last walk.
    InformationResource resource;
    walk(resource, resource.listFirst(), &InformationResource::listNext,
         [](InformationResource& r) { return r.getHostName(); }, names, rc);
    return names;
}

ZQLIST<ZQSTRING> AgentSite::getZQDefinedAgentModuleNames(ZQRC& rc) {
    QmdTrace trace("AgentSite::getZQDefinedAgentModuleNames(ZQRC & rc)");
    ZQLIST<ZQSTRING> names;
    AgentSite site;
    walk(site, site.listFirst(), &AgentSite::listNext, [](AgentSite& s) { return s.getModuleName(); },
         names, rc);
    return names;
}
