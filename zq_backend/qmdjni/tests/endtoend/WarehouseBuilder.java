import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Vector;
import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDAgentSite;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDAttribute;
import kvt_zq_qmd.QMDAttributeLink;
import kvt_zq_qmd.QMDBVAlias;
import kvt_zq_qmd.QMDBVSchedule;
import kvt_zq_qmd.QMDBusinessView;
import kvt_zq_qmd.QMDDIRId;
import kvt_zq_qmd.QMDDRCorrelation;
import kvt_zq_qmd.QMDDataResource;
import kvt_zq_qmd.QMDForeignKey;
import kvt_zq_qmd.QMDInformationResource;
import kvt_zq_qmd.QMDKeyMap;
import kvt_zq_qmd.QMDMap;
import kvt_zq_qmd.QMDOLAPCube;
import kvt_zq_qmd.QMDPrimaryKey;
import kvt_zq_qmd.QMDProcess;
import kvt_zq_qmd.QMDProgFunc;
import kvt_zq_qmd.QMDProgParm;
import kvt_zq_qmd.QMDProgType;
import kvt_zq_qmd.QMDAggreFunc;
import kvt_zq_qmd.QMDSecurityGroup;
import kvt_zq_qmd.QMDStarSchema;
import kvt_zq_qmd.QMDSubject;
import kvt_zq_qmd.QMDUDPGrouping;
import kvt_zq_qmd.QMDUser;
import kvt_zq_qmd.QMDUserFunction;

/**
 * A warehouse administrator's work through the bound classes, as a program of its own under the
 * java launcher: log on as the default warehouse user (arguments: mode, data source, schema
 * prefix, database user, control database id; the database password in the first line of the file
 * that ZQ_PASSWORD_FILE names), then
 * <ul>
 *   <li>"build": one object of every type that a tag file carries, made through the natives only,
 *       committed; the agent site's, the source's connect and the PASSWORD parameter's secrets come
 *       from WAREHOUSE_SITE_PASSWORD, WAREHOUSE_CONNECT_PASSWORD and WAREHOUSE_PARM_PASSWORD;</li>
 *   <li>"dump": every object it reaches, one line each (type, names, key fields, relations), sorted,
 *       without passwords, which no tag file carries, and without a user's lock-out, which the import
 *       sets on purpose;</li>
 *   <li>"change": the step "Sum orders" renamed "Sum orders (renamed)" and the column NOTE added to
 *       the warehouse table FACT, committed.</li>
 * </ul>
 * A failed call ends the program with status 1 and the line "WarehouseBuilder: FAILED what code=n";
 * no password is ever printed.
 */
public final class WarehouseBuilder {
    private WarehouseBuilder() {}

    // The names: parentheses, quotes, a tab, a line feed and non-ASCII text among them.
    static final String GROUP = "Operators (north) 'day'";
    static final String SITE = "Agent \"one\" (ä)";
    static final String SOURCE = "Sales (EU)";
    static final String TARGET = "Warehouse";
    static final String STEP = "Sum orders";
    static final String RENAMED = "Sum orders (renamed)";
    static final String PUBLISH = "Publish\tß€ 'now'";
    static final String PROCESS = "Load (sales)";
    static final String REPORT = "Report sales";
    static final String SUBJECT = "Sales\nsubject";
    static final String PROGRAM_GROUP = "Rollups (daily)";
    static final String PROGRAM = "Rollup 'daily'";
    static final String STAR = "Sales star";

