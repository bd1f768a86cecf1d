import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDDataResource;

/**
 * The GUI's use of a table definition under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), load the
 * table of the fourth argument (the source's name) and fifth (the table's), then "write" a business
 * name (the sixth argument), SAP bytes and a CREATE statement and update it, then "commit" or
 * "hold" (leave it uncommitted and wait to be killed); or "read" it and list the source's tables.
 * Prints one line per step.
 */
public final class QmdjniDrRun {
    private QmdjniDrRun() {}

    static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    public static void main(String[] args) throws InterruptedException {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniDrRun: logon=" + code(logon));
        QMDDataResource table = new QMDDataResource();
        table.peerInitialize();
        System.out.println("QmdjniDrRun: retrieve=" + code(table.retrieve(args[3], args[4])));
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        if (args[5].equals("read")) {
            byte[] sap = table.getSAPParam(rc);
            StringBuilder bytes = new StringBuilder();
            if (sap != null) for (byte b : sap) bytes.append(b).append(',');
            System.out.println("QmdjniDrRun: business=" + table.getBusinessName() + "; sap=" + bytes + "; create="
                               + table.getCreateStmt(rc));
            StringBuilder names = new StringBuilder();
            QMDDataResource cursor = new QMDDataResource();
            cursor.peerInitialize();
            int end;
            for (end = code(cursor.listFirstIR(args[3])); end == 0; end = code(cursor.listNext()))
                names.append(cursor.getName()).append(';');
            System.out.println("QmdjniDrRun: tables=" + names + " end=" + end);
            Vector<String> schemas = QMDDataResource.getZQDefinedSchema(rc);
            System.out.println("QmdjniDrRun: schemas=" + schemas);
            cursor.peerFinalize();
        } else {
            code(table.setBusinessName(args[6]));
            code(table.setAutoGenCreateStmt(false));
            table.setCreateStmt("CREATE TABLE " + args[6]);
            code(table.setSAPParam(3, new byte[] {1, 2, 3, 4}));
            System.out.println("QmdjniDrRun: update=" + code(table.update()));
            if (args[7].equals("hold")) {
                System.out.println("QmdjniDrRun: holding");
                System.out.flush();
                Thread.sleep(120_000);
                return;
            }
            System.out.println("QmdjniDrRun: commit=" + code(QMDApp.commit()));
        }
        rc.peerFinalize();
        table.peerFinalize();
        System.out.println("QmdjniDrRun: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }
}
