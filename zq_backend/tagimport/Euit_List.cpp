/*
 * Finds or creates the metadata object for a type and key list and tracks how far the import has
 * got with it. A request goes to the hash index first and then to lookUpObject; what that yields
 * is stored in three containers that must stay in step: the owned object, its entry, and the
 * entry's position under its key text. Object states then move through setCreatedFlag to Present
 * and through commit to Validated and Committed. Clearing the index ends the life of the objects
 * handed out.
 */
#include "Euit_List.h"

#include <algorithm>
#include <utility>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "RelationCollectionBase.h"
#include "ZQOdbcConnect.h"
#include "UDPInstance.h"
#include "importrun.h"
#include "indexlookup.h"
#include "mergeprep.h"
#include "rulefailures.h"
#include "tagcodes.h"
#include "tagescapes.h"

namespace {

using T = DIRBase;

// The hash key of a key list: its type and its (name, value) pairs in sorted
// order, so that lists equal in any order share it.
ZQSTRING keyText(DIRBase::objectType type, const Euit_ParmList& keys) {
    std::vector<std::pair<ZQSTRING, ZQSTRING>> pairs;
    for (const Euit_Parm& parm : keys) pairs.emplace_back(parm.name(), parm.value());
    std::sort(pairs.begin(), pairs.end());
    ZQSTRING text = ZQSTRING::number(type);
    // A single pair NAME, A1 adds "\n4:NAME\n2:A1" after the type number.
    for (const auto& [name, value] : pairs) {
        // Lengths first, so that no name or value can imitate a separator.
        text += u'\n' + ZQSTRING::number(static_cast<long>(name.size())) + u':' + name;
        text += u'\n' + ZQSTRING::number(static_cast<long>(value.size())) + u':' + value;
    }
    return text;
}

}  // namespace

bool Euit_List::definedOnlyByObject(DIRBase::objectType type) {
    switch (type) {
        case T::BVAliasType:
        case T::MapType:
        case T::AggreFuncType:
        case T::AttributeLinkType:
        case T::ProgParmType:
        case T::PrimaryKeyType:
        case T::ForeignKeyType:
        case T::KeyMapType:
        case T::DRCorrelationType: return true;
        default: return false;
    }
}

namespace {

void prepareMerge(DIRBase& object, DIRBase::objectType type, const Euit_ParmList& keys, bool schedulesExported) {
    switch (type) {
        case T::BusinessViewType: {
            // Throws when the key list has no NAME. The key holds the name as the tag file encodes
            // it, so it is decoded before the merge uses it.
            ZQSTRING name = keys.getValue("NAME");
            prepareStepMerge(object, decode_name(name), schedulesExported);
            break;
        }
        case T::ProcessType: prepareProcessMerge(object, schedulesExported); break;
        case T::StarSchemaType: prepareStarSchemaMerge(object); break;
        case T::ProgFuncType: prepareProgramMerge(object); break;
        default: break;
    }
}

}  // namespace

Euit_List& Euit_List::instance() {
    static Euit_List index;
    return index;
}

Euit_List::Entry* Euit_List::find(DIRBase::objectType type, const Euit_ParmList& keys) {
    const auto it = byKey_.find(keyText(type, keys));
    if (it == byKey_.end()) return nullptr;
    // Positions are tried in the order they were added, so the oldest equal entry wins.
    for (std::size_t position : it->second)
        if (entries_[position].keyList == keys) return &entries_[position];
    return nullptr;
}

int Euit_List::getState(DIRBase::objectType type, const Euit_ParmList& keys) {
    const Entry* entry = find(type, keys);
    return entry == nullptr ? -1 : entry->state;
}

