import java.lang.ref.Reference;
import java.util.ArrayList;
import java.util.List;
import java.util.Vector;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDAttribute;
import kvt_zq_qmd.QMDBusinessView;
import kvt_zq_qmd.QMDDIRBase;
import kvt_zq_qmd.QMDDIRId;
import kvt_zq_qmd.QMDDataResource;
import kvt_zq_qmd.QMDInformationResource;
import kvt_zq_qmd.QMDTimeStamp;

/**
 * The wrappers' finalizers under load, as a program of its own under the java launcher: log on
 * (arguments: database, schema prefix, database user, rounds; the password in QMDJNI_DB_PASSWORD),
 * store a source with a table of three columns, then 8 threads each make, use and drop wrappers
 * for the rounds asked: owning ones (steps, records, ids, time stamps, the owning copies natives
 * return), borrowed ones (the columns of a table read back) and the elements of the Vector that
 * hands them out, while 2 more threads call System.gc() and System.runFinalization(). The natives
 * that read the control database run one thread at a time, as its one connection needs; the rest
 * run at once. At the end every wrapper is dropped and the machine collects until every object
 * counter of the metadata library and the binding's live handles are back to where they stood
 * before the threads started (bounded). Prints "counters=back handles=n/n" or what stayed.
 */
public final class QmdjniFinalizerStress {
    private QmdjniFinalizerStress() {}

    static final int KINDS = 128;
    static final Object DATABASE = new Object();
    static final AtomicLong made = new AtomicLong();

    static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    static int[] counters() {
        int[] c = new int[KINDS];
        for (int i = 0; i < KINDS; ++i) c[i] = QMDDIRBase.getInstCounter(i);
        return c;
    }

    static String differences(int[] start, int[] now) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < KINDS; ++i)
            if (start[i] != now[i]) out.append(' ').append(QMDDIRBase.objectTypeToString(i)).append('=').append(start[i])
                                        .append("->").append(now[i]);
        return out.toString();
    }

    // One round of one thread; every other round finalises some wrappers itself, so that a
    // finalizer also meets wrappers whose "peer" is already 0.
    static void round(int thread, int n) {
        QMDBusinessView step = new QMDBusinessView();
        step.peerInitialize();
        step.setName("stress " + thread + "/" + n);
        if (!step.getName().equals("stress " + thread + "/" + n)) throw new IllegalStateException("step name");
        QMDDIRId id = step.getDIRId();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        rc.setCode(n);
        ZQRC copy = rc.addComment("round " + n);
        QMDTimeStamp stamp = new QMDTimeStamp();
        stamp.peerInitialize();
        QMDDIRId other = new QMDDIRId();
        other.peerInitialize(String.format("%010d", n));
        made.addAndGet(6);
        if (copy.getCode() != n || other.equals(id)) throw new IllegalStateException("copies");

        QMDDataResource table = new QMDDataResource();
        table.peerInitialize();
        Vector<QMDAttribute> columns;
        synchronized (DATABASE) {
            if (code(table.retrieve("stress source", "dbo.STRESS")) != 0) throw new IllegalStateException("retrieve");
            ZQRC listed = new ZQRC();
            listed.peerInitialize();
            columns = table.getAttributeList(listed);
            code(listed);
        }
        int names = 0;
        for (QMDAttribute column : columns) names += column.getName().length();
        if (columns.size() != 3 || names == 0) throw new IllegalStateException("columns");
        Reference.reachabilityFence(table);  // the columns are the table's: it lives while they are read
        made.addAndGet(2 + columns.size());
        if (n % 2 == 0) {
            step.peerFinalize();
            rc.peerFinalize();
            table.peerFinalize();
        }
    }

    static void store() {
        QMDInformationResource source = new QMDInformationResource();
        source.peerInitialize();
        code(source.setName("stress source"));
        code(source.setDbName("STRESSDB"));
        code(source.setDbType(1));
        int created = code(source.create(true));
        QMDDataResource table = new QMDDataResource();
        table.peerInitialize();
        code(table.setTableName("STRESS"));
        code(table.setSchemaName("dbo"));
        int tabled = code(source.createDataResource(table));
        int columns = 0;
        for (String name : new String[] {"A", "B", "C"}) {
            QMDAttribute column = new QMDAttribute();
            column.peerInitialize();
            code(column.setName(name));
            code(column.setODBCDataType("INTEGER"));
            code(column.setNativeDataType("INTEGER"));
            columns += code(table.createAttribute(column, true));
            column.peerFinalize();
        }
        System.out.println("QmdjniFinalizerStress: stored=" + created + "," + tabled + "," + columns + " commit="
                           + code(QMDApp.commit()));
        table.peerFinalize();
        source.peerFinalize();
    }

    static void collect() {
        System.gc();
        System.runFinalization();
    }

    public static void main(String[] args) throws InterruptedException {
        int logon = code(QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                                "", true));
        System.out.println("QmdjniFinalizerStress: logon=" + logon);
        store();
        int rounds = Integer.parseInt(args[3]);
        for (int i = 0; i < 3; ++i) collect();
        int[] start = counters();
        int handles = QMDApp.getLiveHandles();

        AtomicBoolean failed = new AtomicBoolean();
        AtomicBoolean done = new AtomicBoolean();
        List<Thread> workers = new ArrayList<>();
        for (int t = 0; t < 8; ++t) {
            final int thread = t;
            workers.add(new Thread(() -> {
                try {
                    for (int n = 0; n < rounds; ++n) round(thread, n);
                } catch (RuntimeException e) {
                    System.out.println("QmdjniFinalizerStress: thread " + thread + " failed: " + e);
                    failed.set(true);
                }
            }));
        }
        List<Thread> collectors = new ArrayList<>();
        for (int c = 0; c < 2; ++c)
            collectors.add(new Thread(() -> {
                while (!done.get()) {
                    collect();
                    try {
                        Thread.sleep(2);
                    } catch (InterruptedException e) {
                        return;
                    }
                }
            }));
        for (Thread t : collectors) t.start();
        for (Thread t : workers) t.start();
        for (Thread t : workers) t.join();
        done.set(true);
        for (Thread t : collectors) t.join();

        // Everything is dropped now: collect until the counters are back, for at most a minute.
        long deadline = System.nanoTime() + 60_000_000_000L;
        int[] now = counters();
        int live = QMDApp.getLiveHandles();
        while ((differences(start, now).length() > 0 || live != handles) && System.nanoTime() < deadline) {
            collect();
            Thread.sleep(10);
            now = counters();
            live = QMDApp.getLiveHandles();
        }
        String stayed = differences(start, now);
        System.out.println("QmdjniFinalizerStress: wrappers=" + made.get() + " counters="
                           + (stayed.isEmpty() ? "back" : "left" + stayed) + " handles=" + live + "/" + handles
                           + (failed.get() ? " failed" : ""));
        System.out.println("QmdjniFinalizerStress: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }
}
