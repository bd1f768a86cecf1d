package kvt_zq_qmd;

/**
 * Stands for the row buffer of a step select, which QMDBusinessView.buildSelect binds to the columns
 * of a QMDDIRSelect: "peer" is its handle in the binding's handle table (0: none), bit 0 of "flags"
 * says that this object owns it. A select to which it is bound keeps the buffer for as long as the
 * select lives, whenever this object is finalized.
 */
public class QMDBVBuffer {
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
}
