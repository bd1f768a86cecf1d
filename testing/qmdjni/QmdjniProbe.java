import java.util.GregorianCalendar;
import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDTimeStamp;

/**
 * The probe: a wrapper class whose natives, registered by the test host and the benchmark (not
 * exported by libqmdjni.so), run every native kind of the binding over a native object that counts
 * the calls that reach it. Also natives that make the JNI faults that -Xcheck:jni must report.
 */
public class QmdjniProbe {
    int peer;
    int flags;

    native void peerInitialize();

    native void peerFinalize();

    /** The calls that reached the native object (a field read: counts nothing). */
    native int calls();

    // Argument kinds, each through a ZQRC result.
    native ZQRC setText(String text);

    native ZQRC setNumber(int number);

    native ZQRC setFlag(boolean flag);

    native ZQRC setLong(long number);

    native ZQRC setUnsigned(long number);

    native ZQRC link(QmdjniProbe other);

    native ZQRC linkOrNull(QmdjniProbe other);

    native boolean sameText(QmdjniProbe other);

    native ZQRC takeAll(Vector<QmdjniProbe> probes);

    native ZQRC takeTexts(Vector<String> texts);

    native ZQRC takeStamps(Vector<QMDTimeStamp> stamps);

    native ZQRC setBytes(byte[] bytes, int length);

    native ZQRC setDate(int year, int month, int day, int hours, int minutes, int seconds);

    native ZQRC makeItems(int count, int failAt);

    // Outcomes and failures.
    native ZQRC outcome(int code);

    native ZQRC throwing(int what);

    native int throwingValue(int what, ZQRC rc);

    native void report(ZQRC rc);

    // Array out-parameters: element 0 after the call, whatever its outcome.
    native ZQRC outInt(int code, int[] out);

    native ZQRC outLong(int code, long[] out);

    native ZQRC answer(int code, boolean[] out);

    native ZQRC outText(int code, String[] out);

    // Result kinds.
    native String getText();

    native String getTextCut();

    native long getSigned();

    native long getUnsigned();

    native boolean isFlagSet();

    native int getNumber();

    native QmdjniProbe getLinked();

    static native QmdjniProbe getInstance();

    native QMDTimeStamp getStamp();

    native Vector<QmdjniProbe> getItems();

    native Vector<String> getTexts();

    native byte[] getBytes();

    native GregorianCalendar getCalendar();

    /** Frees the records and stamps that the probe's natives make (their classes' peerFinalize). */
    static native void finalizeRc(ZQRC rc);

    static native void finalizeStamp(QMDTimeStamp stamp);

    // JNI faults that the checks report: for the host's own tests, not kinds.
    static native void useDeletedLocalRef();

    static native void skipExceptionCheck();

    static native void leakLocalRefs();

    static void nothing() {}

    /** A Vector whose addElement throws. */
    static final class AddThrows<E> extends Vector<E> {
        private static final long serialVersionUID = 1L;

        @Override
        public synchronized void addElement(E element) {
            throw new IllegalStateException("addElement");
        }
    }

    /** A Vector whose size throws. */
    static final class SizeThrows<E> extends Vector<E> {
        private static final long serialVersionUID = 1L;

        @Override
        public synchronized int size() {
            throw new IllegalStateException("size");
        }
    }
}
