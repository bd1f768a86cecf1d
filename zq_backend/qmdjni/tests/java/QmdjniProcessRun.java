import java.util.Arrays;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDODBCCompatible;
import kvt_zq_qmd.QMDOLAPCube;
import kvt_zq_qmd.QMDProcess;

/**
 * The GUI's use of a process and a cube under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), then
 * "write" the process of the fifth argument's name with graphics bytes and the modeller's
 * positions, and a cube beside it, then "commit" or "hold" (leave them uncommitted and wait to be
 * killed); or "read" them back, list the processes and ask the compatible types. Prints one line
 * per step.
 */
public final class QmdjniProcessRun {
    private QmdjniProcessRun() {}

    static int code(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        return code;
    }

    static byte[] pattern(int length) {
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; ++i) bytes[i] = (byte) (i * 31 + i / 256);
        return bytes;
    }

    static String describe(byte[] bytes, byte[] expected) {
        if (bytes == null) return "null";
        return bytes.length + (Arrays.equals(bytes, expected) ? ":equal" : ":different");
    }

    public static void main(String[] args) throws InterruptedException {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniProcessRun: logon=" + code(logon));
        String name = args[4];
        byte[] graphics = pattern(4096);
        byte[] cubeGraphics = {9, 8, 7};
        QMDProcess process = new QMDProcess();
        process.peerInitialize();
        QMDOLAPCube cube = new QMDOLAPCube();
        cube.peerInitialize();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        if (args[3].equals("read")) {
            System.out.println("QmdjniProcessRun: retrieve=" + code(process.retrieve(name)));
            System.out.println("QmdjniProcessRun: graphics=" + describe(process.getGraphicsData(rc), graphics)
                               + "; positions=" + process.getGUIPositions(rc) + "; tables="
                               + process.getDRCount(rc) + "; rc=" + rc.getCode());
            System.out.println("QmdjniProcessRun: cube=" + code(cube.retrieve(name + " cube")) + "; bytes="
                               + describe(cube.getGraphicsData(rc), cubeGraphics));
            StringBuilder names = new StringBuilder();
            QMDProcess cursor = new QMDProcess();
            cursor.peerInitialize();
            int end;
            for (end = code(cursor.listFirst()); end == 0; end = code(cursor.listNext()))
                names.append(cursor.getName()).append(';');
            cursor.peerFinalize();
            System.out.println("QmdjniProcessRun: processes=" + names + " end=" + end);
            QMDODBCCompatible.getInstance().peerFinalize();
            System.out.println("QmdjniProcessRun: compatible=" + QMDODBCCompatible.isCompatible("CHAR", "VARCHAR") + ","
                               + QMDODBCCompatible.isCompatible("VARCHAR", "CHAR"));
        } else {
            code(process.setName(name));
            code(process.setGraphicsData(graphics.length, graphics));
            process.setGUIPositions("positions of " + name);
            System.out.println("QmdjniProcessRun: create=" + code(process.create(true)));
            code(cube.setName(name + " cube"));
            code(cube.setGraphicsData(cubeGraphics.length, cubeGraphics));
            System.out.println("QmdjniProcessRun: cube=" + code(cube.create(true)));
            if (args[5].equals("hold")) {
                System.out.println("QmdjniProcessRun: holding");
                System.out.flush();
                Thread.sleep(120_000);
                return;
            }
            System.out.println("QmdjniProcessRun: commit=" + code(QMDApp.commit()));
        }
        rc.peerFinalize();
        cube.peerFinalize();
        process.peerFinalize();
        System.out.println("QmdjniProcessRun: logoff=" + code(QMDApp.doDatabaseLogoff()));
    }
}
