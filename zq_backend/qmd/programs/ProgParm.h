// ProgParm: one parameter of a warehouse program, one row of the control
// table prefix.PROGPARM (object kind 18), registered for retrieval by kind.
// Its owner is a program definition (ProgFunc), a step's program (AggreFunc)
// or a triggered program (TrigFunc), linked by the owner's parameter
// relation (progrelations.h); a row with the keyword flag and no owner is a
// system parameter keyword ("&STEPNAME").
//
// The value: at most 3000 characters in parmDataLong; a longer one as the
// long text "parmDataXLong" (refused with 3110 beyond the long-text limit,
// never cut); a PASSWORD value only enciphered in BinaryPassword (its UTF-16
// units and a zero unit, at most 74 units), through the one cipher of the
// metadata secrets (irsecrets.h). A password value is never traced and
// never put in a failure record.
//
// Besides one parameter's life cycle (progparm.cpp) the class runs the
// lists of an owner's parameters and of the system keywords
// (progparmlists.cpp) and stores or removes an owner's whole list, each all
// or nothing inside the caller's unit of work (progparmbulk.cpp).
//
// Not thread-safe: threaded callers use sync_listFirstByRef and
// sync_listNext, or hold DIRBase::semaphore themselves (the cipher included).
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "enumTable.h"
#include "rowcolumns.h"
#include "rowlist.h"
#include "textbinding.h"

class BusinessView;
class TimeStamp;
class UDPBaseFunc;
class UDPInstance;
class ProgFunc;
class AggreFunc;
class TrigFunc;

// The data type of a parameter (enumeration domain 8).
enum parmType : std::int32_t { NUMERIC = 1, CHARACTER = 2, PASSWORD = 3 };

// The row buffer of a parameter select: its seven own columns.
struct PARMKVT2Cols_t : rowcol::RowBuffer {
    PARMKVT2Cols_t();
};

// The bound values of one parameter of the list insert, kept until the
// statement has run.
struct MULTICols_t {
    char id[DIRId::kLength + 1] = {};
    WideParameter updatedBy, name, shortDescription, parmData, value, typeText;
    SQLINTEGER orderNo = 0, progKey = 0, conditions = 0;
    std::string password;  // enciphered
    SQLLEN passwordLength = 0;
};

class ProgParm : public DIRBase {
public:
    // A value of at most this many characters is the short value.
    static constexpr std::size_t kShortValueChars = 3000;
    // The longest PASSWORD value: its enciphered form fills the column's 150 bytes.
    static constexpr std::size_t kPasswordUnits = 74;

    ProgParm();
    ~ProgParm() override;
    ProgParm(const ProgParm&) = delete;
    ProgParm& operator=(const ProgParm&) = delete;

    // --- the record -----------------------------------------------------------
    ZQRC setOrderNo(std::int32_t inputNo);
    ZQRC setZQProgKey(bool progKey);
    ZQRC setParmDataType(parmType inputType);
    // At most 3000 characters: the short value (a long value held before is
    // emptied and replaced in the table by the next create or update); more:
    // the long value.
    ZQRC setParmData(const ZQSTRING& inputData);
    // The short value, else the long value (read on first use after a load;
    // a failed read answers the empty text).
    ZQSTRING getParmData();
    std::int32_t getOrderNo() const { return orderNo; }
    parmType getParmDataType() const { return dataType; }
    int getZQProgKey() const { return progKey; }
    int isSuccessCondition() const { return success; }
    int isFailureCondition() const { return failure; }
    int isCompletionCondition() const { return completion; }
    void makeSuccessCondition() { success = 1; }
    void makeFailureCondition() { failure = 1; }
    void makeCompletionCondition() { completion = 1; }
    void resetSuccessCondition() { success = 0; }
    void resetFailureCondition() { failure = 0; }
    void resetCompletionCondition() { completion = 0; }
    int isValid() const { return valid; }

    // --- one parameter ----------------------------------------------------------
    // Marks the parameter stored only when its row and long value were written;
    // 3105 for an id taken, 3110 for a password of more than 74 units.
    ZQRC create(bool isNew);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    // 3142 when no row has the id (the parameter then counts as not stored).
    ZQRC retrieveId(DIRId& ID);
    ZQRC validateAttributes() { return ZQRC(); }
    // 3818 when owners of more than one kind hold the parameter.
    ZQRC validateRelationships();

    // --- lists: loaded into this object, one row per call, 3142 at the end ------
    ZQRC listFirstByRef(UDPBaseFunc* objectAssc);
    ZQRC listFirstByRefDesc(UDPBaseFunc* objectAssc);
    // The plain system keywords by order number; the "&PARENT." ones.
    ZQRC listFirstZQKeys();
    ZQRC listFirstZQKeysParent();
    // The parameters that name a notification e-mail server.
    ZQRC listFirstEmailServers();
    // 3116 with no list open.
    ZQRC listNext();
    ZQRC sync_listFirstByRef(UDPBaseFunc* objectAssc);
    ZQRC sync_listNext();

