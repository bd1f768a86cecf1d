package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native SearchCriteria, one condition of the find dialog: "peer" is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDSearchCriteria {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native String getAttributeName();
    public native ZQRC setAttributeName(String newname);
    public native String getOperatorExp();
    public native ZQRC setOperatorExp(String newOperatorExp);
    public native String getComparisionValue();
    public native ZQRC setComparisionValue(String newComparisonValue);
}
