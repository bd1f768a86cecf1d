// The field lists of the text forms, one Form per class, in the order the
// fields travel. Shared by the classes' members and the list tasks.
#pragma once

#include "cfgprofile.h"
#include "cfgprotocols.h"
#include "cfgrecords.h"
#include "cfgserverconfig.h"
#include "cfgsettings.h"
#include "cfgtests.h"
#include "textform.h"

namespace kvt::cfg {

// Fixes which fields of each class travel as text and in what order. Each fields() names its
// members once to an Io, and the same calls write them with TextWriter or fill them with
// TextReader. The text holds bare values with a separator behind each, no names and no class mark,
// so a changed order or an added field changes what existing texts mean. After a full read, commit
// moves the values from a temporary record into the caller's; most forms copy, while those with
// list pointers to look after may have a commit of their own.
template <>
struct Form<cfgString> : CopyCommit {
    // R is deduced as const when writing and as mutable when reading, so one body serves both.
    // This form lets a cfgString be a list element.
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r);
    }
};

// Also the element of a cfgCliDsn's list, so a field added here changes that class's text too.
template <>
struct Form<cfgINIparam> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.value);
    }
};

template <>
struct Form<cfgODBC> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.driver);
    }
};

template <>
struct Form<cfgDsnName> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
    }
};

template <>
struct Form<cfgDsn> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.alias);
    }
};

// The copying commit runs just before readText deletes the record it read, so the class's
// assignment has to give the target a list that outlives the source.
template <>
struct Form<cfgCliDsn> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.number(r.kind);
        // The list sits between other fields as its count and elements: two parameters travel as
        // 2, name, value, name, value, and the next field is r.text. A wrong count would therefore
        // shift what follows.
        io.template list<cfgINIparam>(r.params);
        io.text(r.text);
    }
};

// All 19 fields travel for every entry. An empty one still takes its separator, so the position
// alone tells the reader which field it has.
template <>
struct Form<cfgDB> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.dbname);
        io.text(r.name);
        io.text(r.path);
        io.text(r.intname);
        io.text(r.comment);
        io.number(r.codepage);
        io.text(r.nodename);
        io.text(r.gwNodename);
        // A zero character travels as an empty field and comes back as zero; a field of two
        // characters fails the read.
        io.ch(r.type);
        io.text(r.dbtype);
        io.number(r.authentication);
        io.text(r.principalname);
        io.number(r.catalogNodenum);
        io.number(r.nodenum);
        io.text(r.glbdbname);
        io.text(r.ar);
        io.text(r.tdb);
        io.text(r.parm);
        io.text(r.dcscomment);
    }
};

// The protocol details of a node.
template <>
struct Form<cfgLU> : CopyCommit {
    // A detail has no mark of its own in the text. The protocol code that the node writes in front
    // of it tells the reader which of these forms comes next.
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.localLuName);
        io.text(r.partnerLuName);
        io.text(r.mode);
    }
};
template <>
struct Form<cfgNETBIOS> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.number(r.adapter);
        io.text(r.nname);
    }
};
template <>
struct Form<cfgAPPN> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.networkId);
        io.text(r.partnerLuName);
        io.text(r.localLuName);
        io.text(r.tpName);
        io.text(r.mode);
        io.number(r.security);
        io.text(r.lanAddress);
        io.text(r.chgpwdLuName);
    }
};
// A host "hosta" with service "50000" and security 0 travels as those three fields. The service is
// a text, so a name does as well as a port number.
template <>
struct Form<cfgTCPIP> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.hostName);
        io.text(r.serviceName);
        io.number(r.security);
    }
};
template <>
struct Form<cfgCPIC> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.symDestName);
        io.number(r.security);
    }
};
template <>
struct Form<cfgIPXSPX> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.fileServer);
        io.text(r.objectName);
    }
};
template <>
struct Form<cfgLOCAL> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.instanceName);
    }
};
// The computer comes first here, whereas setNPIPEInfo takes the instance first.
template <>
struct Form<cfgNPIPE> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.computerName);
        io.text(r.instanceName);
    }
};

