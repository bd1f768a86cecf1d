package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native KeyMap, one column pair of a key: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDKeyMap extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC createKeyMaps(QMDDIRBase assocKey, Vector<QMDKeyMap> newList, Vector<QMDDIRId> PrimaryKAttributeList,
                                     Vector<QMDDIRId> ForeignKAttributeList);
    public native ZQRC listFirstByRef(QMDDIRBase objectAssc);
    public native ZQRC listNext();
    public native ZQRC removeKeyMaps(QMDDIRBase objAssc);
    public native ZQRC setOrderNo(long inputNo);
    public native long getOrderNo();
    public native ZQRC setPrimaryKeyAttribute(QMDAttribute pattr);
    public native ZQRC setForeignKeyAttribute(QMDAttribute pattr);
    public native QMDPrimaryKey getPrimaryKey(ZQRC rc);
    public native QMDForeignKey getForeignKey(ZQRC rc);
    public native QMDAttribute getPrimaryKeyAttribute(ZQRC rc);
    public native QMDAttribute getForeignKeyAttribute(ZQRC rc);
}
