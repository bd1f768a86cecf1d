package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native BVAlias, a view on a step's target table: "peer" (QMDDIRBase's) is its handle
 * in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDBVAlias extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    public native ZQRC retrieve(String nameParm);
    public native ZQRC retrieveId(QMDDIRId idParm);
    public native ZQRC update();
    /** The step whose target the alias shows, borrowed; null for none (rc says why). */
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native String getCreateStmt(ZQRC rc);
    public native String getDropStmt(ZQRC rc);
    public native boolean isValid();
}
