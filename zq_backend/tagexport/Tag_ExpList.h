// Tag_ExpList: every object the export has written, in the order written,
// each once. An exporter offers its object (addElem) and writes it only when
// the list did not hold it yet; relation records name objects by the key
// lists the list hands out; after the main export the run walks the listed
// steps, processes and tables (getNextBV, getNextProcess, getNextDR) and
// marks whose cascades it has written.
//
// Two entries denote the same object when their types are equal and their
// key lists are: the same names and values, compared exactly, case
// included. The first listed entry that denotes an object is found through
// an index on the type and the key list's text (which, for the lists one
// type builds, are equal exactly when the lists are), so an offer costs the
// same however long the list is. Entries are never removed.
//
// The operations that take an object build its entry (TagX_Obj) to compare
// it, and pass on what that throws. One list per process (getList);
// single-threaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "TagX_Obj.h"

class Tag_ExpList {
public:
    // The process's list, empty on first use.
    static Tag_ExpList& getList();
    // For tests only: empties the process's list.
    static void resetForTests();

    // The first listed entry that denotes the same object as entry; null
    // when none does.
    TagX_Obj* inList(const TagX_Obj* entry) const;
    // Builds the object's entry and copies its key list into keys; 1 when
    // the object is listed already (the list stays as it was), else 0 after
    // appending the entry.
    int addElem(DIRBase* object, Euit_ParmList& keys);
    // Copies the object's key list into objKeys; the list is not consulted.
    static void getKeys(DIRBase* object, Euit_ParmList& objKeys);
    // 1 when the object is listed.
    int qmdInList(DIRBase* object) const;
    // The listed entry's cascade mark; 1 for an object that is not listed.
    int isCascadeDone(DIRBase* object) const;
    // Marks the listed entry; an object that is not listed is left alone.
    void setCascadeDone(DIRBase* object);

    // The walks over listed steps, processes and tables or files: from
    // position idx on, the first entry of the type gives its key list into
    // keys and idx its position + 1; when there is none (or idx is not a
    // position, -1 included), idx becomes -1 and keys stay. Start at 0 and
    // call until idx is -1: entries appended meanwhile are reached too.
    void getNextBV(int& idx, Euit_ParmList& keys) const;
    void getNextProcess(int& idx, Euit_ParmList& keys) const;
    void getNextDR(int& idx, Euit_ParmList& keys) const;

    // The entries in list order.
    std::size_t entries() const { return entries_.size(); }
    const TagX_Obj& at(std::size_t position) const { return *entries_[position]; }

private:
    void getNext(int type, int& idx, Euit_ParmList& keys) const;
    static std::u16string indexKey(const TagX_Obj& entry);

    // Entries stay where they are made, so the index and callers keep them.
    std::vector<std::unique_ptr<TagX_Obj>> entries_;
    // The first entry of each type and key text.
    std::unordered_map<std::u16string, TagX_Obj*> first_;
};
