package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native SecurityGroup: "peer" (QMDDIRBase's) is its handle in the binding's handle
 * table (0: none), bit 0 of "flags" says that this object owns it. The list natives make this object
 * the cursor; the Vector natives hand out borrowed wrappers of the group's collections.
 */
public class QMDSecurityGroup extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC retrieveDefault();
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    /** The answer is in the code: 0 when the group may be deleted. */
    public native ZQRC isInUse();

    // Listings: this object is the cursor.
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native ZQRC listFirstByUser();
    public native ZQRC listFirstByUserId(QMDDIRId userId);
    public native ZQRC listFirstBySubject(QMDDIRId subjectId);
    public native ZQRC listFirstByProcess(QMDDIRId processId);
    public native ZQRC listFirstByNotificationBV(QMDBusinessView step);
    public native ZQRC listFirstTargetIRAlpha(QMDDIRId targetId);
    public native ZQRC listFirstAccess(QMDInformationResource target);
    public native ZQRC listFirstAccess(QMDInformationResource target, QMDInformationResource source);
    public native ZQRC listFirstAccess2(QMDSubject subject, QMDInformationResource target);
    public native ZQRC listFirstAccessSrc(QMDInformationResource source);

    // Members: relation rows, written at once.
    public native ZQRC addUser(QMDUser user);
    public native ZQRC removeUser(QMDUser user);
    public native ZQRC addUserFunction(QMDUserFunction function);
    public native ZQRC removeUserFunction(QMDUserFunction function);
    public native ZQRC addSourceIR(QMDInformationResource source);
    public native ZQRC removeSourceIR(QMDInformationResource source);
    public native ZQRC addTargetIR(QMDInformationResource target, boolean bypassBVScreate);
    public native ZQRC removeTargetIR(QMDInformationResource target);

    /** answer[0] is written in every call: true only for the library's 1. */
    public native ZQRC checkBVUpdate(QMDInformationResource target, boolean[] answer);
    public native ZQRC checkSGSourceUse(QMDInformationResource source, boolean[] answer);

    public native ZQRC setContact(String contact);
    public native ZQRC setZQdefault(boolean isDefault);
    public native String getContact();
    public native boolean getZQdefault();
    public native boolean isValid();

    public native Vector<QMDBVSecurity> getBVSecurityList();
    public native Vector<QMDUser> getUserList();
    public native Vector<QMDInformationResource> getSourceIRList();
    public native Vector<QMDInformationResource> getTargetIRList();
    public native Vector<QMDUserFunction> getUserFunctionList();
}
