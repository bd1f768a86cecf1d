import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDDIRBase;
import kvt_zq_qmd.QMDDIRInsert;
import kvt_zq_qmd.QMDDIRSelect;

/**
 * The GUI's use of the persistence base under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), insert
 * a row of BVSCHEDULE named by the fourth argument with the hour of the fifth, then "commit" (and
 * read the rows of that hour back) or "hold" (leave the row uncommitted and wait to be killed).
 * Prints one line per step.
 */
public final class QmdjniDirRun {
    private QmdjniDirRun() {}

    public static void main(String[] args) throws InterruptedException {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniDirRun: logon=" + logon.getCode());
        int hour = Integer.parseInt(args[4]);
        QMDDIRInsert insert = QmdjniDirRows.insertOf(hour, 30);
        QmdjniDirRows.churn();
        QMDDIRBase row = new QMDDIRBase();
        row.peerInitialize();
        row.setName(args[3]).peerFinalize();
        System.out.println("QmdjniDirRun: insert=" + row.SQLInsert(true, insert, 0).getCode());
        if (args[5].equals("hold")) {
            System.out.println("QmdjniDirRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }
        System.out.println("QmdjniDirRun: commit=" + QMDApp.commit().getCode());
        QMDDIRSelect select = QmdjniDirRows.selectByHour(hour);
        System.out.println("QmdjniDirRun: select=" + QMDDIRBase.SQLSelect(select, 0).getCode());
        QMDDIRBase reader = new QMDDIRBase();
        reader.peerInitialize();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        StringBuilder read = new StringBuilder();
        while (reader.SQLFetch(select, 0, rc)) read.append(reader.getName()).append('/').append(select.getColValue(1)).append(';');
        System.out.println("QmdjniDirRun: read=" + read + " end=" + rc.getCode());
        System.out.println("QmdjniDirRun: logoff=" + QMDApp.doDatabaseLogoff().getCode());
    }
}
