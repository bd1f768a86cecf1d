import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDAttribute;
import kvt_zq_qmd.QMDDIRId;
import kvt_zq_qmd.QMDDataResource;

/**
 * The Java loops of the binding's benchmark (qmdjni_bench.cpp): a kind-R native of the probe and
 * an empty static native, each called n times from Java; a Vector result of the probe and a Vector
 * that Java fills with as many new objects; a stored table's columns as a Vector.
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

    /** The stored table of the id, owned by the result. */
    static QMDDataResource loadTable(String id) {
        QMDDataResource table = new QMDDataResource();
        table.peerInitialize();
        QMDDIRId key = new QMDDIRId();
        key.peerInitialize(id);
        ZQRC rc = table.retrieveId(key);
        int code = rc.getCode();
        rc.peerFinalize();
        key.peerFinalize();
        return code == 0 ? table : null;
    }

    static int columns(QMDDataResource table) {
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        Vector<QMDAttribute> list = table.getAttributeList(rc);
        rc.peerFinalize();
        return list == null ? -1 : list.size();
    }

    static void releaseTable(QMDDataResource table) {
        table.peerFinalize();
    }
}
