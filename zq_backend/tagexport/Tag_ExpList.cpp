#include "Tag_ExpList.h"

namespace {

Tag_ExpList& processList() {
    static Tag_ExpList list;
    return list;
}

}  // namespace

Tag_ExpList& Tag_ExpList::getList() { return processList(); }

void Tag_ExpList::resetForTests() { processList() = Tag_ExpList(); }

std::u16string Tag_ExpList::indexKey(const TagX_Obj& entry) {
    // The type as one unit ahead of the key text: a prefix of fixed length,
    // so two entries share a key exactly when type and text are equal.
    return std::u16string(1, static_cast<char16_t>(entry.getType())) + entry.keyList().toString();
}

TagX_Obj* Tag_ExpList::inList(const TagX_Obj* entry) const {
    const auto found = first_.find(indexKey(*entry));
    return found == first_.end() ? nullptr : found->second;
}

int Tag_ExpList::addElem(DIRBase* object, Euit_ParmList& keys) {
    auto entry = std::make_unique<TagX_Obj>(object);
    keys = entry->keyList();
    const auto [where, added] = first_.try_emplace(indexKey(*entry), entry.get());
    if (!added) return 1;
    entries_.push_back(std::move(entry));
    return 0;
}

void Tag_ExpList::getKeys(DIRBase* object, Euit_ParmList& objKeys) { objKeys = TagX_Obj(object).keyList(); }

int Tag_ExpList::qmdInList(DIRBase* object) const {
    const TagX_Obj entry(object);
    return inList(&entry) ? 1 : 0;
}

int Tag_ExpList::isCascadeDone(DIRBase* object) const {
    const TagX_Obj entry(object);
    const TagX_Obj* listed = inList(&entry);
    return listed ? listed->isCascadeDone() : 1;
}

void Tag_ExpList::setCascadeDone(DIRBase* object) {
    const TagX_Obj entry(object);
    if (TagX_Obj* listed = inList(&entry)) listed->setCascadeDone();
}

void Tag_ExpList::getNextBV(int& idx, Euit_ParmList& keys) const { getNext(DIRBase::BusinessViewType, idx, keys); }

void Tag_ExpList::getNextProcess(int& idx, Euit_ParmList& keys) const { getNext(DIRBase::ProcessType, idx, keys); }

void Tag_ExpList::getNextDR(int& idx, Euit_ParmList& keys) const { getNext(DIRBase::DataResourceType, idx, keys); }

void Tag_ExpList::getNext(int type, int& idx, Euit_ParmList& keys) const {
    // idx as an unsigned position: -1, and any other negative value, lies
    // beyond the end.
    for (std::size_t p = static_cast<unsigned>(idx); p < entries_.size(); ++p) {
        if (entries_[p]->getType() == type) {
            keys = entries_[p]->keyList();
            idx = static_cast<int>(p + 1);
            return;
        }
    }
    idx = -1;
}
