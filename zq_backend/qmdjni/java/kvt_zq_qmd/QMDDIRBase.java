package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native DIRBase: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it. Its natives take the wrapper of any metadata
 * object as receiver. The cursor argument of the SQL natives is not read: the statements run on
 * the control connection that QMDApp.doDatabaseLogon opened.
 */
public class QMDDIRBase {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new, bare DIRBase. */
    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native String getName();
    public native ZQRC setName(String name);
    public native String getShortDescription();
    public native ZQRC setShortDescription(String text);
    /** The long description, read on first use; a failed read in rc. */
    public native String getLongDescription(ZQRC rc);
    public native void setLongDescription(String text);
    public native String getUpdateId();
    /** An owning copy of the update time stamp. */
    public native QMDTimeStamp getUpdateTs();
    /** An owning copy of the object id. */
    public native QMDDIRId getDIRId();
    public native int getType();
    /** true once inserted; false once read, and for an object that is neither. */
    public native boolean isCreated();
    public native String getDefaultName(ZQRC rc, boolean srcFlag, boolean copyFlag);

    /** The object's collection of the relation name and side, borrowed; null for none. */
    public native QMDRelationCollectionBase getCollection(String name, boolean reverseParm);
    public native void addCollection(QMDRelationCollectionBase c);
    public native ZQRC destroyRelations(QMDDIRId id);

    public native ZQRC SQLInsert(boolean isNew, QMDDIRInsert ins, int cursor);
    public native ZQRC SQLUpdate(QMDDIRInsert ins, int cursor);
    /** The next row of the select into this object; false at the end or on a failure (in rc). */
    public native boolean SQLFetch(QMDDIRSelect select, int cursor, ZQRC rc);
    public static native ZQRC SQLDeleteId(String tableName, QMDDIRId id, int cursor);
    public static native ZQRC SQLSelect(QMDDIRSelect select, int cursor);
    public static native ZQRC SQLSelectId(QMDDIRSelect select, QMDDIRId idParm, int cursor);

    /** A new object of the type loaded by id, owned by the result; null when the load failed (rc). */
    public static native QMDDIRBase retrieveIdBase(QMDDIRId id, int type, ZQRC rc);
    public static native boolean isNotFound(ZQRC rc);
    public static native String objectTypeToString(int t);
    public static native int objectTypeFromString(String s);
    /** Live native objects of the object type; 0 for an index outside the library's table. */
    public static native int getInstCounter(int index);
}
