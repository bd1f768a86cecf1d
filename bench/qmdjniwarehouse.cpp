/*
 * Builds one fixed warehouse in the control database through direct C++ calls and reports how many
 * objects it made, so the benchmark can compare the count with its own constant. One Build object
 * runs nine stages in sequence. Each stage leaves pointers in member fields for later stages to
 * link against, while Kept owns the objects behind those pointers until the build is over. The
 * first failing call stops everything and turns the result into -1. Nothing here commits or rolls
 * back; that is left to the caller. The user function UFOperations and the program type numbered 4
 * must be stored beforehand, because the build retrieves them instead of creating them.
 */
#include "qmdjniwarehouse.h"

#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "OLAPCube.h"
#include "PrimaryKey.h"
#include "Process.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "SecurityGroup.h"
#include "StarSchema.h"
#include "Subject.h"
#include "UDPGrouping.h"
#include "UserFunction.h"
#include "ZQUser.h"

namespace qmdjnibench {

namespace {

// Layout and statement bytes as the Java builder makes them.
std::vector<unsigned char> bytes(int length, int step) {
    std::vector<unsigned char> out(length);
    // The product is cut to its low eight bits, so the pattern wraps. With step 3, index 85 gives
    // 255 and index 86 gives 258, which is stored as 2.
    for (int i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(i * step);
    return out;
}

// Every object of the build, kept until the build ends as the Java program keeps its wrappers.
class Kept {
public:
    // Default-constructs a T and hands back a reference that stays valid as long as this Kept
    // lives. Growing the vector moves only the owning pointers, never the objects, so callers may
    // store the address in a field or pass it to other objects.
    template <class T>
    T& make() {
        auto object = std::make_unique<T>();
        // The reference has to be taken before the move below, which leaves the local pointer
        // empty.
        T& made = *object;
        objects_.push_back(std::move(object));
        return made;
    }

private:
    // Objects of different classes share one list through their common base. An object stays here
    // even when a later call on it fails, so no error path has to release anything.
    std::vector<std::unique_ptr<DIRBase>> objects_;
};

// Holds the state of a single build. The count and the pointers are never reset, so each build
// needs a new instance, as buildWarehouse makes.
class Build {
public:
    Build(const WarehouseSecrets& secrets) : secrets_(secrets) {}
    // The order is a dependency order: tables() needs the databases from sources(), steps() needs
    // the process from processes(), and cascades() needs the steps. Because && stops at the first
    // false, a stage never runs with pointers that an earlier failed stage left null.
    bool run() {
        return security() && sources() && tables() && keys() && programs() && processes() && steps() && cascades() &&
               starSchema();
    }
    // Meaningful only after run() returned true, since created() also counts failed calls. A full
    // build gives 3 from security, 2 from sources, 16 from tables, 4 each from keys, programs and
    // processes, 10 from steps and 2 from starSchema, 45 in all. Adding or removing an object here
    // means changing the benchmark's kWarehouseObjects too.
    int objects() const { return objects_; }

private:
    bool ok(const ZQRC& rc) { return rc == 0; }
    // Wraps the call that stores a new object, where ok() wraps setters, links and updates. Using
    // ok() for a create would leave the total one short, and the benchmark would report a failed
    // build.
    bool created(const ZQRC& rc) {
        ++objects_;
        return rc == 0;
    }

    bool security() {
        site_ = &kept_.make<AgentSite>();
        if (!ok(site_->setName("Agent \"one\" (ä)")) || !ok(site_->setShortDescription("the agent host")) ||
            !ok(site_->setSiteHostName("agent.example")) || !ok(site_->setSiteOS(OS_LINUX)) ||
            !ok(site_->setSiteUserId("agent")) || !ok(site_->setModuleName("zqagent")) ||
            !ok(site_->setSitePassword(secrets_.site)) || !created(site_->create(1)))
            return false;
        group_ = &kept_.make<SecurityGroup>();
        if (!ok(group_->setName("Operators (north) 'day'")) || !ok(group_->setShortDescription("warehouse group")) ||
            !created(group_->create(1)))
            return false;
        // Retrieved, not created, so it goes through ok() and stays out of the count. If the right
        // is not stored, the build ends here.
        UserFunction& function = kept_.make<UserFunction>();
        if (!ok(function.retrieve("UFOperations")) || !ok(group_->addUserFunction(&function))) return false;
        ZQUser& user = kept_.make<ZQUser>();
        return ok(user.setUserid("OPER1")) && ok(user.setName("Operator One")) &&
               ok(user.setShortDescription("runs the warehouse")) && created(user.create(1)) && ok(group_->addUser(&user));
    }

    // Creates a database definition and ties it to the agent site, which security() must have made
    // already. Returns null on the first failure; the half-made object then remains in kept_.
    InformationResource* definition(const char* name, const char* database, bool warehouse, const char* host,
                                    const char* user) {
        InformationResource& ir = kept_.make<InformationResource>();
        const bool made = ok(ir.setName(name)) && ok(ir.setDbName(database)) && ok(ir.setDbType(IR_DBTYPE_KVT_FAMILY)) &&
                          ok(ir.setSubdbType(IR_SDBTYPE_KVTFAMILY)) &&
                          ok(ir.setShortDescription(std::string("the ") + name + " data")) &&
                          ok(ir.setisWarehouse(warehouse)) && ok(ir.setHostName(host)) && ok(ir.setUserId(user)) &&
                          created(ir.create(1)) && ok(ir.addAgentSite(site_));
        return made ? &ir : nullptr;
    }

    bool sources() {
        // The benchmark's transfer list selects objects by names given in this class, among them
        // this one, Warehouse, Load (sales), Report sales, Sales star and Rollups (daily). A
        // renamed object has to be renamed in that list as well.
        source_ = definition("Sales (EU)", "SALESDB", false, "saleseu.example", "reader");
        // definition() has already created the row, so the password and connect string set now
        // need the update() that follows. The DSN and UID in the string repeat the database and
        // user passed to definition().
        if (!source_ || !ok(source_->setPassword(secrets_.connect)) ||
            !ok(source_->setODBCConnectString("DSN=SALESDB;UID=reader;PWD=" + secrets_.connect)) ||
            !ok(source_->update()) || !ok(group_->addSourceIR(source_)))
            return false;
        target_ = definition("Warehouse", "WAREHOUSE", true, "warehouse.example", "writer");
        return target_ && ok(group_->addTargetIR(target_, 1));
    }

    // Stores the column through its table, so the table must have been created first. The same
    // type name serves as both the ODBC and the native type.
    Attribute* column(DataResource& table, const char* name, const char* type, int length, int position) {
        Attribute& c = kept_.make<Attribute>();
        const bool made = ok(c.setName(name)) && ok(c.setODBCDataType(type)) && ok(c.setNativeDataType(type)) &&
                          ok(c.setPrecDigits(length)) && ok(c.setSeqNo(position)) && ok(c.setIsNull(0)) &&
                          created(table.createAttribute(&c, 1));
        return made ? &c : nullptr;
    }

    // Creates a table and its columns in the order given. If made is passed, it receives the
    // columns in that same order, so callers can pick them by index; after a null result it may
    // hold only some of them.
    DataResource* table(InformationResource& ir, const char* name, std::vector<std::pair<const char*, const char*>> columns,
                        std::vector<Attribute*>* made = nullptr) {
        DataResource& t = kept_.make<DataResource>();
        if (!ok(t.setTableName(name)) || !ok(t.setSchemaName("dbo")) ||
            !ok(t.setShortDescription(std::string("table ") + name)) || !created(ir.createDataResource(&t)))
            return nullptr;
        int position = 0;
        for (const auto& [column, type] : columns) {
            // The loop variable hides the member function of the same name, hence the explicit
            // this. The increment comes first, so positions start at 1: CUSTOMERS gets ID at 1 and
            // NAME at 2.
            Attribute* c = this->column(t, column, type, 10, ++position);
            if (!c) return nullptr;
            if (made) made->push_back(c);
        }
        return &t;
    }

    bool tables() {
        std::vector<Attribute*> customers, orders, fact, lookup;
        customers_ = table(*source_, "CUSTOMERS", {{"ID", "INTEGER"}, {"NAME", "VARCHAR"}}, &customers);
        orders_ = table(*source_, "ORDERS", {{"ID", "INTEGER"}, {"CUSTID", "INTEGER"}, {"AMOUNT", "DECIMAL"}}, &orders);
        if (!customers_ || !orders_) return false;
        // The comma-separated file is built by hand because table() sets no file type. It adds two
        // to the count, the file and its one column.
        DataResource& rates = kept_.make<DataResource>();
        if (!ok(rates.setTableName("rates.txt")) || !ok(rates.setSchemaName("files")) ||
            !ok(rates.setFileType(DataResource::Comma)) || !created(source_->createDataResource(&rates)) ||
            !column(rates, "CODE", "CHAR", 10, 1))
            return false;
        fact_ = table(*target_, "FACT", {{"ID", "INTEGER"}, {"TOTAL", "DECIMAL"}}, &fact);
        if (!fact_) return false;
        // The table already exists at this point, so the edition settings are written by the
        // update below.
        fact_->makePersistent();
        if (!ok(fact_->setMaxEditions(5)) || !ok(fact_->update(0))) return false;
        stage_ = table(*target_, "STAGE", {{"ID", "INTEGER"}});
        lookup_ = table(*target_, "LOOKUP", {{"ID", "INTEGER"}}, &lookup);
        if (!stage_ || !lookup_) return false;
        // The indexes follow the column lists above: orders[1] is CUSTID and orders[2] is AMOUNT.
        // Reordering a list silently changes which column the keys, maps and links use. The null
        // checks before this point guarantee that the vectors are full.
        customersId_ = customers[0];
        ordersCustId_ = orders[1];
        ordersAmount_ = orders[2];
        factId_ = fact[0];
        factTotal_ = fact[1];
        lookupId_ = lookup[0];
        return true;
    }

    // Stores the map first and attaches its attributes afterwards. A null foreign attribute is
    // allowed and skips that link, as for the primary key's own map.
    KeyMap* keyMap(const char* name, Attribute* primary, Attribute* foreign) {
        KeyMap& map = kept_.make<KeyMap>();
        const bool made = ok(map.setName(name)) && ok(map.setOrderNo(1)) && created(map.create(1)) &&
                          ok(map.setPrimaryKeyAttribute(primary)) && (!foreign || ok(map.setForeignKeyAttribute(foreign)));
        return made ? &map : nullptr;
    }

    bool keys() {
        PrimaryKey& primary = kept_.make<PrimaryKey>();
        if (!ok(primary.setName("PK_CUSTOMERS")) || !created(customers_->createPrimaryKey(&primary))) return false;
        KeyMap* pm = keyMap("PK_CUSTOMERS_ID", customersId_, nullptr);
        if (!pm || !ok(primary.insertKeyMap(pm))) return false;
        // The foreign key is created against the primary key object, so the primary key must come
        // first. Its map pairs CUSTOMERS.ID as the primary side with ORDERS.CUSTID as the foreign
        // side.
        ForeignKey& foreign = kept_.make<ForeignKey>();
        if (!ok(foreign.setName("FK_ORDERS_CUSTOMERS")) || !created(orders_->createForeignKey(&foreign, &primary)))
            return false;
        KeyMap* fm = keyMap("FK_ORDERS_CUSTID", customersId_, ordersCustId_);
        return fm && ok(foreign.insertKeyMap(fm));
    }

    ProgParm* parm(const char* name, long order, parmType type, const ZQSTRING& value) {
        ProgParm& p = kept_.make<ProgParm>();
        const bool made =
            ok(p.setName(name)) && ok(p.setOrderNo(order)) && ok(p.setParmDataType(type)) && ok(p.setParmData(value));
        // Counted by hand because a parameter has no create call of its own here; programs() hands
        // both to the program in one list.
        ++objects_;
        return made ? &p : nullptr;
    }

    bool programs() {
        UDPGrouping& group = kept_.make<UDPGrouping>();
        if (!ok(group.setName("Rollups (daily)")) || !ok(group.setShortDescription("rolling up")) ||
            !ok(group.setGroupType(static_cast<gType>(1))) || !created(group.create(true)))
            return false;
        program_ = &kept_.make<ProgFunc>();
        // Looked up by number further down, not created, so it is not counted. The lookup fails
        // unless a program type numbered 4 is already stored.
        ProgType& type = kept_.make<ProgType>();
        if (!ok(program_->setName("Rollup 'daily'")) || !ok(program_->setProgramName("rollup")) ||
            !ok(program_->setShortDescription("rolls the day up")) || !created(program_->create(true)) ||
            !ok(type.retrieveProgramNum(4)) || !ok(program_->setProgTypeObj(&type)) ||
            !ok(program_->setUDPGrouping(&group)) || !ok(program_->insertAgentSite(site_)) ||
            !ok(program_->insertStoreProcIR(target_)))
            return false;
        ProgParm* days = parm("DAYS", 1, NUMERIC, "1");
        ProgParm* secret = parm("SECRET", 2, PASSWORD, secrets_.parameter);
        if (!days || !secret) return false;
        // The list holds plain pointers and ends with this method; the parameters themselves
        // belong to kept_.
        ZQLIST<ProgParm*> parms;
        parms.append(days);
        parms.append(secret);
        return ok(program_->setProgParmList(&parms));
    }

    // Adds the new process to subject_, so the subject has to be created before the first call.
    Process* process(const char* name, const char* contact) {
        Process& p = kept_.make<Process>();
        const bool made = ok(p.setName(name)) && ok(p.setContact(contact)) && ok(p.setProcessType(1)) &&
                          created(p.create(1)) && ok(subject_->addProcess(&p));
        return made ? &p : nullptr;
    }

    // Only fills in a schedule; the caller passes it to createBVSchedule, whose result is the one
    // checked. Both schedules share the date 2004, month 2, day 3 and differ in type and time:
    // schedule(4, 9, 5) is set to hour 9, minute 5.
    BVSchedule& schedule(int type, int hour, int minute) {
        BVSchedule& s = kept_.make<BVSchedule>();
        (void)s.setSchedType(static_cast<BVSchedule::schedtype>(type));
        (void)s.setYear(2004);
        (void)s.setMonthOfYear(2);
        (void)s.setDayOfMonth(3);
        (void)s.setHour(hour);
        (void)s.setMinute(minute);
        (void)s.setFrequencyType(1);
        // Counted here because createBVSchedule is wrapped in ok(). Wrapping that call in
        // created() as well would count each schedule twice.
        ++objects_;
        return s;
    }

    bool processes() {
        subject_ = &kept_.make<Subject>();
        if (!ok(subject_->setName("Sales\nsubject")) || !ok(subject_->setContact("sales team")) ||
            !created(subject_->create(1)) || !ok(subject_->addSecurityGroup(group_)))
            return false;
        load_ = process("Load (sales)", "ops");
        report_ = process("Report sales", "reports");
        if (!load_ || !report_) return false;
        for (DataResource* t : {orders_, fact_, stage_, lookup_})
            if (!ok(load_->addDataResource(t))) return false;
        return ok(load_->addSecurityGroup(group_)) && ok(load_->createBVSchedule(&schedule(4, 9, 5)));
    }

    // Every step is added to load_, so processes() must have succeeded. The conditional binds more
    // loosely than &&, so the pointer is returned only when both the create and the add succeed.
    BusinessView* step(const char* name) {
        BusinessView& s = kept_.make<BusinessView>();
        if (!ok(s.setName(name))) return nullptr;
        s.setBVType(2);
        return created(s.create(1)) && ok(load_->addBusinessView(&s)) ? &s : nullptr;
    }

    // Takes its name from the output column, which must therefore not be null, while expression
    // and input may be. The attributes are linked by pointer but the correlation by its id.
    bool map(int sequence, int type, const char* expression, Attribute* input, Attribute* output,
             DRCorrelation& correlation) {
        Map& m = kept_.make<Map>();
        const bool set = ok(m.setName(output->getName())) && ok(m.setSeqNo(sequence)) &&
                         ok(m.setTypeOfMap(static_cast<Map::MAPTYPEN>(type))) &&
                         ok(m.setTransName("T" + std::to_string(sequence))) &&
                         (!expression || ok(m.setExpression(expression)));
        DIRId correlationId = correlation.getDIRId();
        return set && created(sum_->createMap(&m)) && (!input || ok(m.setInputAttribute(input))) &&
               ok(m.setOutputAttribute(output)) && ok(m.setCorrelationName(correlationId));
    }

    bool steps() {
        publish_ = step("Publish\tß€ 'now'");
        sum_ = step("Sum orders");
        if (!publish_ || !sum_) return false;
        if (!ok(sum_->setShortDescription("sums the orders\nof a day")) || !ok(sum_->setSourceIR(source_)) ||
            !ok(sum_->setTargetIR(target_)) || !ok(sum_->setTargetResource(fact_)) ||
            !ok(sum_->insertSourceResource(orders_)) || !ok(sum_->insertUDPManagedDR(stage_)) ||
            !ok(sum_->insertHiddenDR(lookup_)) || !ok(sum_->setAgentSite(site_)) ||
            !ok(sum_->insertNotificationSecurityGroup(group_)))
            return false;
        BVAlias& alias = kept_.make<BVAlias>();
        DRCorrelation& correlation = kept_.make<DRCorrelation>();
        if (!ok(alias.setName("Daily orders")) || !created(sum_->createBVAlias(&alias)) ||
            !ok(correlation.setCorrelationName("O")) || !created(correlation.create(1)) ||
            !ok(correlation.setBusinessViewRel(sum_)) || !ok(correlation.setDataResourceRel(orders_)))
            return false;
        // The two maps cover both forms. The first copies a column reference, CUSTID into the fact
        // table's ID, with no expression; the second has an expression and no input column. Its
        // prefix O is the correlation name set above, so the two must change together.
        if (!map(1, 2, nullptr, ordersCustId_, factId_, correlation) ||
            !map(2, 1, "SUM(O.AMOUNT)", nullptr, factTotal_, correlation))
            return false;
        AttributeLink& link = kept_.make<AttributeLink>();
        if (!ok(link.setName("positive")) || !ok(link.setLinkType(static_cast<attLinkType>(4))) ||
            !ok(link.setOperatorExp(">")) || !ok(link.setLiteral1("0")) || !created(sum_->createAttributeLink(&link)) ||
            !ok(link.setAttribute1(ordersAmount_)) || !ok(link.setAttribute2(ordersAmount_)))
            return false;
        AggreFunc& aggregate = kept_.make<AggreFunc>();
        OLAPCube& cube = kept_.make<OLAPCube>();
        // Evaluation runs left to right, so the schedule is made and counted only if the aggregate
        // was created. The byte vector is a temporary that lives until the whole return expression
        // ends, so its data is still valid during the final update().
        return created(sum_->createBVAggreFunc(&aggregate, program_)) &&
               ok(sum_->createBVSchedule(&schedule(3, 6, 30))) && ok(cube.setName("Orders cube")) &&
               created(cube.create(1)) && ok(sum_->insertOLAPCube(&cube)) &&
               ok(sum_->setBLOBDATA(256, bytes(256, 3).data())) && ok(sum_->update());
    }

    // Only links existing objects, so the count does not change.
    bool cascades() {
        if (!ok(sum_->insertPostCascadeToBV(publish_)) || !ok(sum_->insertPostCascadeToBVFail(publish_)) ||
            !ok(load_->insertPostCascadeToBV(publish_)) || !ok(load_->insertPostCascadeToBVFail(publish_)) ||
            !ok(load_->insertPostCascadeToPR(report_)) || !ok(load_->insertPostCascadeToPRFail(report_)) ||
            !ok(load_->insertPostCascadeToPRUnconditional(report_)))
            return false;
        // Each entry is a letter, a colon, the object's id, a number pair directly after the id,
        // and a closing space. The ids come from the stored step and table, so the text can be put
        // together only after both exist.
        load_->setGUIPositions("S:" + sum_->getDIRId().toString() + "10,20 D:" + fact_->getDIRId().toString() +
                               "30,40 ");
        return ok(load_->setGraphicsData(300, bytes(300, 7).data())) && ok(load_->update());
    }

    bool starSchema() {
        StarSchema& star = kept_.make<StarSchema>();
        // This link is stored by its own create(1) and then added to the star, whereas the one in
        // steps() is created through its step. Either way it counts once.
        AttributeLink& link = kept_.make<AttributeLink>();
        return ok(star.setName("Sales star")) && ok(star.setContact("analysts")) &&
               ok(star.setHostDatabaseName("WAREHOUSE")) && created(star.create(1)) &&
               ok(star.addDataResource(fact_)) && ok(star.addDataResource(lookup_)) && ok(link.setName("fact to lookup")) &&
               ok(link.setLinkType(static_cast<attLinkType>(1))) && ok(link.setOperatorExp("=")) &&
               created(link.create(1)) && ok(link.setAttribute1(factId_)) && ok(link.setAttribute2(lookupId_)) &&
               ok(star.addAttributeLink(&link));
    }

    // A reference, not a copy: the caller's secrets must outlive the Build.
    const WarehouseSecrets& secrets_;
    Kept kept_;
    int objects_ = 0;
    // The pointers from here down own nothing. They point into kept_, and each stays null until
    // its stage has set it.
    AgentSite* site_ = nullptr;
    SecurityGroup* group_ = nullptr;
    InformationResource *source_ = nullptr, *target_ = nullptr;
    DataResource *customers_ = nullptr, *orders_ = nullptr, *fact_ = nullptr, *stage_ = nullptr, *lookup_ = nullptr;
    Attribute *customersId_ = nullptr, *ordersCustId_ = nullptr, *ordersAmount_ = nullptr, *factId_ = nullptr,
              *factTotal_ = nullptr, *lookupId_ = nullptr;
    ProgFunc* program_ = nullptr;
    Subject* subject_ = nullptr;
    Process *load_ = nullptr, *report_ = nullptr;
    BusinessView *publish_ = nullptr, *sum_ = nullptr;
};

}  // namespace

// Returns the object count, or -1 if any checked call failed. The C++ objects are destroyed on
// return, while rows already written stay in the caller's open transaction, so the caller decides
// between commit and rollback.
int buildWarehouse(const WarehouseSecrets& secrets) {
    Build build(secrets);
    return build.run() ? build.objects() : -1;
}

}  // namespace qmdjnibench
