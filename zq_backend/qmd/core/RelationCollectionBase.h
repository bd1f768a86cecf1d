// RelationCollectionBase: the links of one owner object in one relation and
// one direction, rows of the control table RELATIONSHIP (relation_name,
// source_rztid, target_rztid). reverse 0: the owner is the rows' source;
// reverse 1: their target. A single-target collection (uFlag 1) holds at
// most one related object.
//
// The collection reads the related ids from the database at every load
// (entries, containsId, getFirstElement/getFirstBase, addDB), loads each
// related object by id on first access, and keeps the symmetric collection
// (the one the related object registered under the same name and the
// opposite direction) in step in memory. The owner's class creates its
// collections in its constructor; each registers itself with the owner and
// leaves the owner's registry when it is destroyed. Statements run on the
// process's control-database connection in its unit of work. Not
// thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DIRBase.h"
#include "RelationElement.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class DispatchReads;

class RelationCollectionBase {
public:
    enum { Unloaded = 0, Loaded = 1, Changed = 2 };

    RelationCollectionBase(DIRBase* s, const ZQSTRING& name, int reverse,
                           DIRBase::objectType tType, int uFlag);
    // The same with the name as 8-bit (UTF-8) text, as classes write it:
    // nothing to convert, so a class with many collections is cheap to make.
    RelationCollectionBase(DIRBase* s, const char* name, int reverse, DIRBase::objectType tType,
                           int uFlag);
    ~RelationCollectionBase();
    RelationCollectionBase(const RelationCollectionBase&) = delete;

    // Keeps the reads of this thread's loads while it lives (above); a scope
    // opened inside another on the same thread adds nothing.
    class KeptReads {
    public:
        KeptReads();
        ~KeptReads();
        KeptReads(const KeptReads&) = delete;
        KeptReads& operator=(const KeptReads&) = delete;

    private:
        bool outermost_;
    };
    // Every writer of link rows in this process calls it: what was kept no
    // longer holds.
    static void noteRowsChanged();
    // Inside a dispatch's keep (DispatchReads): true when the owner has no
    // row of the relation on its side (reverse 0: as the rows' source), told
    // from its links of every relation as load keeps them (read now when they
    // are not kept yet). False outside a keep, and when it cannot be told
    // (too many links, a failed read): then the caller reads for itself.
    static bool knownUnlinked(const DIRId& owner, const char* relation, int reverse);
    // Inside a dispatch's keep: the ids at the other end of the owner's rows
    // of the relation on its side, in the order of the relation's own read,
    // told from its links of every relation as load keeps them (read now when
    // mayRead and they are not kept yet). False as for knownUnlinked, and
    // when they are not kept and mayRead is false.
    static bool keptRelated(const DIRId& owner, const char* relation, int reverse, bool mayRead,
                            std::vector<DIRId>& related);

    RelationCollectionBase& operator=(const RelationCollectionBase&) = delete;

    ZQSTRING getRelationName() const { return ZQSTRING(*name_); }
    // The name's 8-bit (UTF-8) form, as it is stored.
    const std::string& relationNameUtf8() const { return *name_; }
    int isReverse() const { return reverse_; }
    int isSingleTarget() const { return uFlag_; }
    DIRBase::objectType getTargetType() const { return tType_; }
    DIRBase* getOwner() const { return owner_; }
    int getState() const { return state_; }

    // Reads the related ids and merges them into the elements: known ids
    // keep their element (and loaded object), new ids are appended, elements
    // without a row are destroyed. A failure (with the comment
    // "RelationCollectionBase::load") removes nothing.
    ZQRC load();
    // Forgets every element (destroying the objects they own); state 0.
    void unload();
    // load, then the number of elements; rc gets the load's result with the
    // comment "RelationCollectionBase::entries".
    int entries(ZQRC& rc);
    // load, then whether an element has the id.
    int containsId(const DIRId& id, ZQRC& rc);
    // The first element with the id, without loading; null when none.
    RelationElement* getElement(const DIRId& id);
    // Iteration over the elements; the first call loads. One iteration at a time.
    RelationElement* getFirstElement(ZQRC& rc);
    RelationElement* getNextElement(ZQRC& rc);
    // The same iteration over the related objects (loaded on first access,
    // owned by their elements). Null at the end, or on a failure in rc.
    DIRBase* getFirstBase(ZQRC& rc);
    DIRBase* getNextBase(ZQRC& rc);

