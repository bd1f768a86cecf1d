import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDBusinessView;
import kvt_zq_qmd.QMDDIRId;

/**
 * The GUI's use of two steps under the java launcher, as a process of its own: log on (arguments:
 * database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), create the step
 * named by the fourth argument and one more that it cascades to on success, ask for a token's type,
 * then "commit" (and read the step back with its cascade) or "hold" (leave it uncommitted and wait to
 * be killed). Prints one line per step.
 */
public final class QmdjniStepRun {
    private QmdjniStepRun() {}

    private static QMDBusinessView step(String name) {
        QMDBusinessView step = new QMDBusinessView();
        step.peerInitialize();
        step.setName(name).peerFinalize();
        System.out.println("QmdjniStepRun: create=" + step.create(true).getCode());
        return step;
    }

    public static void main(String[] args) throws InterruptedException {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniStepRun: logon=" + logon.getCode());
        QMDBusinessView first = step(args[3]);
        QMDBusinessView next = step(args[3] + " next");
        System.out.println("QmdjniStepRun: cascade=" + first.insertPostCascadeToBV(next).getCode());
        String[] type = new String[1];
        long[] length = new long[1];
        ZQRC typed = QMDBusinessView.getTOKENDataTypeLen("&cur_mm", type, length);
        System.out.println("QmdjniStepRun: token=" + typed.getCode() + " " + type[0] + " " + length[0]);

        if (args[4].equals("hold")) {
            System.out.println("QmdjniStepRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }
        System.out.println("QmdjniStepRun: commit=" + QMDApp.commit().getCode());
        QMDDIRId id = first.getDIRId();
        QMDBusinessView read = new QMDBusinessView();
        read.peerInitialize();
        Vector<QMDBusinessView> cascades = null;
        int loaded = read.retrieveId(id).getCode();
        if (loaded == 0) cascades = read.getPostCascadeToBVList();
        System.out.println("QmdjniStepRun: retrieve=" + loaded + " name=" + read.getName() + " cascades="
                           + (cascades == null ? "none" : cascades.isEmpty() ? "0" : cascades.size() + " " + cascades.get(0).getName()));
        id.peerFinalize();
        for (QMDBusinessView s : new QMDBusinessView[] {read, first, next}) s.peerFinalize();
        System.out.println("QmdjniStepRun: logoff=" + QMDApp.doDatabaseLogoff().getCode());
    }
}
