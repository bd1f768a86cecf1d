package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native Process, a group of steps and tables run as a whole: "peer" (QMDDIRBase's) is
 * its handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 * The object is the cursor of its lists: each listFirst loads the first process into it, listNext
 * the next.
 */
public class QMDProcess extends QMDDIRBase {
    // --- life cycle and storage ---
    public native void peerInitialize();
    public native void peerFinalize();
    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC retrieve(String name);
    public native ZQRC retrieve(String subjectName, String name);
    /** Deletes the process with its relation rows, whatever destroyRel says. */
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native boolean isValid();
    public native boolean validateTimeStamp();

    // --- lists ---
    public native ZQRC listFirst();
    public native ZQRC listFirstBySubject(QMDDIRId subjectID);
    public native ZQRC listFirstByBV(QMDDIRId bvId);
    public native ZQRC listFirstByIR(QMDDIRId irID);
    public native ZQRC listFirstBySG(QMDDIRId sgID);
    public native ZQRC listNext();
    public native ZQRC retrieveByProcessType(int iprocessType);

    // --- members ---
    public native ZQRC addBusinessView(QMDBusinessView ibv);
    public native ZQRC removeBusinessView(QMDBusinessView ibv);
    public native ZQRC addDataResource(QMDDataResource idr);
    public native ZQRC removeDataResource(QMDDataResource idr);
    public native ZQRC addSecurityGroup(QMDSecurityGroup isg);
    public native ZQRC removeSecurityGroup(QMDSecurityGroup isg);
    public native ZQRC createBVSchedule(QMDBVSchedule newSchedule);
    public native ZQRC deleteBVSchedule(QMDBVSchedule oldSchedule);
    /** Element 0 is true only when the logged-on user may use the process. */
    public native ZQRC checkUserAccess(boolean[] accessFlag);
    /** The number of tables of the process, read anew; a failed read in rc. */
    public native int getDRCount(ZQRC rc);

    // --- cascades ---
    public native ZQRC insertPostCascadeToBV(QMDBusinessView pcBVP);
    public native ZQRC insertPostCascadeToBVFail(QMDBusinessView pcBVP);
    public native ZQRC insertPostCascadeToBVUnconditional(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBV(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBVFail(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBVUnconditional(QMDBusinessView pcBVP);
    public native ZQRC insertPostCascadeToPR(QMDProcess pc);
    public native ZQRC insertPostCascadeToPRFail(QMDProcess pc);
    public native ZQRC insertPostCascadeToPRUnconditional(QMDProcess pc);
    public native ZQRC removePostCascadeToPR(QMDProcess pc);
    public native ZQRC removePostCascadeToPRFail(QMDProcess pc);
    public native ZQRC removePostCascadeToPRUnconditional(QMDProcess pc);
    public native ZQRC listFirstByPostCascadeGUI(QMDProcess parentPR);
    public native ZQRC listFirstByPostCascadeFailGUI(QMDProcess parentPR);
    public native ZQRC listFirstByPostCascadeUnconditionalGUI(QMDProcess parentPR);
    public native ZQRC listFirstByPostCascadeFromGUI(QMDProcess parentPR);
    public native ZQRC listFirstByPostCascadeFromFailGUI(QMDProcess parentPR);
    public native ZQRC listFirstByPostCascadeFromUnconditionalGUI(QMDProcess parentPR);

    // --- properties ---
    public native String getSubjectName();
    public native ZQRC setSubjectName(String input);
    public native String getContact();
    public native ZQRC setContact(String input);
    public native int getProcessType();
    public native ZQRC setProcessType(int input);
    public native boolean getScheduleActivated();
    public native ZQRC setScheduleActivated(boolean input);

    // --- graphics data and the modeller's positions ---
    public native int getGraphicsDataLength(ZQRC rc);
    /** Exactly getGraphicsDataLength's bytes; null when either read leaves a code other than 0 in rc. */
    public native byte[] getGraphicsData(ZQRC rc);
    /** Stores the first length bytes of data with the next create or update. */
    public native ZQRC setGraphicsData(int length, byte[] data);
    /** Held by the object until the next update; no statement runs. */
    public native void setGUIPositions(String positions);
    public native String getGUIPositions(ZQRC rc);
}