DIRBase* Euit_List::get(DIRBase::objectType type, const Euit_ParmList& keys, int create) {
    // An indexed entry is returned as it stands: create has no effect on its state and no merge is
    // prepared again.
    if (Entry* entry = find(type, keys)) return entry->object;
    IndexLookup lookup = lookUpObject(type, keys);
    if (!lookup.object) return nullptr;
    // Such an object can be referenced only once its own tag set has put it in the index, since
    // there is no stored one to fall back on.
    if (!lookup.retrievable && create == 0 && definedOnlyByObject(type)) error1();
    const bool exists = lookup.retrievable && lookup.rc == 0;
    // Only "not found" may count as absence; another failure is thrown, or a database error would
    // lead to a new object being made.
    if (lookup.retrievable && !exists && !DIRBase::isNotFound(lookup.rc)) throw lookup.rc;
    // Runs before the index changes, so a failure here leaves no entry behind.
    if (exists && create != 0) prepareMerge(*lookup.object, type, keys, schedulesExported_);
    // Found gives Existing (3) with create and Present (2) without; not found gives New (1) with
    // create and Referenced (0) without.
    const int state = exists ? (create != 0 ? Existing : Present) : (create != 0 ? New : Referenced);
    DIRBase* object = lookup.object.get();
    owned_.push_back(std::move(lookup.object));
    // The size before the push is the new entry's position, so this line must precede the push
    // into entries_.
    byKey_[keyText(type, keys)].push_back(entries_.size());
    entries_.push_back({.objType = type,
                        .object = object,
                        .related = nullptr,
                        .keyList = keys,
                        .state = state,
                        .keyMapList = {},
                        .translateFlag = 0});
    return object;
}

void Euit_List::setCreatedFlag(DIRBase::objectType type, const Euit_ParmList& keys) {
    Entry* entry = find(type, keys);
    if (entry == nullptr) return;
    // A second call for the same entry throws, because the first left it Present.
    if (entry->state != New && entry->state != Existing)
        throw tagFailure(tagcode::kNotNewOrExisting, tagcode::kListModule, "Euit_List::setCreatedFlag",
                         {entry->object->getName()});
    entry->state = Present;
}

void Euit_List::error1() {
    throw tagFailure(tagcode::kDefinedOnlyByObject, tagcode::kListModule, "Euit_List::error1");
}

void Euit_List::validate(Entry& entry) {
    switch (entry.objType) {
        case T::BusinessViewType: {
            auto& step = static_cast<BusinessView&>(*entry.object);
            ZQRC rc;
            DataResource* target = step.getTargetResource(rc);
            if (target != nullptr) {
                // A step that has a target but no maps yet gets them from that target before its
                // relationships are checked.
                ZQRC mapsRc;
                if (step.getMapList()->getFirstBase(mapsRc) == nullptr) throwIfFailed(step.createMapsTar(target));
            }
            throwIfFailed(step.validateRelationships());
            break;
        }
        case T::InformationResourceType: {
            // Read afresh: the relations made since it was stored are checked as stored.
            InformationResource fresh;
            throwIfFailed(fresh.retrieve(entry.object->getName()));
            throwIfFailed(fresh.validateRelationships());
            break;
        }
        case T::DataResourceType: throwIfFailed(static_cast<DataResource&>(*entry.object).validateRelationships()); break;
        case T::AggreFuncType: throwIfFailed(static_cast<UDPInstance&>(*entry.object).validateRelationships()); break;
        case T::ProgFuncType: throwIfFailed(static_cast<ProgFunc&>(*entry.object).validateRelationships()); break;
        case T::ProgParmType: throwIfFailed(static_cast<ProgParm&>(*entry.object).validateRelationships()); break;
        default: break;
    }
}

ZQRC Euit_List::commit() {
    for (Entry& entry : entries_) {
        // If validation throws part way, the entries already passed stay Validated and a later
        // commit skips them.
        if (entry.state >= Validated) continue;
        validate(entry);
        entry.state = Validated;
    }
    throwIfFailed(import_connection().commit());
    import_log("Metadata has been validated and commited to this point.");
    // Reached only after the database commit succeeded; whatever state an entry had, it is now
    // Committed.
    for (Entry& entry : entries_) entry.state = Committed;
    return ZQRC();
}

void Euit_List::clear() {
    // Entries hold plain pointers into owned_, so they go before the objects do.
    byKey_.clear();
    entries_.clear();
    owned_.clear();
    schedulesExported_ = false;
}

void Euit_List::nextTranslatable(long& pos, Euit_ParmList& keys) const {
    // A negative pos starts at the end and so finds nothing. A match at index 4 sets pos to 5,
    // where the next call resumes.
    for (std::size_t i = pos < 0 ? entries_.size() : static_cast<std::size_t>(pos); i < entries_.size(); ++i) {
        if (entries_[i].objType == T::ProcessType && entries_[i].translateFlag == 1) {
            keys = entries_[i].keyList;
            pos = static_cast<long>(i + 1);
            return;
        }
    }
    pos = -1;
}
