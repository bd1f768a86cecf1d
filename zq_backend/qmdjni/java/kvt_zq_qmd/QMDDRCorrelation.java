package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native DRCorrelation: "peer" (QMDDIRBase's) is its handle in the binding's handle table
 * (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDDRCorrelation extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC retrieveByDRBV(QMDBusinessView ibv, QMDDataResource idr);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    /** The step's correlations, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirstByBV(QMDBusinessView ibv);
    public native ZQRC listNext();
    public native String getCorrelationName();
    public native ZQRC setCorrelationName(String input);
    /** Created, or loaded from the control database. */
    public native boolean isValid();
    /** The correlation's step, borrowed; null for none (and for a failed load, in rc). */
    public native QMDBusinessView getBusinessView(ZQRC rc);
    /** The correlation's table, borrowed; null for none (and for a failed load, in rc). */
    public native QMDDataResource getDataResource(ZQRC rc);
    public native ZQRC setBusinessViewRel(QMDBusinessView ibv);
    public native ZQRC setDataResourceRel(QMDDataResource idr);
}
