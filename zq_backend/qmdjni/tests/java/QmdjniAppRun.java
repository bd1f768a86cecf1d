import kvt_zq_com.ZQEnv;
import kvt_zq_com.ZQRC;
import kvt_zq_com.ZQResolveMessage;
import kvt_zq_qmd.QMDApp;

/**
 * The GUI's use of the runtime classes and QMDApp under the java launcher: a record made, changed
 * and resolved, a variable read, and a program launched (the launch probe, whose path is the
 * first argument) whose exit status, output drain and signal come back. Prints one line per result.
 */
public class QmdjniAppRun {
    public static void main(String[] args) {
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        rc.setCode(1006);
        ZQRC copy = rc.addComment("seen by the GUI");
        ZQResolveMessage resolver = new ZQResolveMessage();
        resolver.peerInitialize();
        boolean resolved = !resolver.ResolveZQMessage(copy).isEmpty();
        System.out.println("QmdjniAppRun: code=" + copy.getCode() + " comment=" + copy.getComment() + " resolved="
                           + resolved + " domain=" + ZQRC.domainTypeToString(copy.getDomainType()));
        copy.peerFinalize();
        rc.peerFinalize();
        resolver.peerFinalize();
        System.out.println("QmdjniAppRun: variable=" + ZQEnv.getenv("QMDJNI_APP_RUN"));
        String probe = "\"" + args[0] + "\"";
        System.out.println("QmdjniAppRun: exit=" + QMDApp.launch(probe + " --out 2000000 --exit 7")
                           + " signal=" + QMDApp.launch(probe + " --signal 15")
                           + " missing=" + QMDApp.launch("/nonexistent/zq-program"));
        System.out.println("QmdjniAppRun: heap " + (QMDApp.getMemTotal() >= QMDApp.getMemUsage() ? "ok" : "wrong"));
    }
}
