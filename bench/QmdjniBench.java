import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * The Java loops of the binding's benchmark (qmdjni_bench.cpp): a kind-R native of the probe and
 * an empty static native, each called n times from Java; a Vector result of the probe and a Vector
 * that Java fills with as many new objects.
 */
public final class QmdjniBench {
    private QmdjniBench() {}

    /** The baseline of a native call: registered by the benchmark, does nothing. */
    static native void empty();

    static void emptyLoop(int n) {
        for (int i = 0; i < n; ++i) empty();
    }

    /** n kind-R calls; the results are kept for release, which frees them outside the timing. */
    static void zqrcLoop(QmdjniProbe probe, ZQRC[] kept, int n) {
        for (int i = 0; i < n; ++i) kept[i] = probe.setNumber(i);
    }

    static void release(ZQRC[] kept, int n) {
        for (int i = 0; i < n; ++i) QmdjniProbe.finalizeRc(kept[i]);
    }

    static int items(QmdjniProbe probe) {
        return probe.getItems().size();
    }

    static int fill(int n) {
        Vector<QmdjniProbe> v = new Vector<>();
        for (int i = 0; i < n; ++i) v.addElement(new QmdjniProbe());
        return v.size();
    }
}
