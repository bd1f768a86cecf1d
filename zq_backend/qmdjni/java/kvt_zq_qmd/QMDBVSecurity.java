package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native BVSecurity, the rights of a security group on a step: "peer" (QMDDIRBase's)
 * is its handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns
 * it. The add and remove natives change the object only; create or update stores them.
 */
public class QMDBVSecurity extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC update();
    public native ZQRC copy(QMDBVSecurity other);
    /** The linked step and group, borrowed; null for none (rc says why). */
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native QMDSecurityGroup getSecurityGroup(ZQRC rc);
    /** null: no step or group. */
    public native ZQRC setBusinessView(QMDBusinessView step);
    public native ZQRC setSecurityGroup(QMDSecurityGroup group);

    public native void addAESviewAuthority();
    public native void addReadAuthority();
    public native void addUpdateAuthority();
    public native void removeAESviewAuthority();
    public native void removeReadAuthority();
    public native void removeUpdateAuthority();
    public native boolean hasAESviewAuthority();
    public native boolean hasReadAuthority();
    public native boolean hasUpdateAuthority();
}
