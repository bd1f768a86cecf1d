package kvt_zq_com;

/**
 * Stands for a native ZQRC: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class ZQRC {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }
}