    // Appends a new parameter per parameter of the owner to list, by order
    // number; the caller owns them. 3106 for no owner.
    static ZQRC populateProgParmList(ZQLIST<ProgParm*>* list, UDPBaseFunc* refObject);
    // Stores every parameter of the list as a new row under an id of one
    // block of the control database's allocator, with one update time, and
    // links it to the owner; all or nothing. 3775 for an empty list, 3106
    // for no owner, a null entry or an owner of no parameter relation.
    ZQRC createProgParms(ZQLIST<ProgParm*>* newList, UDPBaseFunc* objectAssc);
    // Deletes every parameter of the owner, their long values and links;
    // all or nothing; an owner without parameters is success.
    ZQRC removeProgParm(UDPBaseFunc* objAssc);
    // Reads the long values that the stored parameters of the list hold in
    // the database and not yet in memory, under the ids they were loaded
    // with: a list stored again takes new ids (and a list put back on its
    // own program loses its old rows) before its long values are written.
    static ZQRC readLongValues(ZQLIST<ProgParm*>* list);

    // --- system keywords and e-mail servers ---------------------------------------
    ZQRC retrieveZQ(const ZQSTRING& name);
    ZQRC retrieveZQParmData(const ZQSTRING& parmData);
    // No keyword row is the back end's "no data" (secondary code 100).
    ZQRC deleteZQProgKeyEntries();
    // Each server once, in the order first met; rc 0 at the end of the list.
    static ZQLIST<ZQSTRING> getNotificationEmailServers(ZQRC& rc);

    // --- data type texts -----------------------------------------------------------
    static ZQSTRING parmTypeToString(long value);
    // 0 for a text that is none of them (case counts).
    static parmType parmTypeFromString(const ZQSTRING& enumString);
    ZQSTRING listFirstParmType();
    ZQSTRING listNextParmType();

    RelationCollection<ProgFunc>* getProgFuncRel() { return &definitionRel; }

    // --- the value for a run (tokensubstitution.cpp) ----------------------------------
    // The value with its tokens replaced by objectAssc, the instance that
    // owns the parameter, as UDPInstance::getTokenizedParm does (3106 for
    // none). A PASSWORD value comes out in clear: never trace it.
    ZQSTRING getTokenizedParmData(UDPInstance* objectAssc, BusinessView* assocBV, TimeStamp& tokenTS,
                                  long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc);
    // The same under DIRBase::semaphore, held for the whole substitution.
    ZQSTRING sync_getTokenizedParmData(UDPInstance* objectAssc, BusinessView* assocBV, TimeStamp& tokenTS,
                                       long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc);

protected:
    // Fills MultiColsp from inputAttr and binds its twelve values as
    // parameters bindNum + 1 to bindNum + 12 of the list insert (objNum: not used).
    static ZQRC BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, ProgParm& inputAttr,
                              const char* newid, int bindNum, MULTICols_t& MultiColsp, int objNum,
                              SQL_TIMESTAMP_STRUCT& updateTsStruct);
    // The long values of a stored list, rows of four at most per statement.
    static ZQRC parmDataXLongCreate(ZQLIST<ProgParm*>* newList);
    void populateProxy(const PARMKVT2Cols_t& cols);

private:
    // Inserts (isNew as SQLInsert takes it) or updates the row; no long value.
    ZQRC writeRow(int isNew, bool asUpdate, const char* method);
    // The own columns of create and update, the password enciphered.
    ZQRC rowValues(rowcol::Values& values, const char* method);
    // The enciphered password (empty for another type or an empty value);
    // 3110 beyond 74 units.
    ZQRC passwordBytes(std::string& bytes, const char* method);
    std::int32_t conditionBits() const { return success * 1 + failure * 2 + completion * 4; }
    // Opens a list on this object: the select on prefix.PROGPARM with the
    // condition, owner the id bound as parameter 1 (null: none), text a
    // text bound as parameter 1 (null: none).
    ZQRC openList(const ZQSTRING& condition, const DIRId* owner, const ZQSTRING* text,
                  const char* method);
    // Loads the next row of the open list: 3142 (with tokens when method
    // opens the list) at the end.
    ZQRC nextRow(const char* method, bool first);
    // A retrieve by one text condition, on a statement of its own.
    ZQRC retrieveBy(const char* condition, const ZQSTRING& value, SQLULEN size,
                    const ZQSTRING& token, const char* method);
    void forgetLoaded();

    std::int32_t orderNo = 0;
    ZQSTRING parmData;  // the older layout's value, written back unchanged
    int progKey = 0;
    ZQSTRING parmDataLong;
    int valid = 0;
    parmType dataType = CHARACTER;
    DIRString longValue;
    int success = 0;
    int failure = 0;
    int completion = 0;
    RowList list;
    std::unique_ptr<PARMKVT2Cols_t> listRow;
    DIRId listOwner;         // bound by the open list
    WideParameter listText;  // bound by the open list
    enumIterator typePosition;
    RelationCollection<ProgFunc> definitionRel;
    RelationCollection<TrigFunc> trigFuncRel;
    RelationCollection<AggreFunc> aggreFuncRel;
};