// A node: its fields, the protocol code, then the detail of that protocol
// (none for a code without one).
template <>
struct Form<cfgNode> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.comment);
        // Read into a local, not into the record: setProtocol has to set the code together with
        // the detail record that belongs to it.
        uint8_t protocol = r.protocol;
        io.number(protocol);
        // Has to be `if constexpr`, because TextWriter has no fail() and is handed a const record.
        if constexpr (Io::reading) {
            // After a failed read the local still holds the new record's own code, which must not
            // choose a detail.
            if (!io.ok()) return;
            // A code that setProtocol refuses fails the whole record, so the caller's node stays
            // as it was.
            if (r.setProtocol(protocol) != 0) return io.fail();
        }
        // Writer and reader branch on the same code and so agree on the number of fields. With a
        // code that has no case, remInstName follows the code directly.
        switch (protocol) {
        case CFG_PROTOCOL_LU: detail(io, r.lu); break;
        case CFG_PROTOCOL_NETBIOS: detail(io, r.netbios); break;
        case CFG_PROTOCOL_APPN: detail(io, r.appn); break;
        case CFG_PROTOCOL_TCPIP: detail(io, r.tcpip); break;
        case CFG_PROTOCOL_CPIC: detail(io, r.cpic); break;
        case CFG_PROTOCOL_IPXSPX: detail(io, r.ipxspx); break;
        case CFG_PROTOCOL_LOCAL: detail(io, r.local); break;
        case CFG_PROTOCOL_NPIPE: detail(io, r.npipe); break;
        default: break;
        }
        io.text(r.remInstName);
        io.text(r.wkstnName);
        io.number(r.platform);
        io.ch(r.nodeType);
        io.number(r.ldap);
    }

private:
    // A node without its detail record (memory ran out when it was set)
    // writes a new one's values.
    template <class Io, class D>
    static void detail(Io& io, D* const& record) {
        // The fields have to be there even without a record. For TCP/IP the reader expects three,
        // and if they were left out it would take remInstName for the host name.
        if (record) return Form<D>::fields(io, *record);
        D fresh;
        Form<D>::fields(io, fresh);
    }
};

template <>
struct Form<cfgNodeName> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
    }
};

// The text fields may hold "~", as in a parm of "a~b": only the separator ends a field.
template <>
struct Form<cfgDCS> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.number(r.structId);
        io.number(r.release);
        io.number(r.codepage);
        io.text(r.comment);
        io.text(r.name);
        io.text(r.tdb);
        io.text(r.ar);
        io.text(r.parm);
    }
};

template <>
struct Form<cfgDcsName> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
    }
};

// The two sizes are numbers, so an empty field there fails the read, while an empty name or path
// is accepted.
template <>
struct Form<cfgsSPMParms> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.number(r.logFileSize);
        io.number(r.maxResync);
        io.text(r.logPath);
    }
};

template <>
struct Form<cfgServerValues> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.instanceName);
        io.text(r.hostName);
        io.text(r.serviceName);
        // The port is a text here, so an empty one or one with leading zeros comes back exactly as
        // it was.
        io.text(r.portNumber);
        io.text(r.protocols);
        io.number(r.discover);
        io.text(r.discoverComm);
    }
};

// Like cfgServerValues but without the host name, six fields against seven. The two texts can't
// stand in for each other: read as this class, the other's host name would land in serviceName.
template <>
struct Form<cfgsUpdServerValues> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.instanceName);
        io.text(r.serviceName);
        io.text(r.portNumber);
        io.text(r.protocols);
        io.number(r.discover);
        io.text(r.discoverComm);
    }
};

// A variable KVTCOMM set to TCPIP travels as those two fields. A value that contains the separator
// makes the writer refuse the whole record.
template <>
struct Form<cfgReg> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.value);
    }
};

// Shared by the two parameter classes, so a change here alters both texts, and that of a
// cfgProfile, which carries a list of cfgDBMCFG. The commit reaches Form<T> through this base.
template <class P>
struct ParmForm : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.value);
        io.number(r.flag);
        io.number(r.attachFlag);
    }
};
template <>
struct Form<cfgDBMCFG> : ParmForm<cfgDBMCFG> {};
template <>
struct Form<cfgDBCCFG> : ParmForm<cfgDBCCFG> {};

// The one field list of both description classes; each needs all the members named here, though
// the classes themselves are unrelated to this template.
template <class P>
struct ParmInfoForm : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.number(r.token);
        io.text(r.type);
        // The bounds travel as integers of the member's own type; a value outside its range fails
        // the read instead of being cut.
        io.number(r.minimum);
        io.number(r.maximum);
        io.text(r.valueNames);
        io.text(r.defaultValue);
        io.text(r.description);
        io.number(r.updatable);
    }
};
template <>
struct Form<cfgDBMinfo> : ParmInfoForm<cfgDBMinfo> {};
template <>
struct Form<cfgDBCinfo> : ParmInfoForm<cfgDBCinfo> {};

template <>
struct Form<cfgSysInst> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.systemName);
        io.text(r.instanceName);
        io.text(r.instancePath);
        io.number(r.platformFamily);
    }
};

// With a single field, an element can be as short as one separator, the least that the reader's
// bound on a list's count allows for.
template <>
struct Form<cfgInst> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
    }
};

template <>
struct Form<cfgbTCPIP> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.hostName);
        io.text(r.serviceName);
        io.text(r.portNumber);
        io.text(r.ipAddress);
    }
};

template <>
struct Form<cfgbNETBIOS> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.number(r.adapter);
        io.text(r.hardwareAddr);
        io.text(r.nname);
    }
};

template <>
struct Form<cfgbIPXSPX> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.fileServer);
        io.text(r.objectName);
        io.text(r.ipxAddress);
    }
};

