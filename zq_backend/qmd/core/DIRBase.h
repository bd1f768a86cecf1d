// DIRBase: the base of every metadata class whose objects are rows of a
// control table. It holds what every stored object has (id, last updater and
// time of the last change, name, short description, long description, kind,
// registered relation collections, lifecycle state) and runs the statements
// that every class uses for those common columns together with its own:
//
//   insert    SQLInsert: a new object takes its id from the control
//             database's allocator (objectids.h);
//   update    SQLUpdate, under optimistic locking on update_ts: an update
//             that matches no row (changed or deleted since it was read)
//             fails with 3119, and every new stamp is later than the old one;
//   select    SQLSelect / SQLSelectId, then SQLFetch once per row;
//   delete    SQLDeleteId, and destroyRelations for the object's relation rows.
//
// A class describes its own columns in a DIRInsert or DIRSelect and passes a
// statement on its connection. Nothing here commits: the unit of work is the
// caller's. Every value is a bound parameter; table and column names pass
// the dialect's identifier check.
//
// Objects are not thread-safe. Threaded callers use the classes' sync_
// wrappers, which hold the process-wide recursive lock DIRBase::semaphore
// around one plain call (see sync below).
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <type_traits>

#include "DIRId.h"
#include "DIRInsert.h"
#include "DIRSelect.h"
#include "DIRString.h"
#include "RegisteredCollections.h"
#include "TimeStamp.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsMutexSemaphore.h"

class RelationCollectionBase;
namespace qmd {
class ListCursor;
}

class DIRBase {
public:
    // The kinds of metadata objects; the text of each is its class name.
    enum objectType {
        NoType = 0,
        BusinessViewType = 1,
        BVAliasType = 2,
        BVScheduleType = 3,
        InformationResourceType = 4,
        DataResourceType = 5,
        AttributeType = 6,
        SecurityGroupType = 7,
        MapType = 8,
        ZQUserType = 9,
        BVSecurityType = 10,
        PINType = 11,
        AgentSiteType = 12,
        AggreFuncType = 13,
        TrigFuncType = 14,
        AttributeLinkType = 15,
        UserFunctionType = 16,
        ProgFuncType = 17,
        ProgParmType = 18,
        UDPGroupingType = 19,
        ProgTypeType = 20,
        CustomCalenderType = 21,
        CalenderDateType = 22,
        PrimaryKeyType = 23,
        ForeignKeyType = 24,
        KeyMapType = 25,
        SubjectType = 26,
        FindAttributeKVTType = 27,
        SearchCriteriaType = 28,
        ProcessType = 29,
        StarSchemaType = 30,
        OLAPCubeType = 31,
        DRCorrelationType = 32,
    };
    static constexpr int kKinds = 33;  // 0 to 32
    // Lifecycle states.
    enum { Constructed = 0, Read = 1, Inserted = 2 };
    // Limits of the 8-bit (UTF-8) forms of the name and the short description.
    static constexpr std::size_t kNameBytes = 80;
    static constexpr std::size_t kShortDescriptionBytes = 254;

    DIRBase();
    // A copy has its own long-description holder and no registered collections.
    DIRBase(const DIRBase& other);
    DIRBase& operator=(const DIRBase& other);
    virtual ~DIRBase();

    // --- kinds ---------------------------------------------------------------
    // The class name of a kind, "None" for any other value.
    static ZQSTRING objectTypeToString(int kind);
    // The kind whose text equals text exactly; 0 when none does.
    static objectType objectTypeFromString(const ZQSTRING& text);
    // Live objects of a kind (0 for a value outside 0 to 32).
    static unsigned getInstCounter(int kind);

    // --- state and fields ----------------------------------------------------
    // Code 3142 in the metadata domain: a row that is not there, or the end of a listing.
    static int isNotFound(const ZQRC& rc);
    // True once inserted, false once read; throws a ZQRC (99, "Unknown State")
    // for an object that is neither.
    int isCreated() const;

