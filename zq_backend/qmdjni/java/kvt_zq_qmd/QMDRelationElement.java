package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native RelationElement, one related object of a collection: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDRelationElement {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize();
    /** An element of the id in the collection; neither may be null. */
    public native void peerInitialize(QMDDIRId idParm, QMDRelationCollectionBase parentParm);
    /** An element linked to the object (null allowed) in the collection (null allowed). */
    public native void peerInitialize(QMDDIRBase target, QMDRelationCollectionBase parentParm);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    /** An owning copy of the related object's id. */
    public native QMDDIRId getId();
    /** The related object, loaded by id on first use and borrowed; null on a failure (in rc). */
    public native QMDDIRBase getValue(ZQRC rc);
    public native void setSymmetricNull();
}
