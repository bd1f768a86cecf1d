package kvt_zq_com;

/**
 * Stands for a native ZQResolveMessage: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class ZQResolveMessage {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }
}
