// ZQUser: a warehouse user, one row of the control table prefix.ZQUSER
// (object kind 9), registered for retrieval by kind: the person whom the
// GUI logs on, the server authenticates, steps notify, and security groups
// give rights and sources and targets.
//
// Passwords. The row keeps a one-way verifier of the password
// (passwordverifier.h) in BinaryPassword with `encrypted` 3: nobody who can
// read the table recovers a password from it, with or without the system
// key. Rows of older releases keep working: form 0 holds the password in
// clear in the older column, form 1 enciphered 8-bit text there, form 2
// the enciphered binary form (irsecrets.h). A load of an older row holds
// its password in clear in memory only, and the next store of the user
// (create or update) writes form 3. An object loaded from a form-3 row
// writes its verifier back unchanged. An empty password is a zero-length
// value, with `encrypted` as it was. No password, verifier or deciphered
// text goes into a trace line, a print or a failure record.
//
//   load     retrieve (by name), retrieveDefault, retrieveId,
//            retrieveByUserID (zquserload.cpp), and the listings
//            (zquserlists.cpp): the object is its own cursor; a listing
//            reads every matching row when it opens, so that the password
//            migration's updates between the calls change nothing in it.
//   store    create, update; destroyId deletes (zquserstore.cpp).
//   log-on   the logged-on user, verifyPassword, lockOut / unLock, the
//            rights check and the sync_ wrappers (zquserlogon.cpp).
//
// Texts are limited in UTF-16 units. Nothing commits: the unit of work is
// the caller's. Not thread-safe: threaded callers use the sync_ wrappers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class BusinessView;
class InformationResource;
class SecurityGroup;
struct ZQUserCols_t;

class ZQUser : public DIRBase {
public:
    // The longest texts the setters take, in UTF-16 units.
    static constexpr std::size_t kUseridUnits = 128;
    static constexpr std::size_t kPasswordUnits = 512;
    static constexpr std::size_t kEmailAddressUnits = 512;
    static constexpr std::size_t kContactUnits = 64;

    // The stored forms of the password (`encrypted`).
    enum PasswordForm : std::int16_t {
        ClearOldColumn = 0,      // the older column, in clear
        Enciphered8Bit = 1,      // the older column, enciphered 8-bit text
        EncipheredBinary = 2,    // BinaryPassword, the enciphered binary form
        OneWayVerifier = 3,      // BinaryPassword, a verifier of passwordverifier.h
    };

    ZQUser();
    // A user that goes away while it is logged on is logged off first.
    ~ZQUser() override;
    ZQUser(const ZQUser&) = delete;
    ZQUser& operator=(const ZQUser&) = delete;

    // --- record (ZQUser.cpp) --------------------------------------------------
    // A value over its limit is 3110 and the field keeps its value.
    ZQRC setUserid(const ZQSTRING& newUserid);
    // Kept in clear in memory until the next store writes its verifier.
    ZQRC setPassword(const ZQSTRING& newPassword);
    ZQRC setEmailAddress(const ZQSTRING& newAddress);
    ZQRC setMailServer(const ZQSTRING& newServer);
    ZQRC setContact(const ZQSTRING& newContact);
    ZQRC setZQdefault(int value);

    ZQSTRING getUserid() const { return userid; }
    // The older column as loaded: deciphered, or as stored by the
    // listings of unenciphered rows. The migration re-stores it.
    ZQSTRING getOldPassword() const { return oldPassword; }
    ZQSTRING getEmailAddress() const { return emailAddress; }
    ZQSTRING getMailServer() const { return mailServer; }
    ZQSTRING getContact() const { return contact; }
    int getZQdefault() const { return ZQdefault; }
    int getLockOutInd() const { return lockOutInd; }
    std::int16_t getEncrypted() const { return encrypted; }
    int isValid() const { return valid; }

    // The groups the user belongs to (User_TO_SecGr_Rel, the user the source).
    RelationCollection<SecurityGroup>* getSecurityGroupList() { return securityGroupList.get(); }
    // The steps that notify the user (BV_NOTIFY_USERS, the user the target).
    RelationCollection<BusinessView>* getNotifyBVList() { return notifyBVList.get(); }

    // --- loading (zquserload.cpp) -----------------------------------------------
    // 3142 when no row matches; a failed load changes no field.
    ZQRC retrieve(const ZQSTRING& nameparm);
    ZQRC retrieveDefault();
    ZQRC retrieveId(DIRId& usrid);
    // The user of the log-on id (exact, case counts; the first by object
    // id); 3142 and not stored when there is none.
    ZQRC retrieveByUserID(const ZQSTRING& in_userid);

    // --- storing (zquserstore.cpp) -----------------------------------------------
    // isnew 1 draws a new id, 0 keeps the object's. 3504 for a user id
    // another user has, 3105 for a row a unique index refuses. The user
    // counts as stored only when the insert succeeded.
    ZQRC create(int isnew);
    // 3104 while the user was neither loaded nor created; 3105 for a user
    // id another user has; 3119 when the row changed since it was read.
    ZQRC update();
    // Deletes the row of the id, with its relationship rows when destroyRel
    // is not 0. 3834 with nobody logged on, 3502 for the logged-on user.
    static ZQRC destroyId(DIRId& id, int destroyRel);

