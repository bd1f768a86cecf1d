package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native UserFunction, a named right that security groups hold: "peer" (QMDDIRBase's)
 * is its handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDUserFunction extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    /** With withRelations the relation rows go first; a failure of either stops it. */
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native Vector<QMDSecurityGroup> getSecurityGroupList();
}
