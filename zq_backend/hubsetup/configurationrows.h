// The vocabulary of the control database's configuration table: every row
// that the warehouse server, the logger and the metadata library read
// through ZQConfiguration, with its component, name, type and default, in
// the order in which a new control database gets them. The set-up program
// writes them (defaultconfiguration.h); the stand-ins that prepare a
// database for the server or the logger alone take their rows from here.
//
// A row's default is a number, a fixed text, the national-language text of
// a message number (with a fixed text after it for some), the host name, or
// the log folder. Only the Agent component's TRACELVL row has a short name
// ("D").
//
// The vocabulary also says which rows a client may change through the
// server (its configuration update): not those whose value names something
// that the programs run, load, open or reach (a program, a command line, a
// library, a folder, a file, a host, a service or a data source). Those
// change only through the set-up program on the machine. A text row names
// such a thing unless it is marked plain, so a new row is refused until
// someone decides otherwise.
#pragma once

#include <span>
#include <string_view>

#include "ComponentEnum.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

struct ConfigurationRow {
    enum Kind { Number, Text, Message, HostName, LogFolder };

    ComponentEnum component;
    const char* name;
    Kind kind;
    int number = 0;            // Number: the value
    long message = 0;          // Message: its number
    const char* text = "";     // Text: the value; Message: appended to the message's text
    const char* shortName = "";
    // Text: the value names nothing outside the configuration (a mode, a level).
    bool plain = false;

    // Whether the row holds a text ("C") rather than a number ("N").
    bool holdsText() const { return kind != Number; }
    // Whether a client may change the row: numbers, national-language
    // texts and plain texts.
    bool clientMayChange() const { return kind == Number || kind == Message || (kind == Text && plain); }
};

// The 120 rows, in their order.
std::span<const ConfigurationRow> defaultConfigurationRows();
// The row of that component and name (exact), or null.
const ConfigurationRow* defaultConfigurationRow(ComponentEnum component, std::string_view name);

// Whether a client may change the row of that component and name, which
// the configuration holds as text or not: a row of the vocabulary as it
// says; any other row only as a number (its text may name anything: the
// connection rows, the peers' list).
bool clientMayChange(ComponentEnum component, std::string_view name, bool heldAsText);

// What the defaults that depend on the machine and the catalogue are.
struct ConfigurationDefaults {
    ZQSTRING hostName;
    ZQSTRING logFolder;
    // The national-language text of a message number; null: empty texts.
    ZQSTRING (*messageText)(long message) = nullptr;

    // This machine's: the host name as the sockets give it ("Unknown" when
    // they give none; looked up once), the runtime's log folder.
    static ConfigurationDefaults local(ZQSTRING (*messageText)(long));
};

// The default text of a text row.
ZQSTRING defaultText(const ConfigurationRow& row, const ConfigurationDefaults& defaults);
// Sets the row in memory (ZQConfiguration::setValueInt or setValueString)
// with its default, or with the text instead where one is given.
ZQRC setDefaultRow(const ConfigurationRow& row, const ConfigurationDefaults& defaults,
                   const ZQSTRING* instead = nullptr);
// When the configuration holds no row of that name (9162): sets it as
// setDefaultRow does and inserts it (ZQConfiguration::storeNewVariable,
// which commits). A row that is there, of either type, is left alone; a
// name that the vocabulary lacks is 9162.
ZQRC storeMissingDefault(ComponentEnum component, const char* name,
                         const ConfigurationDefaults& defaults, const ZQSTRING* instead = nullptr);
