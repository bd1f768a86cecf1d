// Groups, their parts and parameters, and the CLI data-source record.
#include "inigroups.h"

#include <algorithm>
#include <cstring>

#include "kvtexport.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

bool fits(std::string_view text, size_t width) { return text.size() < width; }

// Whether a text stays on its line: no CR, LF or NUL.
bool lineSafe(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// Whether the reader gives the text back as written (it trims blanks).
bool untrimmed(std::string_view text) {
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
}

// The parts of a group name: part 1 up to '>', part 2 up to ':', part 3.
std::string_view partOf(const char* name, int part) {
    const std::string_view full(name);
    const size_t arrow = full.find('>');
    if (part == 1) return full.substr(0, arrow);
    if (arrow == std::string_view::npos) return {};
    const std::string_view rest = full.substr(arrow + 1);
    const size_t colon = rest.find(':');
    if (part == 2) return rest.substr(0, colon);
    return colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
}

int copyPart(const char* name, int part, char* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    const std::string text(partOf(name, part));
    return cfgSetText(buffer, size, text.c_str());
}

template <class T>
cfgList<T>* copyList(cfgList<T>* list) {
    return list ? list->copy() : cfgList<T>::create();
}

}  // namespace

bool sameName(const char* a, const char* b) { return a && b && sqlomcpi(a, b, 0) == 0; }

const char* unsafeField(std::string_view group, std::string_view name, std::string_view value) {
    if (group.empty() || !lineSafe(group) || group.front() == '[' || group.find(']') != std::string_view::npos ||
        !untrimmed(group) || !fits(group, sizeof cfgGroup::name))
        return "group";
    if (name.empty() || !lineSafe(name) || name.front() == '[' || name.front() == ';' ||
        name.find('=') != std::string_view::npos || !untrimmed(name) || !fits(name, sizeof cfgINIparam::name))
        return "name";
    if (!lineSafe(value) || !fits(value, sizeof cfgINIparam::value)) return "value";
    return nullptr;
}

cfgList<cfgGroup>* groupsOf(const inst::IniFile& file, std::vector<CutValue>* cuts) {
    cfgList<cfgGroup>* groups = cfgList<cfgGroup>::create();
    if (!groups) return nullptr;
    for (const inst::IniSection& section : file.sections()) {
        if (!fits(section.name, sizeof cfgGroup::name)) continue;
        cfgGroup* group = groups->append();
        if (!group || !group->params) {
            cfgList<cfgGroup>::release(groups);
            return nullptr;
        }
        group->setName(section.name.c_str());
        for (const inst::IniEntry& entry : section.entries) {
            const bool valueFits = fits(entry.value, sizeof cfgINIparam::value);
            if (!fits(entry.key, sizeof cfgINIparam::name) || (!valueFits && !cuts)) continue;
            cfgINIparam* param = group->params->append();
            if (!param) {
                cfgList<cfgGroup>::release(groups);
                return nullptr;
            }
            param->setName(entry.key.c_str());
            param->setValue(entry.value.c_str());  // cut on a character boundary to the field
            if (cuts && (!valueFits || entry.writtenLength))
                cuts->push_back({section.name, entry.key, std::max(entry.writtenLength, entry.value.size()),
                                 std::strlen(param->value)});
        }
    }
    return groups;
}

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT cfgGroup::cfgGroup() : params(cfgList<cfgINIparam>::create()) {}

KVT_EXPORT cfgGroup::cfgGroup(const cfgGroup& other) : cfgAllocated<cfgGroup>(), params(copyList(other.params)) {
    std::memcpy(name, other.name, sizeof name);
}

KVT_EXPORT cfgGroup& cfgGroup::operator=(const cfgGroup& other) {
    if (this == &other) return *this;
    cfgList<cfgINIparam>* copied = copyList(other.params);
    if (!copied) return *this;  // memory ran out: the group stays as it was
    cfgList<cfgINIparam>::release(params);
    params = copied;
    std::memcpy(name, other.name, sizeof name);
    return *this;
}

KVT_EXPORT cfgGroup::~cfgGroup() { cfgList<cfgINIparam>::release(params); }

KVT_EXPORT int cfgGroup::howManyParts() const {
    const std::string_view full(name);
    const size_t arrow = full.find('>');
    if (arrow == std::string_view::npos) return 1;
    return full.find(':', arrow) == std::string_view::npos ? 2 : 3;
}

KVT_EXPORT int cfgGroup::getPart1(char* buffer, size_t size) const { return copyPart(name, 1, buffer, size); }
KVT_EXPORT int cfgGroup::getPart2(char* buffer, size_t size) const { return copyPart(name, 2, buffer, size); }
KVT_EXPORT int cfgGroup::getPart3(char* buffer, size_t size) const { return copyPart(name, 3, buffer, size); }

KVT_EXPORT const char* cfgGroup::value(const char* key) const {
    if (!params) return nullptr;
    const cfgINIparam* found =
        const_cast<cfgList<cfgINIparam>*>(params)->find([&](const cfgINIparam& param) { return sameName(param.name, key); });
    return found ? found->value : nullptr;
}

KVT_EXPORT cfgCliDsn::cfgCliDsn() : params(cfgList<cfgINIparam>::create()) {}

KVT_EXPORT cfgCliDsn::cfgCliDsn(const cfgCliDsn& other)
    : cfgDsnName(other), kind(other.kind), params(copyList(other.params)), text(other.text) {}

KVT_EXPORT cfgCliDsn& cfgCliDsn::operator=(const cfgCliDsn& other) {
    if (this == &other) return *this;
    cfgList<cfgINIparam>* copied = copyList(other.params);
    if (!copied) return *this;
    cfgList<cfgINIparam>::release(params);
    params = copied;
    cfgDsnName::operator=(other);
    kind = other.kind;
    text = other.text;
    return *this;
}

KVT_EXPORT cfgCliDsn::~cfgCliDsn() { cfgList<cfgINIparam>::release(params); }

KVT_EXPORT int cfgCliDsn::addParm(const char* name, const char* value) {
    if (!params && !(params = cfgList<cfgINIparam>::create())) return -1;
    cfgINIparam* param = params->append();
    if (!param) return -1;
    param->setName(name);
    param->setValue(value);
    return 0;
}

KVT_EXPORT int cfgCliDsn::removeParm(const char* name) {
    if (!params || !params->find([&](const cfgINIparam& param) { return sameName(param.name, name); })) return -1;
    return params->removeCurrent() ? 0 : -1;
}
