package kvt_zq_qmd;

/**
 * Stands for a native Map: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDMap {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }
}