    static final class Failed extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Failed(String what) {
            super(what);
        }
    }

    // The record's code, the record freed; a code other than 0 ends the program.
    static void ok(String what, ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        if (code != 0) throw new Failed(what + " code=" + code);
    }

    static ZQRC newRc() {
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        return rc;
    }

    static String password(String variable) {
        String value = System.getenv(variable);
        if (value == null || value.isEmpty()) throw new Failed("no " + variable);
        return value;
    }

    public static void main(String[] args) throws IOException {
        if (System.getenv("QMDTRACE") != null) QMDApp.setQMDTrace();
        String secret = Files.readAllLines(Path.of(System.getenv("ZQ_PASSWORD_FILE")), StandardCharsets.UTF_8).get(0);
        ZQRC logon = QMDApp.doDatabaseLogon(args[1], args[4], args[2], args[3], secret, args[3], "", true);
        secret = null;
        try {
            ok("logon", logon);
            switch (args[0]) {
                case "build" -> {
                    new Build().run();
                    ok("commit", QMDApp.commit());
                }
                case "dump" -> {
                    List<String> lines = new Dump().run();
                    Collections.sort(lines);
                    StringBuilder out = new StringBuilder();
                    for (String line : lines) out.append(line).append('\n');
                    Files.writeString(Path.of(args[5]), out.toString(), StandardCharsets.UTF_8);
                }
                case "change" -> {
                    change();
                    ok("commit", QMDApp.commit());
                }
                default -> throw new Failed("mode " + args[0]);
            }
            ok("logoff", QMDApp.doDatabaseLogoff());
            System.out.println("WarehouseBuilder: " + args[0] + " done");
        } catch (Failed failure) {
            System.out.println("WarehouseBuilder: FAILED " + failure.getMessage());
            System.out.flush();
            System.exit(1);
        }
    }

    /**
     * The build on the process's control connection, rolled back: the binding's benchmark calls it
     * in its own virtual machine, beside the same objects made in C++.
     */
    static void buildRolledBack() {
        new Build().run();
        ok("rollback", QMDApp.rollback());
    }

    // --- change ------------------------------------------------------------------------------------

    static void change() {
        QMDBusinessView step = new QMDBusinessView();
        step.peerInitialize();
        ok("retrieve step", step.retrieve(STEP));
        ok("rename step", step.setName(RENAMED));
        ok("update step", step.update());
        QMDDataResource fact = new QMDDataResource();
        fact.peerInitialize();
        ok("retrieve FACT", fact.retrieve(TARGET, "dbo.FACT"));
        Build.column(fact, "NOTE", "VARCHAR", 40, 3);
        step.peerFinalize();
        fact.peerFinalize();
    }

    // --- build -------------------------------------------------------------------------------------

    static final class Build {
        QMDAgentSite site;
        QMDSecurityGroup group;
        QMDInformationResource source, target;
        QMDDataResource customers, orders, rates, fact, stage, lookup;
        QMDProgFunc program;
        QMDProcess load, report;
        QMDBusinessView sum, publish;

        void run() {
            security();
            sources();
            tables();
            keys();
            programs();
            processes();
            steps();
            cascades();
            starSchema();
        }

        void security() {
            site = new QMDAgentSite();
            site.peerInitialize();
            ok("site name", site.setName(SITE));
            ok("site text", site.setShortDescription("the agent host"));
            ok("site host", site.setSiteHostName("agent.example"));
            ok("site os", site.setSiteOS(8));
            ok("site user", site.setSiteUserId("agent"));
            ok("site module", site.setModuleName("zqagent"));
            ok("site password", site.setSitePassword(password("WAREHOUSE_SITE_PASSWORD")));
            ok("site create", site.create(true));

            group = new QMDSecurityGroup();
            group.peerInitialize();
            ok("group name", group.setName(GROUP));
            ok("group text", group.setShortDescription("warehouse group"));
            ok("group create", group.create(true));
            // The rights are the system's own: a group is given one of them (an import keeps no other).
            QMDUserFunction function = new QMDUserFunction();
            function.peerInitialize();
            ok("function", function.retrieve("UFOperations"));
            ok("group function", group.addUserFunction(function));

            QMDUser user = new QMDUser();
            user.peerInitialize();
            ok("user id", user.setUserid("OPER1"));
            ok("user name", user.setName("Operator One"));
            ok("user text", user.setShortDescription("runs the warehouse"));
            ok("user create", user.create(true));
            ok("group user", group.addUser(user));
        }

        QMDInformationResource definition(String name, String database, boolean warehouse) {
            QMDInformationResource ir = new QMDInformationResource();
            ir.peerInitialize();
            ok(name + " name", ir.setName(name));
            ok(name + " database", ir.setDbName(database));
            ok(name + " type", ir.setDbType(1));
            ok(name + " subtype", ir.setSubdbType(18));
            ok(name + " text", ir.setShortDescription("the " + name + " data"));
            ok(name + " warehouse", ir.setisWarehouse(warehouse));
            ok(name + " host", ir.setHostName(name.toLowerCase().replaceAll("[^a-z]", "") + ".example"));
            ok(name + " user", ir.setUserId(warehouse ? "writer" : "reader"));
            ok(name + " create", ir.create(true));
            ok(name + " site", ir.addAgentSite(site));
            return ir;
        }

        void sources() {
            source = definition(SOURCE, "SALESDB", false);
            // The connect secrets set through the binding: the password and a connect string that holds it.
            String connect = password("WAREHOUSE_CONNECT_PASSWORD");
            ok("source password", source.setPassword(connect));
            ok("source connect", source.setODBCConnectString("DSN=SALESDB;UID=reader;PWD=" + connect));
            ok("source update", source.update());
            ok("source group", group.addSourceIR(source));
            target = definition(TARGET, "WAREHOUSE", true);
            ok("target group", group.addTargetIR(target, true));
        }

        static QMDAttribute column(QMDDataResource table, String name, String type, int length, int position) {
            QMDAttribute c = new QMDAttribute();
            c.peerInitialize();
            ok(name + " name", c.setName(name));
            ok(name + " type", c.setODBCDataType(type));
            ok(name + " native type", c.setNativeDataType(type));
            ok(name + " length", c.setPrecDigits(length));
            ok(name + " position", c.setSeqNo(position));
            ok(name + " nulls", c.setIsNull(false));
            ok(name + " create", table.createAttribute(c, true));
            return c;
        }

        static QMDDataResource table(QMDInformationResource ir, String name, String... columns) {
            QMDDataResource t = new QMDDataResource();
            t.peerInitialize();
            ok(name + " table", t.setTableName(name));
            ok(name + " schema", t.setSchemaName("dbo"));
            ok(name + " text", t.setShortDescription("table " + name));
            ok(name + " create", ir.createDataResource(t));
            for (int i = 0; i < columns.length; i += 2)
                column(t, columns[i], columns[i + 1], 10, i / 2 + 1);
            return t;
        }

        QMDAttribute customersId, ordersCustId, ordersAmount, factId, factTotal, lookupId;

        void tables() {
            customers = table(source, "CUSTOMERS", "ID", "INTEGER", "NAME", "VARCHAR");
            orders = table(source, "ORDERS", "ID", "INTEGER", "CUSTID", "INTEGER", "AMOUNT", "DECIMAL");
            // A file of the source.
            rates = new QMDDataResource();
            rates.peerInitialize();
            ok("rates table", rates.setTableName("rates.txt"));
            ok("rates schema", rates.setSchemaName("files"));
            ok("rates type", rates.setFileType(1));
            ok("rates create", source.createDataResource(rates));
            column(rates, "CODE", "CHAR", 10, 1);
            fact = table(target, "FACT", "ID", "INTEGER", "TOTAL", "DECIMAL");
            // The step's target table keeps its editions: a step with schedules and cascades needs that.
            ok("FACT persistent", fact.makePersistent());
            ok("FACT editions", fact.setMaxEditions(5));
            ok("FACT update", fact.update());
            stage = table(target, "STAGE", "ID", "INTEGER");
            lookup = table(target, "LOOKUP", "ID", "INTEGER");
            customersId = find(customers, "ID");
            ordersCustId = find(orders, "CUSTID");
            ordersAmount = find(orders, "AMOUNT");
            factId = find(fact, "ID");
            factTotal = find(fact, "TOTAL");
            lookupId = find(lookup, "ID");
        }

        static QMDAttribute find(QMDDataResource table, String name) {
            ZQRC rc = newRc();
            Vector<QMDAttribute> columns = table.getAttributeList(rc);
            ok("columns of " + table.getTableName(), rc);
            for (QMDAttribute c : columns)
                if (c.getName().equals(name)) return c;
            throw new Failed("no column " + name);
        }

        static QMDKeyMap keyMap(String name, QMDAttribute primary, QMDAttribute foreign) {
            QMDKeyMap map = new QMDKeyMap();
            map.peerInitialize();
            ok(name + " name", map.setName(name));
            ok(name + " order", map.setOrderNo(1));
            ok(name + " create", map.create(true));
            ok(name + " primary column", map.setPrimaryKeyAttribute(primary));
            if (foreign != null) ok(name + " foreign column", map.setForeignKeyAttribute(foreign));
            return map;
        }

        void keys() {
            QMDPrimaryKey primary = new QMDPrimaryKey();
            primary.peerInitialize();
            ok("primary name", primary.setName("PK_CUSTOMERS"));
            ok("primary create", customers.createPrimaryKey(primary));
            ok("primary map", primary.insertKeyMap(keyMap("PK_CUSTOMERS_ID", customersId, null)));
            QMDForeignKey foreign = new QMDForeignKey();
            foreign.peerInitialize();
            ok("foreign name", foreign.setName("FK_ORDERS_CUSTOMERS"));
            ok("foreign create", orders.createForeignKey(foreign, primary));
            ok("foreign map", foreign.insertKeyMap(keyMap("FK_ORDERS_CUSTID", customersId, ordersCustId)));
        }

        static QMDProgParm parm(String name, long order, int type, String value) {
            QMDProgParm p = new QMDProgParm();
            p.peerInitialize();
            ok(name + " name", p.setName(name));
            ok(name + " order", p.setOrderNo(order));
            ok(name + " type", p.setParmDataType(type));
            ok(name + " value", p.setParmData(value));
            return p;
        }

        void programs() {
            QMDUDPGrouping programGroup = new QMDUDPGrouping();
            programGroup.peerInitialize();
            ok("program group name", programGroup.setName(PROGRAM_GROUP));
            ok("program group text", programGroup.setShortDescription("rolling up"));
            ok("program group type", programGroup.setGroupType(1));
            ok("program group create", programGroup.create(true));
            program = new QMDProgFunc();
            program.peerInitialize();
            ok("program name", program.setName(PROGRAM));
            ok("program file", program.setProgramName("rollup"));
            ok("program text", program.setShortDescription("rolls the day up"));
            ok("program create", program.create(true));
            QMDProgType type = new QMDProgType();
            type.peerInitialize();
            ok("program type", type.retrieveProgramNum(4));
            ok("program of type", program.setProgTypeObj(type));
            ok("program in group", program.setUDPGrouping(programGroup));
            ok("program site", program.insertAgentSite(site));
            ok("program target", program.insertStoreProcIR(target));
            Vector<QMDProgParm> parms = new Vector<>();
            parms.addElement(parm("DAYS", 1, 1, "1"));
            parms.addElement(parm("SECRET", 2, 3, password("WAREHOUSE_PARM_PASSWORD")));
            ok("program parameters", program.setProgParmList(parms));
        }

        QMDSubject subject;

        void processes() {
            subject = new QMDSubject();
            subject.peerInitialize();
            ok("subject name", subject.setName(SUBJECT));
            ok("subject contact", subject.setContact("sales team"));
            ok("subject create", subject.create(true));
            ok("subject group", subject.addSecurityGroup(group));
            load = process(PROCESS, "ops");
            report = process(REPORT, "reports");
            for (QMDDataResource t : new QMDDataResource[] {orders, fact, stage, lookup})
                ok("process table", load.addDataResource(t));
            ok("process group", load.addSecurityGroup(group));
            QMDBVSchedule schedule = schedule(4, 9, 5);
            ok("process schedule", load.createBVSchedule(schedule));
        }

        QMDProcess process(String name, String contact) {
            QMDProcess p = new QMDProcess();
            p.peerInitialize();
            ok(name + " name", p.setName(name));
            ok(name + " contact", p.setContact(contact));
            ok(name + " type", p.setProcessType(1));
            ok(name + " create", p.create(true));
            ok(name + " subject", subject.addProcess(p));
            return p;
        }

        static QMDBVSchedule schedule(int type, int hour, int minute) {
            QMDBVSchedule s = new QMDBVSchedule();
            s.peerInitialize();
            ok("schedule type", s.setSchedType(type));
            ok("schedule year", s.setYear(2004));
            ok("schedule month", s.setMonthOfYear(2));
            ok("schedule day", s.setDayOfMonth(3));
            ok("schedule hour", s.setHour(hour));
            ok("schedule minute", s.setMinute(minute));
            ok("schedule frequency", s.setFrequencyType(1));
            return s;
        }

        QMDBusinessView step(String name) {
            QMDBusinessView s = new QMDBusinessView();
            s.peerInitialize();
            ok(name + " name", s.setName(name));
            s.setBVType(2);
            ok(name + " create", s.create(true));
            ok(name + " in process", load.addBusinessView(s));
            return s;
        }

        void steps() {
            publish = step(PUBLISH);
            sum = step(STEP);
            ok("step text", sum.setShortDescription("sums the orders\nof a day"));
            ok("step source", sum.setSourceIR(source));
            ok("step target", sum.setTargetIR(target));
            ok("step target table", sum.setTargetResource(fact));
            ok("step input", sum.insertSourceResource(orders));
            ok("step program output", sum.insertUDPManagedDR(stage));
            ok("step hidden", sum.insertHiddenDR(lookup));
            ok("step site", sum.setAgentSite(site));
            ok("step notification", sum.insertNotificationSecurityGroup(group));

            QMDBVAlias alias = new QMDBVAlias();
            alias.peerInitialize();
            ok("alias name", alias.setName("Daily orders"));
            ok("alias", sum.createBVAlias(alias));

            QMDDRCorrelation correlation = new QMDDRCorrelation();
            correlation.peerInitialize();
            ok("correlation name", correlation.setCorrelationName("O"));
            ok("correlation create", correlation.create(true));
            ok("correlation step", correlation.setBusinessViewRel(sum));
            ok("correlation table", correlation.setDataResourceRel(orders));

            map(1, 2, null, ordersCustId, factId, correlation);
            map(2, 1, "SUM(O.AMOUNT)", null, factTotal, correlation);

            QMDAttributeLink link = new QMDAttributeLink();
            link.peerInitialize();
            ok("link name", link.setName("positive"));
            ok("link type", link.setLinkType(4));
            ok("link operator", link.setOperatorExp(">"));
            ok("link literal", link.setLiteral1("0"));
            ok("link create", sum.createAttributeLink(link));
            ok("link first", link.setAttribute1(ordersAmount));
            ok("link second", link.setAttribute2(ordersAmount));

            QMDAggreFunc aggregate = new QMDAggreFunc();
            aggregate.peerInitialize();
            ok("aggregate", sum.createBVAggreFunc(aggregate, program));
            ok("step schedule", sum.createBVSchedule(schedule(3, 6, 30)));

            QMDOLAPCube cube = new QMDOLAPCube();
            cube.peerInitialize();
            ok("cube name", cube.setName("Orders cube"));
            ok("cube create", cube.create(true));
            ok("cube step", sum.insertOLAPCube(cube));
            ok("step statement bytes", sum.setBLOBDATA(256, bytes(256, 3)));
            ok("step update", sum.update());
        }

        void map(int sequence, int type, String expression, QMDAttribute input, QMDAttribute output,
                 QMDDRCorrelation correlation) {
            QMDMap m = new QMDMap();
            m.peerInitialize();
            ok("map name", m.setName(output.getName()));
            ok("map sequence", m.setSeqNo(sequence));
            ok("map type", m.setTypeOfMap(type));
            ok("map transform", m.setTransName("T" + sequence));
            if (expression != null) ok("map expression", m.setExpression(expression));
            ok("map create", sum.createMap(m));
            if (input != null) ok("map input", m.setInputAttribute(input));
            ok("map output", m.setOutputAttribute(output));
            ok("map correlation", m.setCorrelationName(correlation.getDIRId()));
        }

        void cascades() {
            ok("step on success", sum.insertPostCascadeToBV(publish));
            ok("step on failure", sum.insertPostCascadeToBVFail(publish));
            ok("process step on success", load.insertPostCascadeToBV(publish));
            ok("process step on failure", load.insertPostCascadeToBVFail(publish));
            ok("process on success", load.insertPostCascadeToPR(report));
            ok("process on failure", load.insertPostCascadeToPRFail(report));
            ok("process always", load.insertPostCascadeToPRUnconditional(report));
            // The modeler's positions of the process's steps and tables.
            // The modeler's positions of the process's steps and tables, by object id.
            load.setGUIPositions("S:" + idOf(sum) + "10,20 D:" + idOf(fact) + "30,40 ");
            ok("process graphics", load.setGraphicsData(300, bytes(300, 7)));
            ok("process update", load.update());
        }

        void starSchema() {
            QMDStarSchema star = new QMDStarSchema();
            star.peerInitialize();
            ok("star name", star.setName(STAR));
            ok("star contact", star.setContact("analysts"));
            ok("star host", star.setHostDatabaseName("WAREHOUSE"));
            ok("star create", star.create(true));
            ok("star fact", star.addDataResource(fact));
            ok("star lookup", star.addDataResource(lookup));
            QMDAttributeLink link = new QMDAttributeLink();
            link.peerInitialize();
            ok("star link name", link.setName("fact to lookup"));
            ok("star link type", link.setLinkType(1));
            ok("star link operator", link.setOperatorExp("="));
            ok("star link create", link.create(true));
            ok("star link first", link.setAttribute1(factId));
            ok("star link second", link.setAttribute2(lookupId));
            ok("star link", star.addAttributeLink(link));
        }
    }

    // --- dump --------------------------------------------------------------------------------------

    static final class Dump {
        final List<String> lines = new ArrayList<>();

        List<String> run() {
            sites();
            groups();
            definitions();
            programs();
            subjects();
            steps();
            stars();
            return lines;
        }

        static String names(Vector<? extends kvt_zq_qmd.QMDDIRBase> objects) {
            List<String> names = new ArrayList<>();
            if (objects != null)
                for (kvt_zq_qmd.QMDDIRBase o : objects) names.add(o.getName());
            Collections.sort(names);
            return String.join(",", names);
        }

        static String table(QMDDataResource t) {
            return t == null ? "-" : t.getIRName() + "/" + t.getSchemaName() + "." + t.getTableName();
        }

        static String tables(Vector<QMDDataResource> list) {
            List<String> out = new ArrayList<>();
            if (list != null)
                for (QMDDataResource t : list) out.add(table(t));
            Collections.sort(out);
            return String.join(",", out);
        }

        static String column(QMDAttribute c) {
            return c == null ? "-" : c.getIRName() + "/" + c.getDRName() + "/" + c.getName();
        }

        void add(String line) {
            lines.add(line.replace("\n", "\\n").replace("\t", "\\t"));
        }

        void sites() {
            QMDAgentSite s = new QMDAgentSite();
            s.peerInitialize();
            for (ZQRC rc = s.listFirst(); end(rc); rc = s.listNext())
                add("SITE " + s.getName() + " | " + s.getShortDescription() + " | host=" + s.getSiteHostName() + " os="
                    + s.getSiteOS() + " user=" + s.getSiteUserId() + " module=" + s.getModuleName() + " default="
                    + s.getZQdefault());
        }

        void groups() {
            QMDSecurityGroup g = new QMDSecurityGroup();
            g.peerInitialize();
            for (ZQRC rc = g.listFirst(); end(rc); rc = g.listNext()) {
                add("GROUP " + g.getName() + " | " + g.getShortDescription() + " | functions=" + names(g.getUserFunctionList()) + " sources=" + names(g.getSourceIRList())
                    + " targets=" + names(g.getTargetIRList()));
            }
            QMDUserFunction f = new QMDUserFunction();
            f.peerInitialize();
            for (ZQRC rc = f.listFirst(); end(rc); rc = f.listNext())
                add("FUNCTION " + f.getName() + " | groups=" + names(f.getSecurityGroupList()));
        }

        void definitions() {
            QMDInformationResource ir = new QMDInformationResource();
            ir.peerInitialize();
            for (ZQRC rc = ir.listFirst(); end(rc); rc = ir.listNext()) {
                ZQRC list = newRc();
                add("DEFINITION " + ir.getName() + " | db=" + ir.getDbName() + " type=" + ir.getDbType() + "/"
                    + ir.getSubdbType() + " warehouse=" + ir.getisWarehouse() + " host=" + ir.getHostName() + " user="
                    + ir.getUserId() + " | " + ir.getShortDescription() + " | sites=" + names(ir.getAgentSiteList(list)));
                list.peerFinalize();
                QMDDataResource t = new QMDDataResource();
                t.peerInitialize();
                for (ZQRC trc = t.listFirstIR(ir.getName()); end(trc); trc = t.listNext()) tableLines(t);
                t.peerFinalize();
            }
        }

        void tableLines(QMDDataResource t) {
            ZQRC rc = newRc();
            QMDPrimaryKey pk = t.getPrimaryKey(rc);
            rc.peerFinalize();
            add("TABLE " + table(t) + " | file=" + t.getFileType() + " | " + t.getShortDescription() + " | primary="
                + (pk == null ? "-" : pk.getName()) + " foreign=" + names(t.getForeignKeyList()));
            QMDAttribute c = new QMDAttribute();
            c.peerInitialize();
            for (ZQRC crc = c.listFirstDR(t); end(crc); crc = c.listNext())
                add("COLUMN " + column(c) + " | " + c.getODBCDataType() + "/" + c.getNativeDataType() + " length="
                    + c.getPrecDigits() + " position=" + c.getSeqNo() + " nulls=" + c.getIsNull());
            c.peerFinalize();
            QMDKeyMap m = new QMDKeyMap();
            m.peerInitialize();
            if (pk != null) keyMaps(m, pk, "PRIMARY " + pk.getName());
            for (QMDForeignKey fk : t.getForeignKeyList()) {
                ZQRC prc = newRc();
                QMDPrimaryKey parent = fk.getPrimaryKey(prc);
                prc.peerFinalize();
                keyMaps(m, fk, "FOREIGN " + fk.getName() + " -> " + (parent == null ? "-" : parent.getName()));
            }
            m.peerFinalize();
        }

        void keyMaps(QMDKeyMap m, kvt_zq_qmd.QMDDIRBase key, String prefix) {
            List<String> maps = new ArrayList<>();
            for (ZQRC rc = m.listFirstByRef(key); end(rc); rc = m.listNext()) {
                ZQRC a = newRc(), b = newRc();
                maps.add(m.getName() + ":" + m.getOrderNo() + ":" + column(m.getPrimaryKeyAttribute(a)) + ":"
                         + column(m.getForeignKeyAttribute(b)));
                a.peerFinalize();
                b.peerFinalize();
            }
            Collections.sort(maps);
            add(prefix + " | maps=" + String.join(",", maps));
        }

        void programs() {
            QMDUDPGrouping g = new QMDUDPGrouping();
            g.peerInitialize();
            for (ZQRC rc = g.listFirstByType(false); end(rc); rc = g.listNext()) {
                add("PROGRAM GROUP " + g.getName() + " | " + g.getShortDescription() + " | type=" + g.getGroupType());
                QMDProgFunc p = new QMDProgFunc();
                p.peerInitialize();
                QMDDIRId id = g.getDIRId();
                for (ZQRC prc = p.listFirstByGrp(id); end(prc); prc = p.listNext()) {
                    if (p.getJQZDefined()) continue;
                    add("PROGRAM " + p.getName() + " | group=" + g.getName() + " file=" + p.getProgramName() + " | "
                        + p.getShortDescription() + " | sites=" + names(p.getAgentSiteList()) + " definitions="
                        + names(p.getStoreProcIRList()) + " parameters=" + parameters(p));
                }
                id.peerFinalize();
                p.peerFinalize();
            }
        }

        // Each parameter's name, order, type and value; a PASSWORD parameter's value is left out.
        static String parameters(kvt_zq_qmd.QMDUDPBaseFunc p) {
            ZQRC rc = newRc();
            Vector<QMDProgParm> parms = p.getProgParmList(rc);
            rc.peerFinalize();
            List<String> out = new ArrayList<>();
            if (parms != null)
                for (QMDProgParm parm : parms)
                    out.add(parm.getName() + ":" + parm.getOrderNo() + ":" + parm.getParmDataType() + ":"
                            + (parm.getParmDataType() == 3 ? "*" : parm.getParmData()));
            Collections.sort(out);
            return String.join(",", out);
        }

        void subjects() {
            QMDSubject s = new QMDSubject();
            s.peerInitialize();
            for (ZQRC rc = s.listFirst(); end(rc); rc = s.listNext()) {
                add("SUBJECT " + s.getName() + " | contact=" + s.getContact() + " | " + s.getShortDescription());
                QMDProcess p = new QMDProcess();
                p.peerInitialize();
                QMDDIRId id = s.getDIRId();
                for (ZQRC prc = p.listFirstBySubject(id); end(prc); prc = p.listNext()) process(p, s.getName());
                id.peerFinalize();
                p.peerFinalize();
            }
        }

        void process(QMDProcess p, String subject) {
            ZQRC rc = newRc();
            String positions = p.getGUIPositions(rc);
            rc.peerFinalize();
            ZQRC graphics = newRc();
            String layout = digest(p.getGraphicsData(graphics));
            graphics.peerFinalize();
            add("PROCESS " + p.getName() + " | subject=" + subject + " contact=" + p.getContact() + " type="
                + p.getProcessType() + " | positions=" + positions(positions) + " graphics=" + layout);
            QMDDIRId id = p.getDIRId();
            QMDBusinessView s = new QMDBusinessView();
            s.peerInitialize();
            List<String> steps = new ArrayList<>();
            for (ZQRC src = s.listFirstByProcess(id); end(src); src = s.listNext()) steps.add(s.getName());
            Collections.sort(steps);
            add("PROCESS " + p.getName() + " steps=" + String.join(",", steps));
            QMDDataResource t = new QMDDataResource();
            t.peerInitialize();
            List<String> tables = new ArrayList<>();
            for (ZQRC trc = t.listFirstByProcess(id); end(trc); trc = t.listNext()) tables.add(table(t));
            Collections.sort(tables);
            add("PROCESS " + p.getName() + " tables=" + String.join(",", tables));
            QMDSecurityGroup g = new QMDSecurityGroup();
            g.peerInitialize();
            List<String> groups = new ArrayList<>();
            for (ZQRC grc = g.listFirstByProcess(id); end(grc); grc = g.listNext()) groups.add(g.getName());
            add("PROCESS " + p.getName() + " groups=" + String.join(",", groups));
            schedules("PROCESS " + p.getName(), null, p);
            cascadeLines(p);
            id.peerFinalize();
        }

        // The positions text with each entry's step or table named in place of its object id.
        static String positions(String text) {
            StringBuilder out = new StringBuilder();
            for (String entry : text.split(" ")) {
                if (entry.length() < 12 || (!entry.startsWith("S:") && !entry.startsWith("D:"))) {
                    out.append(entry).append(' ');
                    continue;
                }
                QMDDIRId id = new QMDDIRId();
                id.peerInitialize(entry.substring(2, 12));
                String name;
                if (entry.startsWith("S:")) {
                    QMDBusinessView step = new QMDBusinessView();
                    step.peerInitialize();
                    name = end(step.retrieveId(id)) ? step.getName() : "?";
                    step.peerFinalize();
                } else {
                    QMDDataResource t = new QMDDataResource();
                    t.peerInitialize();
                    name = end(t.retrieveId(id)) ? table(t) : "?";
                    t.peerFinalize();
                }
                id.peerFinalize();
                out.append(entry, 0, 2).append('<').append(name).append('>').append(entry.substring(12)).append(' ');
            }
            return out.toString().trim();
        }

        void cascadeLines(QMDProcess p) {
            QMDProcess other = new QMDProcess();
            other.peerInitialize();
            String[] kinds = {"success", "failure", "always"};
            for (int kind = 0; kind < 3; ++kind) {
                ZQRC rc = kind == 0 ? other.listFirstByPostCascadeGUI(p)
                          : kind == 1 ? other.listFirstByPostCascadeFailGUI(p)
                                      : other.listFirstByPostCascadeUnconditionalGUI(p);
                List<String> to = new ArrayList<>();
                for (; end(rc); rc = other.listNext()) to.add(other.getName());
                Collections.sort(to);
                add("PROCESS " + p.getName() + " on " + kinds[kind] + "=" + String.join(",", to));
            }
            other.peerFinalize();
        }

        void schedules(String owner, QMDBusinessView step, QMDProcess process) {
            QMDBVSchedule s = new QMDBVSchedule();
            s.peerInitialize();
            List<String> out = new ArrayList<>();
            for (ZQRC rc = step != null ? s.listFirstbyBV(step) : s.listFirstbyProcess(process); end(rc);
                 rc = s.listNext())
                out.add(s.getSchedType() + "@" + s.getYear() + "-" + s.getMonthOfYear() + "-" + s.getDayOfMonth() + " "
                        + s.getHour() + ":" + s.getMinute() + " frequency=" + s.getFrequencyType());
            Collections.sort(out);
            add(owner + " schedules=" + String.join(",", out));
            s.peerFinalize();
        }

        void steps() {
            QMDBusinessView s = new QMDBusinessView();
            s.peerInitialize();
            for (ZQRC rc = s.listFirst(); end(rc); rc = s.listNext()) step(s);
        }

        void step(QMDBusinessView s) {
            ZQRC a = newRc(), b = newRc(), c = newRc(), d = newRc(), e = newRc();
            QMDInformationResource src = s.getSourceIR(a), tar = s.getTargetIR(b);
            QMDAgentSite site = s.getAgentSite(d);
            QMDAggreFunc aggregate = s.getAggreFunc(e);
            String n = "STEP " + s.getName();
            add(n + " | " + s.getShortDescription() + " | type=" + s.getBVType() + " source="
                + (src == null ? "-" : src.getName()) + " target=" + (tar == null ? "-" : tar.getName()) + " table="
                + table(s.getTargetResource(c)) + " site=" + (site == null ? "-" : site.getName()));
            for (ZQRC rc : new ZQRC[] {a, b, c, d, e}) rc.peerFinalize();
            ZQRC blob = newRc();
            add(n + " statement bytes=" + digest(s.getBLOBDATA(blob)));
            blob.peerFinalize();
            add(n + " inputs=" + tables(s.getInputDataResourceList()) + " program outputs="
                + tables(s.getUDPManagedOutputDRList()));
            QMDDataResource hidden = new QMDDataResource();
            hidden.peerInitialize();
            List<String> hiddenTables = new ArrayList<>();
            for (ZQRC rc = hidden.listFirstHiddenBV(s); end(rc); rc = hidden.listNext()) hiddenTables.add(table(hidden));
            add(n + " hidden=" + String.join(",", hiddenTables));
            hidden.peerFinalize();
            add(n + " aliases=" + names(s.getBVAliasList()));
            add(n + " on success=" + names(s.getPostCascadeToBVList()) + " on failure="
                + names(s.getPostCascadeToBVListFail()));
            QMDSecurityGroup g = new QMDSecurityGroup();
            g.peerInitialize();
            List<String> groups = new ArrayList<>();
            for (ZQRC rc = g.listFirstByNotificationBV(s); end(rc); rc = g.listNext()) groups.add(g.getName());
            add(n + " notify=" + String.join(",", groups));
            g.peerFinalize();
            if (aggregate != null)
                add(n + " program=" + aggregate.getProgramName() + " parameters=" + parameters(aggregate));
            List<String> maps = new ArrayList<>();
            for (QMDMap m : s.getMapList()) {
                ZQRC x = newRc(), y = newRc(), z = newRc();
                maps.add(m.getSeqNo() + ":" + m.getName() + ":" + m.getTypeOfMap() + ":" + m.getTransName() + ":"
                         + m.getExpression(x) + ":" + column(m.getInputAttribute(y)) + "->"
                         + column(m.getOutputAttribute(z)));
                for (ZQRC rc : new ZQRC[] {x, y, z}) rc.peerFinalize();
            }
            Collections.sort(maps);
            add(n + " maps=" + String.join(",", maps));
            add(n + " links=" + links(s.getAttributeLinkList()));
            schedules(n, s, null);
            QMDDRCorrelation corr = new QMDDRCorrelation();
            corr.peerInitialize();
            List<String> names = new ArrayList<>();
            for (ZQRC rc = corr.listFirstByBV(s); end(rc); rc = corr.listNext()) {
                ZQRC t = newRc();
                names.add(corr.getCorrelationName() + ":" + table(corr.getDataResource(t)));
                t.peerFinalize();
            }
            Collections.sort(names);
            add(n + " correlations=" + String.join(",", names));
            corr.peerFinalize();
        }

        static String links(Vector<QMDAttributeLink> list) {
            List<String> out = new ArrayList<>();
            if (list != null)
                for (QMDAttributeLink l : list) {
                    ZQRC x = newRc(), y = newRc(), z = newRc();
                    out.add(l.getName() + ":" + l.getLinkType() + ":" + l.getOperatorExp() + ":" + l.getLiteral1(x) + ":"
                            + column(l.getAttribute1(y)) + ":" + column(l.getAttribute2(z)));
                    for (ZQRC rc : new ZQRC[] {x, y, z}) rc.peerFinalize();
                }
            Collections.sort(out);
            return String.join(",", out);
        }

        void stars() {
            QMDStarSchema s = new QMDStarSchema();
            s.peerInitialize();
            for (ZQRC rc = s.listFirst(); end(rc); rc = s.listNext()) {
                ZQRC t = newRc(), l = newRc();
                add("STAR " + s.getName() + " | contact=" + s.getContact() + " host=" + s.getHostDatabaseName()
                    + " | tables=" + tables(s.getDataResourceList(t)) + " links=" + links(s.getAttributeLinkList(l)));
                t.peerFinalize();
                l.peerFinalize();
            }
        }
    }

    // Layout and statement bytes, every value from 0 to 255 among them: the side files' contents.
    static byte[] bytes(int length, int step) {
        byte[] out = new byte[length];
        for (int i = 0; i < length; ++i) out[i] = (byte) (i * step);
        return out;
    }

    // The bytes' length and sum, for the dump.
    static String digest(byte[] data) {
        if (data == null) return "none";
        long sum = 0;
        for (byte b : data) sum = sum * 31 + (b & 0xff);
        return data.length + ":" + Long.toHexString(sum);
    }

    static String idOf(kvt_zq_qmd.QMDDIRBase object) {
        QMDDIRId id = object.getDIRId();
        String value = id.getValue();
        id.peerFinalize();
        return value;
    }

    // True while a list step found a row; a code other than the list's end (3142) ends the program.
    static boolean end(ZQRC rc) {
        int code = rc.getCode();
        rc.peerFinalize();
        if (code == 0) return true;
        if (code == 3142) return false;
        throw new Failed("list code=" + code);
    }
}
