package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native RelationCollectionBase, the related objects of one owner under one relation name and direction: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDRelationCollectionBase {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new collection of s (null name: ""), registered with s. */
    public native void peerInitialize(QMDDIRBase s, String name, boolean reverse, int tType, boolean uFlag);
    /** Frees an owned collection with its elements and the objects they loaded. */
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    public native ZQRC load();
    public native void unload();
    public native void dump();
    public native int entries(ZQRC rc);
    public native boolean containsId(QMDDIRId id, ZQRC rc);
    /** The collection's element, borrowed; null for none. */
    public native QMDRelationElement getElement(QMDDIRId id);
    public native QMDRelationElement getFirstElement(ZQRC rc);
    public native QMDRelationElement getNextElement(ZQRC rc);
    /** The related object, loaded on first use and borrowed; null at the end. */
    public native QMDDIRBase getFirstBase(ZQRC rc);
    public native QMDDIRBase getNextBase(ZQRC rc);
    public native ZQRC add(QMDDIRBase target, boolean relationOwnedFlag);
    public native ZQRC addDB(QMDDIRBase target, boolean relationOwnedFlag);
    public native ZQRC addLocal(QMDDIRBase target, boolean relationOwnedFlag);
    public native ZQRC destroy(QMDDIRBase target);
    public native ZQRC destroyDB(QMDDIRBase target);
    public native ZQRC destroyLocal(QMDDIRBase target);
    public native ZQRC destroyDBAll(QMDDIRId target);
    public native boolean getReverseFlag();
    public native String getRelationName();
}