    DIRId getDIRId() const { return id; }
    ZQSTRING getName() const { return name; }
    ZQSTRING getShortDescription() const { return shortDescription; }
    ZQSTRING getUpdatedBy() const { return updatedBy; }
    objectType getType() const { return type; }
    TimeStamp getUpdateTs() const { return updateTs; }
    // At most 80 (254) bytes in the 8-bit form, else 3110 and the field keeps its value.
    ZQRC setName(const ZQSTRING& text);
    ZQRC setShortDescription(const ZQSTRING& text);
    // The long description, read on first use (DIRString::getValue).
    ZQSTRING getLongDescription(ZQRC& rc);
    void setLongDescription(const ZQSTRING& text) { longDescription.setValue(text); }

    // --- relation collections --------------------------------------------------
    // Registered by each collection's constructor, in order; not owned.
    void addCollection(RelationCollectionBase* collection);
    // Called by a collection that goes away before its owner.
    void removeCollection(RelationCollectionBase* collection);
    // The registered collection of the relation and direction; null when none.
    RelationCollectionBase* getCollection(const ZQSTRING& relationName, int reverseParm) const;
    // Deletes the relation rows of every registered collection that carry id
    // on the collection's side; the first failure stops it, with the comment
    // "DIRBase::destroyRelations".
    ZQRC destroyRelations(DIRId& id);

    // --- statements --------------------------------------------------------------
    // Inserts the object's row. With isNew 1 the object first takes a new id
    // from the allocator; a duplicate id (a row stored with that id by other
    // means) moves the allocator past the table's highest id and tries again,
    // a few times at most. -803 on another unique index (a name) is returned
    // as it comes. The long description is stored after the row. Only when
    // both succeeded does a new object count as inserted; a failed insert
    // gives a new object its old id back.
    ZQRC SQLInsert(int isNew, const DIRInsert& insert, ZQOdbcCursor& statement);
    // Updates the object's row where rztid and update_ts are those the object
    // holds. An update that matches no row is 3119 (tokens: the kind's text
    // and the name; secondary code 100). The new update_ts is later than the
    // old one, so two writers of one row within a second cannot both win.
    ZQRC SQLUpdate(const DIRInsert& insert, ZQOdbcCursor& statement);
    // Prepares and binds the select; the first fetch runs it.
    static ZQRC SQLSelect(DIRSelect& select, ZQOdbcCursor& statement);
    // SQLSelect with the condition "WHERE rztid =?" and a copy of the id as
    // parameter 1.
    static ZQRC SQLSelectId(DIRSelect& select, DIRId& id, ZQOdbcCursor& statement);
    // 1 and the row's common columns in the object (NULL columns leave their
    // field), state Read; 0 at the end or on a failure (then in rc).
    int SQLFetch(DIRSelect& select, ZQOdbcCursor& statement, ZQRC& rc);
    // For statements built by hand rather than through a DIRSelect: binds
    // the five common columns to row as result columns first to first + 4
    // (id, updated_by, update_ts, name, short_description); SQLFetch with a
    // row fetches and takes them into the object as the form above does,
    // takeCommonRow takes a row fetched by other means.
    int SQLFetch(DIRCommonRow& row, ZQOdbcCursor& statement, ZQRC& rc);
    static ZQRC bindCommonRow(ZQOdbcCursor& statement, DIRCommonRow& row, unsigned first);
    void takeCommonRow(const DIRCommonRow& row);
    // Deletes the row of the id; no row is no failure.
    static ZQRC SQLDeleteId(const ZQSTRING& table, DIRId& id, ZQOdbcCursor& statement);
    // Deletes the row of the id in table with its long description, which
    // an object stored later under the same id must not inherit (no row is
    // no failure); method comments a failed removal of the description.
    // Called on a new object of the deleted one's kind.
    ZQRC destroyRowAndDescription(const ZQSTRING& table, DIRId& ID, const char* method);

    // --- names -----------------------------------------------------------------
    // A name for a new object (copyFlag 0) or a copy of this one (copyFlag 1)
    // that its kind's table does not hold yet, from the configured texts of
    // component QMD: the plain text, then " (2)", then the successor of the
    // lowest number whose successor is free. srcFlag chooses between source
    // and target texts for warehouse sources. Names are compared exactly.
    ZQSTRING getDefaultName(ZQRC& rc, int srcFlag, int copyFlag) const;
    // text with every lone single quote doubled (a pair stays a pair);
    // returns the number of quotes added.
    static long getNameSingleQ(const ZQSTRING& text, ZQSTRING& out);

