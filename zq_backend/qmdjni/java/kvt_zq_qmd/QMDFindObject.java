package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native FindObject, the process's cache of the search attributes and operators: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDFindObject {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new, empty cache. */
    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    /** The process's cache, borrowed ("flags" 0), read on first use (its outcome in rc). */
    public static native QMDFindObject getInstance(ZQRC rc);
    /** An owning copy of the entry; an empty one, and the reason in rc, when there is none. */
    public static native QMDfindElement getFindInformation(String inputAttributeName, String IqmdClass, ZQRC rc);
    public static native String listFirstByAttribute(String iqmdclass, QMDFindIterator index, ZQRC rc);
    public static native String listNextByAttribute(String iqmdclass, QMDFindIterator index, ZQRC rc);
    public static native String listFirstByLogOper(QMDFindIterator index, ZQRC rc);
    public static native String listNextByLogOper(QMDFindIterator index, ZQRC rc);
}