    // A null target is one of no id for the adds (3103), and nothing to
    // remove for the destroys (success, nothing changed).
    // In memory: adds the target (3103 when its id is unset, 3102 when a
    // collection that is not single-target holds it; a single-target
    // collection drops its other element first, and keeps the element of an
    // object it holds already).
    ZQRC addLocal(DIRBase* target, int relationOwnedFlag);
    // addLocal, then the owner into the target's symmetric collection.
    ZQRC add(DIRBase* target, int relationOwnedFlag);
    // load, add, then the row; a single-target side first loses its old row.
    ZQRC addDB(DIRBase* target, int relationOwnedFlag);
    // In memory: removes the target's element.
    ZQRC destroyLocal(DIRBase* target);
    // destroyLocal, then the owner from the target's symmetric collection.
    ZQRC destroy(DIRBase* target);
    // Deletes the row (none is no failure), then destroy.
    ZQRC destroyDB(DIRBase* target);
    // Moves the target's link from this collection to to, a collection of
    // the same relation and side held by another owner: destroyDB here (a
    // failure with unlinkComment appended), then addDB there (its result as
    // it comes). An object that this collection loaded, and owns, passes to
    // to with its link, so it outlives the unlink. On a failure the object
    // stays this collection's in memory; the rows written or deleted are
    // the caller's unit of work to roll back.
    ZQRC handOverDB(DIRBase* target, RelationCollectionBase& to, const char* unlinkComment);
    // Deletes every row of the relation with the id on this collection's side;
    // memory is not touched.
    ZQRC destroyDBAll(DIRId& id);
    // Enter and exit trace lines only.
    void dump();

private:
    friend class RelationElement;

    friend class RegisteredCollections;

    RelationCollectionBase(DIRBase* s, const std::string& keptName, int reverse,
                           DIRBase::objectType tType, int uFlag);

    // load's query of the related ids, appended to related.
    ZQRC readRelated(const ZQSTRING& sql, const DIRId& ownerId, std::vector<DIRId>& related);
    // load inside a dispatch's keep: the first load of an owner reads its
    // links of every relation on both sides in one statement and keeps them;
    // this and every later load of the owner's collections (a relation it
    // lacks included) take their ids from those rows. answered false: not
    // taken (the owner has too many links, or the table is unknown); read
    // the relation alone.
    static ZQRC relatedFromOwner(DispatchReads& reads, const ZQSTRING& table, const DIRId& ownerId,
                                 std::string_view relation, int reverse, std::vector<DIRId>& related,
                                 bool& answered, bool mayRead = true);
    // The collection of the same relation and the opposite direction in other.
    RelationCollectionBase* symmetricIn(DIRBase* other) const;
    // Takes the element out of the list, then destroys it.
    void eraseElement(std::size_t index);
    // The element of the target, made when there is none, owns it from now on.
    void adopt(DIRBase* target);
    // Where a statement on RELATIONSHIP failed: some comments depend on it.
    enum class Step { None, Prepare, Bind, Execute };
    // Runs head + table + tail, a DELETE or INSERT on RELATIONSHIP, with the
    // relation name as parameter 1 and the ids after it.
    ZQRC changeRows(const char* head, const ZQSTRING& tail, std::initializer_list<const char*> ids,
                    bool ignoreNoData, Step& failed);
    // Whether the elements are still those of this thread's last load in
    // the open scope; keep() marks them so after a load, forget() after any
    // other change of the elements.
    bool kept() const;
    void keep();
    void forget() { keptScope_ = 0; }
    // The RELATIONSHIP columns of the owner's side and of the related objects' side.
    const char* ownColumn() const { return reverse_ ? "target_rztid" : "source_rztid"; }
    const char* relatedColumn() const { return reverse_ ? "source_rztid" : "target_rztid"; }

    int uFlag_;
    int reverse_;
    DIRBase::objectType tType_;
    int state_ = Unloaded;
    int position_ = -1;
    // The name in its 8-bit form, as it is bound; kept once for the process
    // (relationnames.h).
    const std::string* name_;
    DIRBase* owner_;
    RelationCollectionBase* nextRegistered_ = nullptr;  // in the owner's registry
    std::vector<std::unique_ptr<RelationElement>> elements_;
    // What keep() saw: the scope, the link writes and the rollbacks.
    std::uint64_t keptScope_ = 0;
    std::uint64_t keptWrites_ = 0;
    std::uint64_t keptRollbacks_ = 0;
};
