package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native Subject, a subject area that groups steps and processes and that security
 * groups may see: "peer" (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0
 * of "flags" says that this object owns it.
 */
public class QMDSubject extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    /** The answer is in the code. */
    public native ZQRC isInUse();

    // Listings: this object is the cursor.
    public native ZQRC listFirst();
    public native ZQRC listFirstAccess();
    public native ZQRC listFirstByBV(QMDDIRId stepId);
    public native ZQRC listFirstByProcess(QMDDIRId processId);
    public native ZQRC listFirstBySG(QMDDIRId groupId);
    public native ZQRC listFirstByIR(QMDDIRId definitionId);
    public native ZQRC listNext();

    // Relation rows, written at once.
    public native ZQRC addBusinessView(QMDBusinessView step);
    public native ZQRC removeBusinessView(QMDBusinessView step);
    public native ZQRC addProcess(QMDProcess process);
    public native ZQRC removeProcess(QMDProcess process);
    public native ZQRC addSecurityGroup(QMDSecurityGroup group);
    public native ZQRC removeSecurityGroup(QMDSecurityGroup group);
    public native ZQRC createProcess(QMDProcess process);
    public native ZQRC retrieveProcess(String name, QMDProcess process);

    /** answer[0] is written in every call: true for any non-zero answer of the library. */
    public native ZQRC checkUserAccess(boolean[] answer);

    public native ZQRC setContact(String contact);
    public native String getContact();
    public native boolean isValid();
}
