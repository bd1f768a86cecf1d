package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native ForeignKey: "peer" (QMDDIRBase's) is its handle in the binding's handle table
 * (0: none), bit 0 of "flags" says that this object owns it. The Vectors of key-column pairs hold
 * QMDKeyMap objects, which stay the caller's; the id Vectors hold QMDDIRId objects.
 */
public class QMDForeignKey extends QMDKey {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC copy(QMDForeignKey src);
    public native ZQRC createKeyMaps(Vector<QMDKeyMap> newKmapList, Vector<QMDDIRId> PrimaryKAttributeList,
                                     Vector<QMDDIRId> ForeignKAttributeList);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native QMDDataResource getDataResource(ZQRC rc);
    public native QMDPrimaryKey getPrimaryKey(ZQRC rc);
    public native ZQRC insertKeyMap(QMDKeyMap keymap);
    public native ZQRC listFirstByDR(QMDDIRId drId);
    public native ZQRC listFirstByDRAlter(QMDDIRId drId);
    public native ZQRC listFirstByIR(QMDDIRId irId);
    public native ZQRC listNext();
    public native ZQRC removeKeyMaps();
    public native ZQRC resetNeedsAlter(QMDDIRId DRid);
    public native ZQRC setPrimaryKey(QMDPrimaryKey srcPKey);
    /** True when the library finds the same column pairs. */
    public native boolean compareKeyMaps(Vector<QMDKeyMap> compList, ZQRC rc);
}