    // --- retrieval by kind -------------------------------------------------------
    // A new object of the kind's class, loaded by id through the class's own
    // retrieveId; rc is the load's result and the caller owns the object also
    // when the load failed. Null with 3112 ("Invalid Datatype") for a kind
    // without a registered class.
    static DIRBase* retrieveIdBase(DIRId& id, objectType kind, ZQRC& rc);
    using KindFactory = DIRBase* (*)();
    using KindLoader = ZQRC (*)(DIRBase& object, DIRId& id);
    // Makes a class known to retrieveIdBase; false for a kind that has no
    // class (0, 11, 28, above 32). Classes register from a static
    // initialiser of their own source file.
    static bool registerKind(objectType kind, KindFactory create, KindLoader load);
    template <class T>
    static bool registerKind(objectType kind);

    // --- the metadata lock -----------------------------------------------------
    // Recursive, made when the library is loaded, never destroyed.
    static ZQabsMutexSemaphore* semaphore;

    // sync_ wrappers: the plain call runs under the metadata lock, never
    // without it, and the lock is given back on every way out, an exception
    // included; a lock that was not taken is never given back. wrapper is
    // "Class::sync_method"; the comments are wrapper + " - Acquire" /
    // " - Release" (a class whose comments read otherwise names its own
    // texts).
    struct SyncName {
        // How the form with a ZQRC argument reports a lock failure there:
        //   Replace      a failed acquire or release replaces rc (with its
        //                comment): the lock's failure is the result;
        //   SetCode      either failure sets rc's code to the lock's and adds
        //                its comment, rc's other members staying as they were;
        //   AcquireOnly  a failed acquire replaces rc (with its comment); a
        //                failed release is not reported.
        enum Report { Replace, SetCode, AcquireOnly };
        SyncName(const char* wrapper, const char* release = " - Release",  // NOLINT: implicit by design
                 const char* acquire = " - Acquire", Report report = Replace)
            : wrapper(wrapper), release(release), acquire(acquire), report(report) {}
        SyncName(const char* wrapper, Report report) : SyncName(wrapper, " - Release", " - Acquire", report) {}
        const char* wrapper;
        const char* release;
        const char* acquire;
        Report report;
    };
    // A plain method that returns a ZQRC: a failed acquire is returned and the
    // method not called; a failed release replaces the method's result.
    template <class Call>
    static ZQRC sync(SyncName wrapper, Call&& call);
    // A plain method that reports through a ZQRC argument: a failed acquire
    // goes into rc as wrapper.report says and the method is not called (the
    // result is the empty value of its type); a failed release as
    // wrapper.report says, the method's result standing.
    template <class Call>
    static auto sync(SyncName wrapper, ZQRC& rc, Call&& call) -> decltype(call());
    // A plain method without a ZQRC: a failed acquire gives the empty value
    // (unlocked) without calling the method; a failed release is ignored.
    template <class Call>
    static auto syncQuiet(Call&& call) -> decltype(call());
    template <class Call>
    static auto syncQuiet(Call&& call, decltype(call()) unlocked) -> decltype(call());

protected:
    DIRId id;
    ZQSTRING updatedBy;
    TimeStamp updateTs;  // whole seconds; the key of the optimistic update
    ZQSTRING name;
    ZQSTRING shortDescription;
    DIRString longDescription;
    objectType type = NoType;
    RegisteredCollections collections;
    int state = Constructed;

