/*
 * Writes a table as one TABLES object, with its source before it and its relation record, columns
 * and primary key after it. The object's plain lines come from three constant tables, because the
 * key lines and the SAP parameter need code of their own and have to fall between them.
 * export_DataRes lists the table first and passes the keys it gets on to the key lines, the
 * relation record, the columns and the primary key. export_IR_root runs it over all tables of a
 * source, and table_in_warehouse lets other exporters decide whether a table has to be written.
 */
#include "exporttables.h"

#include <cstddef>
#include <span>

#include "Attribute.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "PrimaryKey.h"
#include "Tag_ExpList.h"
#include "exportcolumns.h"
#include "exportparms.h"
#include "exportsource.h"
#include "tagcodes.h"
#include "tagframes.h"

namespace {

using DR = DataResource;

constexpr int kSource = DIRBase::InformationResourceType, kTable = DIRBase::DataResourceType;

// The stored create statement on one line: each line feed a blank.
ZQSTRING ownCreateStatement(DR& t) {
    ZQRC rc;
    const ZQSTRING statement = t.getCreateStmt(rc);
    // Thrown rather than passed over, since a failed read would otherwise look like a table whose
    // own statement is empty.
    throwIfFailed(rc);
    // Keeps the statement within its one parameter line: "CREATE TABLE T", a line feed and "(A
    // INT)" come out as "CREATE TABLE T (A INT)".
    return DR::getNameReplaceString(statement, "\n", " ");
}

// The lines before the key lines.
constexpr ExportParm<DR> kNameParms[] = {
    {u"NAME", [](DR& t) { return t.getName(); }, ValueForm::LongText},
    shortDescriptionParm<DR>(),
    longDescriptionParm<DR>(),
};

// The lines after the key lines, up to the SAP parameter.
constexpr ExportParm<DR> kTableParms[] = {
    {u"TBLISBIN", [](DR& t) { return yesWhenOne(t.getBinaryFlag()); }, ValueForm::Flag},
    {u"TBLNAMSP", [](DR& t) { return t.getTableSpace(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"TBLINDEX", [](DR& t) { return t.getTableIndex(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"TBLFTYPE", [](DR& t) { return tag_decimal(t.getFileType()); }, ValueForm::Number},
    {u"TBLL1NAM", [](DR& t) { return yesWhenOne(t.getFirstLineNames()); }, ValueForm::Flag},
    {u"CHARDELM", [](DR& t) { return t.getCharDelm(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"CREATYPE", [](DR& t) { return tag_decimal(t.getTypeOfCreation()); }, ValueForm::Number},
    {u"TABLVIEW", [](DR& t) { return yesNo(t.getViewFlag()); }, ValueForm::Flag},
    {u"TABALIAS", [](DR& t) { return yesNo(t.getAliasFlag()); }, ValueForm::Flag},
    {u"RZTDRATN", [](DR& t) { return yesNo(t.isPersistent()); }, ValueForm::Flag},
    {u"RZTMAXED", [](DR& t) { return tag_decimal(t.getMaxEditions()); }, ValueForm::Number},
    {u"RZTCREGN", [](DR& t) { return yesNo(t.getAutoGenCreateStmt()); }, ValueForm::Flag},
    {.name = u"RZTCRERU",
     .value = ownCreateStatement,
     .form = ValueForm::Text,
     .present = [](DR& t) { return t.getAutoGenCreateStmt() == 0; }},
    {u"RZTCRTAR", [](DR& t) { return yesNo(t.getCreateTarTab()); }, ValueForm::Flag},
    {u"RZTGRANT", [](DR& t) { return yesNo(t.getGrantToPublic()); }, ValueForm::Flag},
    {u"IDSDIM", [](DR& t) { return yesNo(t.getDimensionTableFlag()); }, ValueForm::Flag},
    {u"IDSFACT", [](DR& t) { return yesNo(t.getFactTableFlag()); }, ValueForm::Flag},
    {u"CDSCHEMA", [](DR& t) { return t.getCDTableSchema(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"CDTABNAM", [](DR& t) { return t.getCDTableName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"BEFORIMG", [](DR& t) { return t.getBeforeImgPrefix(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"IDSREPL", [](DR& t) { return yesNo(t.getReplFlag()); }, ValueForm::Flag},
    {u"NAMINDEX", [](DR& t) { return t.getTableIndex(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"DBNAMWGX", [](DR& t) { return t.getDbNameWGX(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"BUSNAME", [](DR& t) { return t.getBusinessName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"FILERCNT", [](DR& t) { return tag_decimal(t.getFileRowCount()); }, ValueForm::Number},
    {u"PARTTBSP", [](DR& t) { return yesNo(t.getInPartTbsp()); }, ValueForm::Flag},
};

// The lines after the SAP parameter. The import reads the five texts at
// the end raw, so they are written raw (a parenthesis in one is refused).
constexpr ExportParm<DR> kWebParms[] = {
    {u"WEBIMPFL", [](DR& t) { return yesNo(t.getDataImportFlag()); }, ValueForm::Flag},
    {u"WEBIMPID", [](DR& t) { return tag_decimal(t.getDataImportId()); }, ValueForm::Number},
    {u"WEBSITE", [](DR& t) { return tag_decimal(t.getSiteId()); }, ValueForm::Number},
    {u"CRTPKFLG", [](DR& t) { return yesNo(t.getCreatePrimaryKeyFlag()); }, ValueForm::Flag},
    {u"CRTIDXFL", [](DR& t) { return yesNo(t.getCreateIndexFlag()); }, ValueForm::Flag},
    {u"KEYIDXNM", [](DR& t) { return t.getPKeyIndexName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"KEYIDXOW", [](DR& t) { return t.getPKeyIndexOwner(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"CAPSCHEM", [](DR& t) { return t.getCaptureSchema(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"ARCHLVL", [](DR& t) { return t.getArchLevel(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"DECSYMBL", [](DR& t) { return t.getDecimalSymbol(); }, ValueForm::Raw, Written::IfNotEmpty},
};

// The SAP parameter's bytes into the next side file, and its two lines. A
// table without one writes neither and takes no side file; one that cannot
// be read fails the table, as its bytes would be lost.
void exportSapParameter(Tag_File& file, DR& table, const TagObject& self) {
    ZQRC rc;
    const long length = table.getSAPParamLength(rc);
    // Each read is checked on its own, because the next one reuses rc.
    throwIfFailed(rc);
    const unsigned char* bytes = table.getSAPParam(rc);
    throwIfFailed(rc);
    // Tested before the cast below, where a negative length would turn into a huge size_t.
    if (bytes == nullptr || length <= 0) return;
    export_side_data(file, self, "export_DataRes", std::as_bytes(std::span(bytes, static_cast<std::size_t>(length))),
                     u"SAPPARML", u"SAPPARM");
}

}  // namespace

ZQRC export_DataRes(Tag_File& file, DataResource& table) {
    Euit_ParmList tableKeys;
    // Listing comes before any writing and also fills tableKeys, which the rest of the function
    // relies on. A table reached again, say as the input of a second step, ends here with success.
    if (Tag_ExpList::getList().addElem(&table, tableKeys) != 0) return ZQRC();
    ZQRC rc;
    InformationResource* source = table.getInformationResource(rc);
    throwIfFailed(rc);
    // Done before the header is written, so that nothing of the source lands between the table's
    // header and footer.
    throwIfFailed(export_InfoRes(file, *source));  // listed with its key, so it is there
    Euit_ParmList sourceKeys;
    Tag_ExpList::getKeys(source, sourceKeys);

    const TagObject self{kTable, table.getName()};
    export_objHeader(file, kTable);
    export_parms<DR>(file, kNameParms, table, self);
    export_key_lines(file, tableKeys, self);
    export_parms<DR>(file, kTableParms, table, self);
    // Has to stay between the two line tables: SAPPARML and SAPPARM belong after PARTTBSP and
    // before WEBIMPFL.
    exportSapParameter(file, table, self);
    export_parms<DR>(file, kWebParms, table, self);
    export_objFooter(file, kTable);
    // The owner's kind and keys come first, then the table's; true makes it a CONTAIN record.
    export_relation(file, kSource, sourceKeys, kTable, tableKeys, true);

    RelationCollection<Attribute>* columns = table.getAttributeList(rc);
    // Checked before the pointer is followed in the walk below.
    throwIfFailed(rc);
    walk_related(file, *columns, self,
                 [&](Attribute& column) { throwIfFailed(export_Attribute(file, column, tableKeys)); });
    // The key follows the columns it is made of, so these are already in the file when it is
    // written.
    walk_related(file, *table.getPrimaryKeyList(), self,
                 [&](PrimaryKey& key) { throwIfFailed(export_PrimaryKey(file, key, tableKeys)); });
    // Placed after the columns and the key, so that this checkpoint covers the table as a whole.
    file.write_chkpid();
    return ZQRC();
}

// A source that comes back null without a failure counts as no warehouse, so the answer is then
// false.
bool table_in_warehouse(DataResource& table) {
    ZQRC rc;
    const InformationResource* source = table.getInformationResource(rc);
    throwIfFailed(rc);
    return source != nullptr && source->getisWarehouse() != 0;
}

ZQRC export_IR_root(Tag_File& file, InformationResource& source) {
    // Each table would bring its source along, but a source without tables has to be written too.
    // For the tables walked below, the same call in export_DataRes then meets a source that was
    // already offered.
    throwIfFailed(export_InfoRes(file, source));
    ZQRC rc;
    RelationCollection<DataResource>* tables = source.getDataResourceList(rc);
    throwIfFailed(rc);
    // Tables that an earlier section or step has written are passed over inside export_DataRes, so
    // the walk needs no test of its own.
    walk_related(file, *tables, {kSource, source.getName()},
                 [&](DataResource& table) { throwIfFailed(export_DataRes(file, table)); });
    return ZQRC();
}
