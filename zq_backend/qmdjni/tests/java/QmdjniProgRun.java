import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDProgFunc;
import kvt_zq_qmd.QMDProgParm;
import kvt_zq_qmd.QMDProgType;
import kvt_zq_qmd.QMDProgramType;
import kvt_zq_qmd.QMDUDPGrouping;

/**
 * The GUI's making of a program under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), trace
 * at the level QMDTRACE asks, store a group, a type and the definition named by the fourth argument
 * with two parameters, the second a PASSWORD whose value is QMDJNI_PARM_PASSWORD, then "commit"
 * (and read the definition back) or "hold" (leave it uncommitted and wait to be killed). Prints one
 * line per step, never a password.
 */
public final class QmdjniProgRun {
    private QmdjniProgRun() {}

    private static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    private static QMDProgParm parm(long orderNo, int type, String value) {
        QMDProgParm p = new QMDProgParm();
        p.peerInitialize();
        code(p.setOrderNo(orderNo));
        code(p.setParmDataType(type));
        code(p.setParmData(value));
        return p;
    }

    public static void main(String[] args) throws InterruptedException {
        QMDApp.setQMDTrace();
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniProgRun: logon=" + logon.getCode());
        String password = System.getenv("QMDJNI_PARM_PASSWORD");
        String name = args[3];

        QMDUDPGrouping group = new QMDUDPGrouping();
        group.peerInitialize();
        code(group.setName(name + " group"));
        QMDProgType type = new QMDProgType();
        type.peerInitialize();
        code(type.setName(name + " type"));
        code(type.setProgNum(4294967298L));
        QMDProgFunc definition = new QMDProgFunc();
        definition.peerInitialize();
        code(definition.setName(name));
        code(definition.setProgramName("zqprog"));
        System.out.println("QmdjniProgRun: create=" + code(group.create(true)) + "," + code(type.create(true)) + ","
                           + code(definition.create(true)) + " group=" + code(definition.setUDPGrouping(group))
                           + " type=" + code(definition.setProgTypeObj(type)));
        QMDProgParm plain = parm(1, 2, "alpha");
        QMDProgParm secret = parm(2, 3, password);
        Vector<QMDProgParm> parms = new Vector<>();
        parms.addElement(plain);
        parms.addElement(secret);
        System.out.println("QmdjniProgRun: parms=" + code(definition.setProgParmList(parms)));
        Vector<QMDProgParm> none = new Vector<>();
        System.out.println("QmdjniProgRun: populate=" + code(plain.populateProgParmList(none, definition))
                           + " vector=" + none.size());

        if (args[4].equals("hold")) {
            System.out.println("QmdjniProgRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }
        System.out.println("QmdjniProgRun: commit=" + code(QMDApp.commit()));
        QMDProgFunc read = new QMDProgFunc();
        read.peerInitialize();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        int retrieved = code(read.retrieve(name));
        Vector<QMDProgParm> stored = read.getProgParmList(rc);
        boolean same = stored.size() == 2 && password.equals(stored.elementAt(1).getParmData());
        QMDProgramType number = read.getProgType(rc);
        System.out.println("QmdjniProgRun: retrieve=" + retrieved + " parms=" + stored.size() + " password="
                           + (same ? "same" : "other") + " type=" + number.getValue() + " rc=" + rc.getCode());
        rc.peerFinalize();
        for (QMDProgParm p : new QMDProgParm[] {plain, secret}) p.peerFinalize();
        read.peerFinalize();
        definition.peerFinalize();
        type.peerFinalize();
        group.peerFinalize();
        System.out.println("QmdjniProgRun: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }
}