    // --- log-on, lock-out and rights (zquserlogon.cpp) -----------------------
    // The logged-on user of this process (the GUI's log-on sets it): a
    // stored user, which the caller keeps alive while it is registered.
    // Every insert and update then records its log-on id in updated_by.
    // 3104 for a user that holds no stored row (the registration stays);
    // null logs the user off.
    static ZQRC setLoggedOnUser(ZQUser* loggedUser);
    static ZQUser* getLoggedOnUser();
    int isLoggedOnUser() const;
    // 1 when the text is the user's password, unit for unit; an empty text
    // matches only an empty password. Slow by design for a stored verifier.
    int verifyPassword(const ZQSTRING& verpassword) const;
    // In memory only, until update.
    ZQRC lockOut();
    ZQRC unLock();
    // 1 when one of the user's groups holds the user function of the name
    // (exact); 0 otherwise, with rc the walk's outcome (3104 unstored).
    int canUserAccessFunction(const ZQSTRING& in_ufunname, ZQRC& rc);
    // Under DIRBase::semaphore; a lock that cannot be taken calls nothing:
    // its failure is returned, or (rights) is in rc with the answer 0.
    ZQRC sync_retrieveByUserID(const ZQSTRING& in_userid);
    int sync_canUserAccessFunction(const ZQSTRING& in_ufunname, ZQRC& rc);
    // Reads only this object, so it takes no lock: holding the one
    // metadata lock for a deliberately slow hash would stall every
    // metadata call of the server.
    int sync_verifyPassword(const ZQSTRING& verpassword) const;

    // --- listings (zquserlists.cpp) ----------------------------------------------
    // Each opens a listing (freeing one still open) and loads its first row:
    // 0, or 3142 when nothing matches.
    ZQRC listFirst();
    // The members of the group, the users the step notifies; 3106 for no
    // group or step (a listing still open stays).
    ZQRC listFirstBySecurityGroup(SecurityGroup* sg);
    ZQRC listFirstByNotificationBV(BusinessView* bv);
    // The password migration: rows of form 0, their older column as
    // stored; rows of form 1.
    ZQRC listFirstUnEncrypted();
    ZQRC listFirstEncryptedNonBinary();
    // The next row: 0, 3142 at the end (the listing closes), 3116 without
    // a listing. listNextUnEncrypted loads as listFirstUnEncrypted does.
    ZQRC listNext();
    ZQRC listNextUnEncrypted();

    // The sources (read access) and targets (write access) of the user's
    // groups, each once, in the order first met; they belong to the groups'
    // collections and stay valid until the next row is loaded. 3104 in rc
    // for an unstored user.
    std::vector<InformationResource*>* getSourceIRLoggedOnList(ZQRC& rc);
    std::vector<InformationResource*>* getTargetIRLoggedOnList(ZQRC& rc);
    // The mail servers of all users that name one, once per user, in order.
    static ZQLIST<ZQSTRING> getMailServerList(ZQRC& rc);

private:
    // How a row's older column is loaded: deciphered, or as stored.
    enum class Loader { Deciphered, AsStored };
    struct ListQuery;

    // ZQUser.cpp
    ZQRC setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit);
    // Forgets the password in clear (wiped) and the verifier.
    void forgetPassword();

    // zquserload.cpp
    // A row into the object, all or nothing: a key that cannot be read
    // leaves the object as it was.
    ZQRC loadRow(const rowcol::FetchedRow& row, Loader loader);
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, ZQUserCols_t& cols, bool& found);

    // zquserstore.cpp
    // The row's values; a password in clear becomes a new verifier.
    ZQRC rowValues(rowcol::Values& values, const char* method);
    // After a store: the verifier written is the object's password now.
    void stored(const rowcol::Values& values);
    // 0 when no other user than `self` has the user id, else failCode.
    ZQRC checkUserid(const DIRId* self, int failCode, const char* method);

    // zquserlists.cpp
    ZQRC openListing(const ListQuery& query);
    ZQRC nextListed(Loader loader);
    std::vector<InformationResource*>* resourceList(std::vector<InformationResource*>& list,
                                                    const char* method, ZQRC& rc,
                                                    RelationCollection<InformationResource>* (
                                                        SecurityGroup::*collection)());

    ZQSTRING userid;
    ZQSTRING oldPassword;
    int lockOutInd = 0;
    int ZQdefault = 0;
    int valid = 0;
    std::int16_t encrypted = ClearOldColumn;
    ZQSTRING password;     // in clear: set, or loaded from an older form
    std::string verifier;  // loaded from a form-3 row while no password is set
    ZQSTRING emailAddress;
    ZQSTRING mailServer;
    ZQSTRING contact;
    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupList;
    qmd::ListRows<rowcol::FetchedRow> listing;
    std::vector<InformationResource*> sourceIRList;
    std::vector<InformationResource*> targetIRList;
    std::unique_ptr<RelationCollection<BusinessView>> notifyBVList;

    // Written by the log-on only; any thread may read it.
    static std::atomic<ZQUser*> loggedOnUser;
};
