package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native PrimaryKey: "peer" (QMDDIRBase's) is its handle in the binding's handle table
 * (0: none), bit 0 of "flags" says that this object owns it. The Vectors of key-column pairs hold
 * QMDKeyMap objects, which stay the caller's; the id Vectors hold QMDDIRId objects.
 */
public class QMDPrimaryKey extends QMDKey {
    public native void peerInitialize();
    public native void peerFinalize();
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native ZQRC insertKeyMap(QMDKeyMap keymap);
    public native ZQRC removeKeyMaps();
    public native ZQRC createKeyMaps(Vector<QMDKeyMap> newKmapList, Vector<QMDDIRId> PrimaryKAttributeList);
    /** True when the library finds the same column pairs. */
    public native boolean compareKeyMaps(Vector<QMDKeyMap> compList, ZQRC rc);
    public native QMDDataResource getDataResource(ZQRC rc);
}
