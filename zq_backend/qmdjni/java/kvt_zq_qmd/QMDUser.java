package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native ZQUser, a warehouse user: "peer" (QMDDIRBase's) is its handle in the binding's
 * handle table (0: none), bit 0 of "flags" says that this object owns it. The log-on pieces keep no
 * state of their own: retrieveByUserID reads the user, verifyPassword compares, lockOut and unLock
 * change this object until update stores it, setLoggedOnUser records the user for the process.
 */
public class QMDUser extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveByUserID(String userId);
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC retrieveDefault();
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);

    // Listings: this object is the cursor.
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native ZQRC listFirstBySecurityGroup(QMDSecurityGroup group);
    public native ZQRC listFirstByNotificationBV(QMDBusinessView step);
    public native ZQRC listFirstUnEncrypted();
    public native ZQRC listNextUnEncrypted();
    public native ZQRC listFirstEncryptedNonBinary();

    // Lock-out, in this object only until update.
    public native ZQRC lockOut();
    public native ZQRC unLock();

    public native ZQRC setUserid(String userid);
    /** The clear text goes to the library, which keeps a one-way verifier of it when the user is stored. */
    public native ZQRC setPassword(String password);
    public native ZQRC setEmailAddress(String address);
    public native ZQRC setMailServer(String server);
    public native ZQRC setContact(String contact);
    public native ZQRC setZQdefault(boolean isDefault);

    /** 3104 for a user never stored or read; the logged-on user then stays. The caller keeps user alive. */
    public static native ZQRC setLoggedOnUser(QMDUser user);
    /** A borrowed wrapper of the logged-on user; null when there is none. */
    public static native QMDUser getLoggedOnUser();
    public native boolean isLoggedOnUser();
    public native boolean verifyPassword(String password);
    public native boolean canUserAccessFunction(String functionName, ZQRC rc);

    public native String getUserid();
    public native String getEmailAddress();
    public native String getMailServer();
    public native String getContact();
    public native String getOldPassword();
    public native boolean getZQdefault();
    public native boolean isLocked();
    public native boolean isValid();

    public static native Vector<String> getMailServerList(ZQRC rc);
    /** Borrowed wrappers of the user's groups; null when the user has no such collection. */
    public native Vector<QMDSecurityGroup> getSecurityGroupList();
    /** Borrowed wrappers, valid until the next call of the same native rebuilds the list. */
    public native Vector<QMDInformationResource> getSourceIRLoggedOnList(ZQRC rc);
    public native Vector<QMDInformationResource> getTargetIRLoggedOnList(ZQRC rc);
}
