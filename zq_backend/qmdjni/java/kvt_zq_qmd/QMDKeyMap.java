package kvt_zq_qmd;

/**
 * Stands for a native KeyMap: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDKeyMap {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }
}
