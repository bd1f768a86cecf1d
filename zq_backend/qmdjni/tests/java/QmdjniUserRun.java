import java.util.Arrays;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDSecurityGroup;
import kvt_zq_qmd.QMDStarSchema;
import kvt_zq_qmd.QMDSubject;
import kvt_zq_qmd.QMDUser;

/**
 * The GUI's management of a warehouse user under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), trace at
 * the level QMDTRACE asks, then with the user id of the fourth argument either "commit" or "hold" a
 * new user (password in QMDJNI_USER_PASSWORD) in a new group, a subject area of that group and a star
 * schema with 10 kB of layout bytes (hold: uncommitted, waiting to be killed), or "read" them back:
 * the password check, the logged-on user, the access to the subject area, the layout bytes, and a
 * lock-out stored and committed. Prints one line per step, never a password.
 */
public final class QmdjniUserRun {
    private QmdjniUserRun() {}

    static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    static byte[] layout() {
        byte[] bytes = new byte[10 * 1024];
        for (int i = 0; i < bytes.length; ++i) bytes[i] = (byte) (i * 7 + 3);
        return bytes;
    }

    public static void main(String[] args) throws InterruptedException {
        QMDApp.setQMDTrace();
        System.out.println("QmdjniUserRun: logon=" + code(QMDApp.doDatabaseLogon(args[0], "", args[1], args[2],
                System.getenv("QMDJNI_DB_PASSWORD"), "", "", true)));
        String userid = args[3];
        String password = System.getenv("QMDJNI_USER_PASSWORD");
        if (args[4].equals("read")) {
            read(userid, password);
        } else {
            write(userid, password, args[4].equals("hold"));
        }
        System.out.println("QmdjniUserRun: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }

    static void write(String userid, String password, boolean hold) throws InterruptedException {
        QMDUser user = new QMDUser();
        user.peerInitialize();
        code(user.setName("ZQJNI user " + userid));
        code(user.setUserid(userid));
        code(user.setPassword(password));
        QMDSecurityGroup group = new QMDSecurityGroup();
        group.peerInitialize();
        code(group.setName("ZQJNI group " + userid));
        QMDSubject subject = new QMDSubject();
        subject.peerInitialize();
        code(subject.setName("ZQJNI area " + userid));
        QMDStarSchema star = new QMDStarSchema();
        star.peerInitialize();
        code(star.setName("ZQJNI star " + userid));
        byte[] bytes = layout();
        code(star.setGraphicsData(bytes.length, bytes));
        System.out.println("QmdjniUserRun: create=" + code(user.create(true)) + "," + code(group.create(true)) + ","
                           + code(subject.create(true)) + "," + code(star.create(true)));
        System.out.println("QmdjniUserRun: links=" + code(group.addUser(user)) + ","
                           + code(subject.addSecurityGroup(group)));
        if (hold) {
            System.out.println("QmdjniUserRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }
        System.out.println("QmdjniUserRun: commit=" + code(QMDApp.commit()));
        user.peerFinalize();
        group.peerFinalize();
        subject.peerFinalize();
        star.peerFinalize();
    }

    static void read(String userid, String password) {
        QMDUser user = new QMDUser();
        user.peerInitialize();
        System.out.println("QmdjniUserRun: retrieve=" + code(user.retrieveByUserID(userid)) + " right="
                           + user.verifyPassword(password) + " longer=" + user.verifyPassword(password + "x")
                           + " locked=" + user.isLocked() + " groups=" + user.getSecurityGroupList().size());
        System.out.println("QmdjniUserRun: loggedon=" + code(QMDUser.setLoggedOnUser(user)) + " as="
                           + QMDUser.getLoggedOnUser().getUserid());
        QMDSubject subject = new QMDSubject();
        subject.peerInitialize();
        boolean[] access = {false};
        code(subject.retrieve("ZQJNI area " + userid));
        System.out.println("QmdjniUserRun: access=" + code(subject.checkUserAccess(access)) + "," + access[0]);
        QMDStarSchema star = new QMDStarSchema();
        star.peerInitialize();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        code(star.retrieve("ZQJNI star " + userid));
        System.out.println("QmdjniUserRun: layout=" + (Arrays.equals(star.getGraphicsData(rc), layout()) ? "same" : "other"));
        code(user.lockOut());
        System.out.println("QmdjniUserRun: lockout=" + code(user.update()) + " commit=" + code(QMDApp.commit()));
        rc.peerFinalize();
        star.peerFinalize();
        subject.peerFinalize();
        user.peerFinalize();
        System.out.println("QmdjniUserRun: after=" + (QMDUser.getLoggedOnUser() == null ? "none" : "some"));
    }
}