template <>
struct Form<cfgbNPIPE> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.computerName);
        io.text(r.instanceName);
    }
};

// APPC: every value; the two list references stay with the record they
// belong to and do not travel.
template <>
struct Form<cfgbAPPC> {
    // The members linkList and modeList are left out, which is why this form has its own commit
    // instead of CopyCommit.
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.number(r.reqType);
        io.text(r.symDestName);
        io.number(r.security);
        io.text(r.serverHwAddr);
        io.text(r.serverHostName);
        io.text(r.serverLUNetId);
        io.text(r.serverLUName);
        io.text(r.serverCPNetId);
        io.text(r.serverCPName);
        io.text(r.mode);
        io.text(r.sessionLimit);
        io.text(r.maxrusize);
        io.text(r.tpName);
        io.number(r.tpNameHex);
        io.number(r.runQuietMode);
        io.number(r.defaultLLU);
        io.text(r.localXIDBLK);
        io.text(r.localXIDNUM);
        io.text(r.localCPNetId);
        io.text(r.localCPName);
        io.text(r.localLUNetId);
        io.text(r.localLUName);
        io.text(r.localAdptAddr);
        io.number(r.linkType);
        io.number(r.reserved);
    }
    static void commit(cfgbAPPC& to, cfgbAPPC& from) {
        // The assignment would replace the target's two list pointers with those of the record
        // read, which readText deletes next. They are kept aside and put back, so the target still
        // refers to its own lists.
        cfgList<cfgString>* links = to.linkList;
        cfgList<cfgString>* modes = to.modeList;
        to = from;
        to.linkList = links;
        to.modeList = modes;
    }
};

// Also written in the middle of a cfgProfile, so a field added here moves the profile's later
// fields.
template <>
struct Form<cfgAPPCData> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.luName);
        io.text(r.luNetId);
        io.text(r.cpName);
        io.text(r.xidBlock);
        io.text(r.xidNumber);
        io.number(r.defaultLu);
        io.number(r.quietMode);
    }
};

template <>
struct Form<cfgNETBData> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.netbiosName);
    }
};

template <>
struct Form<cfgProfiled> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.number(r.kind);
        // One number per array element and no count in front, so the array's length is part of the
        // format: a longer array can't read an older text.
        io.bytes(r.flags);
    }
};

// A profile: its texts, kind and selection, its two lists and the local
// values. It owns its lists, so the commit trades them.
template <>
struct Form<cfgProfile> {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.name);
        io.text(r.remoteName);
        io.number(r.exportKind);
        // A nested record is written in place, with nothing to show where it starts or ends.
        Form<cfgProfiled>::fields(io, r.selection);
        // While reading, both lists are built in the temporary record; the caller's lists are not
        // touched before the commit.
        io.template list<cfgString>(r.aliasList);
        io.template list<cfgDBMCFG>(r.dbmParms);
        Form<cfgAPPCData>::fields(io, r.appc);
        Form<cfgNETBData>::fields(io, r.netbios);
    }
    // Copies member by member, so a field added to fields() has to be added here as well, or it is
    // read and then lost.
    static void commit(cfgProfile& to, cfgProfile& from) {
        to.name = from.name;
        to.remoteName = from.remoteName;
        to.exportKind = from.exportKind;
        to.selection = from.selection;
        // After the swap the temporary holds the caller's former lists, which go when readText
        // deletes it. A plain copy of the pointers would leave both records with the same lists.
        std::swap(to.aliasList, from.aliasList);
        std::swap(to.dbmParms, from.dbmParms);
        to.appc = from.appc;
        to.netbios = from.netbios;
    }
};

// A connection test travels with its texts, not with its connection.
template <class T>
struct TestForm : CopyCommit {
    // Serves both test classes, whose texts therefore have the same eight fields; the caller's
    // type or the task number tells them apart.
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.dbAlias);
        io.text(r.userID);
        io.text(r.userPW);
        io.text(r.newPW);
        io.number(r.bindListOption);
        io.number(r.nodeNumber);
        io.text(r.msgString);
        io.text(r.msgExpln);
    }
};
template <>
struct Form<cfgCLItest> : TestForm<cfgCLItest> {};
template <>
struct Form<cfgCLPtest> : TestForm<cfgCLPtest> {};

// The message travels along with the data source and the user, so a finished test can be passed on
// with its result.
template <>
struct Form<cfgbODBC> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.dsn);
        io.text(r.userID);
        io.text(r.userPW);
        io.text(r.msgText);
    }
};

// A single field, as in cfgbOLEDB below: the text doesn't say which of the two it came from, so
// the reader has to know the class beforehand.
template <>
struct Form<cfgbADO> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.dsn);
    }
};
template <>
struct Form<cfgbOLEDB> : CopyCommit {
    template <class Io, class R>
    static void fields(Io& io, R& r) {
        io.text(r.dsn);
    }
};

}  // namespace kvt::cfg
