// Euit_List: the import's index of every metadata object the run touched,
// keyed by object type and key list (Euit_ParmList::operator==, names and
// values in any order). It decides whether an imported object exists: first
// among those imported in this run, then in the control database by the
// class's natural key, else it makes a new one; and it records for each
// whether it is new, existing, stored, validated or committed.
//
// Before an existing step is merged with its new definition, the index
// removes what the tag file will create again. At every checkpoint, commit
// validates what was imported and commits the control-database connection.
//
// One process-wide index; the import is single-threaded. The index owns the
// metadata objects it hands out: they live until clear or destroyAll.
// Failures are thrown as ZQRC (module "EUITLIST").
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "ZQRC.h"

class Euit_List {
public:
    enum State {
        Referenced = 0,  // neither in the control database nor defined by the file
        New = 1,         // defined by an object tag set, to be created
        Present = 2,     // stored in this run, or found and only referenced
        Existing = 3,    // found and defined by an object tag set, to be updated
        Validated = 4,   // validated at the current checkpoint
        Committed = 5,
    };

    struct Entry {
        DIRBase::objectType objType;
        DIRBase* object;
        DIRBase* related = nullptr;
        Euit_ParmList keyList;
        int state;
        std::vector<DIRBase*> keyMapList;
        int translateFlag = 0;
    };

    static Euit_List& instance();

    // The first entry of the type with an equal key list; null when none.
    Entry* find(DIRBase::objectType type, const Euit_ParmList& keys);
    // Its state, -1 when there is no entry.
    int getState(DIRBase::objectType type, const Euit_ParmList& keys);

    // The object for the type and keys: the index's, else the control
    // database's (prepared for merging when create is 1), else a new one.
    // Null for a type the index does not keep. Throws.
    DIRBase* get(DIRBase::objectType type, const Euit_ParmList& keys, int create);

    // Keeps an object that a rule made beside the indexed ones (a program's
    // type, a subject's process) until clear; returns it.
    template <class C>
    C* keep(std::unique_ptr<C> object) {
        C* kept = object.get();
        owned_.push_back(std::move(object));
        return kept;
    }

    // True for the classes that only their own object tag set can create:
    // the control database is never asked for one.
    static bool definedOnlyByObject(DIRBase::objectType type);

    // Marks a new or existing entry stored; throws 13232 for another state.
    void setCreatedFlag(DIRBase::objectType type, const Euit_ParmList& keys);
    [[noreturn]] static void error1();

    // Validates every entry not yet validated, commits the control-database
    // connection and logs it; success, or a failure thrown.
    ZQRC commit();

    // Empties the index after the final commit, or after a failed run.
    void clear();
    void destroyAll() { clear(); }

    // From pos, the next new process whose modeler positions need
    // translating: its keys into keys and pos past it; pos -1 when none.
    void nextTranslatable(long& pos, Euit_ParmList& keys) const;

    // Set by a control-information object whose SCHEXP is "Y": the file
    // carries the steps' schedules, so merging a step replaces them.
    bool schedulesExported() const { return schedulesExported_; }
    void setSchedulesExported(bool on) { schedulesExported_ = on; }

    std::size_t entries() const { return entries_.size(); }

private:
    Euit_List() = default;
    void validate(Entry& entry);

    std::deque<Entry> entries_;  // in the order they were made
    std::deque<std::unique_ptr<DIRBase>> owned_;
    // Entry positions by (type, key text in sorted order): every entry whose
    // key list could equal a given one, in index order.
    std::unordered_map<ZQSTRING, std::vector<std::size_t>> byKey_;
    bool schedulesExported_ = false;
};
