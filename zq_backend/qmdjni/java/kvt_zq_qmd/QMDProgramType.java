package kvt_zq_qmd;

/**
 * One program kind number, as QMDProgFunc.getProgType answers it: "peer" is the handle of a cell
 * that holds the number, one cell per distinct number for the life of the process (nothing to
 * free: the class has no peerFinalize); "flags" is 1.
 */
public class QMDProgramType {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** The number in the cell; 0 for a "peer" that holds no cell. */
    public native int getValue();
}
