package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native OLAPCube, a cube definition that steps use: "peer" (QMDDIRBase's) is its handle
 * in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDOLAPCube extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();
    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native boolean isValid();
    public native ZQRC listFirst();
    public native ZQRC listFirstByBV(QMDDIRId id);
    public native ZQRC listNext();
    public native String getContact();
    public native ZQRC setContact(String input);
    public native int getGraphicsDataLength(ZQRC rc);
    /** Exactly getGraphicsDataLength's bytes; null when either read leaves a code other than 0 in rc. */
    public native byte[] getGraphicsData(ZQRC rc);
    public native ZQRC setGraphicsData(int length, byte[] data);
    /** The steps that use the cube, borrowed; null when the cube has no collection (rc says why). */
    public native Vector<QMDBusinessView> getBusinessViewList(ZQRC rc);
}
