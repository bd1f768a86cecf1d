package kvt_zq_qmd;

/**
 * Stands for a native conversionElement, a data-type conversion row: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDconversionElement {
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
    public native String getDatabaseType();
    public native String getNativeDataType();
    public native String getODBCEquivalent();
    public native boolean isPrecisionRequired();
    public native boolean isScaleRequired();
    public native boolean isPrecisionLength();
    public native long getDefaultPrecision();
    public native long getDefaultScale();
    public native boolean isTextApplicable();
    public native boolean isNullApplicable();
}