    // Reads the rows of a prepared select, at most limit when not 0. Each
    // fetch puts the common columns into the object; every row keeps those
    // and the class's own columns as cols captures them, and the object gets
    // its own common columns and state back afterwards: a row's values reach
    // it only when the class loads the row. Row has the fields id,
    // updatedBy, updateTs, name, shortDescription and own.
    template <class Row, class Cols>
    ZQRC fetchRows(DIRSelect& select, ZQOdbcCursor& cursor, Cols& cols, std::size_t limit,
                   std::deque<Row>& rows) {
        const Row own{.id = id, .updatedBy = updatedBy, .updateTs = updateTs, .name = name,
                      .shortDescription = shortDescription, .own = {}};
        const int ownState = state;
        ZQRC rc;
        while ((limit == 0 || rows.size() < limit) && SQLFetch(select, cursor, rc) == 1) {
            rows.push_back({.id = id,
                            .updatedBy = updatedBy,
                            .updateTs = updateTs,
                            .name = name,
                            .shortDescription = shortDescription,
                            .own = cols.capture()});
        }
        id = own.id;
        updatedBy = own.updatedBy;
        updateTs = own.updateTs;
        name = own.name;
        shortDescription = own.shortDescription;
        state = ownState;
        return rc;
    }

    // Live objects per kind: each class's constructors add 1 after setting
    // type, its destructor subtracts 1.
    static std::atomic<unsigned> instCounter[kKinds];

private:
    // The list frame reads whole listings through fetchRows.
    friend class qmd::ListCursor;

    // Holds the metadata lock for one wrapper; released on the way out also
    // when the plain method throws.
    class Lock {
    public:
        ZQRC acquire() {
            ZQRC rc = semaphore->Acquire();
            held_ = rc == 0;
            return rc;
        }
        ZQRC release() {
            held_ = false;
            return semaphore->Release();
        }
        ~Lock() {
            if (held_) (void)semaphore->Release();  // a destructor cannot report
        }

    private:
        bool held_ = false;
    };

    // The logged-on user's id into updatedBy, when one is registered.
    void takeLoggedOnUser();
    // Runs the prepared insert; a new object draws its id first and again
    // after a duplicate id. idBuffer is the bound id parameter.
    ZQRC insertRow(ZQOdbcCursor& statement, const ZQSTRING& sql, const ZQSTRING& table,
                   const ZQSTRING& prefix, bool isNew, char* idBuffer);
};

template <class T>
bool DIRBase::registerKind(objectType kind) {
    static_assert(std::is_base_of_v<DIRBase, T>);
    return registerKind(
        kind, []() -> DIRBase* { return new T; },
        [](DIRBase& object, DIRId& id) -> ZQRC { return static_cast<T&>(object).retrieveId(id); });
}

template <class Call>
ZQRC DIRBase::sync(SyncName wrapper, Call&& call) {
    Lock lock;
    if (ZQRC rc = lock.acquire(); rc != 0) return rc.AddComment(ZQSTRING(wrapper.wrapper) + wrapper.acquire);
    ZQRC result = call();
    if (ZQRC rc = lock.release(); rc != 0) return rc.AddComment(ZQSTRING(wrapper.wrapper) + wrapper.release);
    return result;
}

template <class Call>
auto DIRBase::sync(SyncName wrapper, ZQRC& rc, Call&& call) -> decltype(call()) {
    using Result = decltype(call());
    Lock lock;
    if (ZQRC acquired = lock.acquire(); acquired != 0) {
        if (wrapper.report == SyncName::SetCode)
            rc.SetCode(acquired);
        else
            rc = acquired;
        rc.AddComment(ZQSTRING(wrapper.wrapper) + wrapper.acquire);
        return Result();
    }
    auto released = [&] {
        const ZQRC done = lock.release();
        if (done == 0 || wrapper.report == SyncName::AcquireOnly) return;
        if (wrapper.report == SyncName::SetCode)
            rc.SetCode(done);
        else
            rc = done;
        rc.AddComment(ZQSTRING(wrapper.wrapper) + wrapper.release);
    };
    if constexpr (std::is_void_v<Result>) {
        call();
        released();
    } else {
        Result result = call();
        released();
        return result;
    }
}

template <class Call>
auto DIRBase::syncQuiet(Call&& call) -> decltype(call()) {
    Lock lock;
    if (lock.acquire() != 0) return decltype(call())();
    return call();  // the lock's destructor releases
}

template <class Call>
auto DIRBase::syncQuiet(Call&& call, decltype(call()) unlocked) -> decltype(call()) {
    Lock lock;
    if (lock.acquire() != 0) return unlocked;
    return call();  // the lock's destructor releases
}
