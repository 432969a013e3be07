/*
 * Fills one result item from the current row by looking up the column mapped to each parameter and
 * reading it as text or as an integer. The caller passes the manufacturer column pair, so the same
 * row can be read again for another pair. A parameter without a column leaves its field at the
 * default set in ODBCItemData.
 */
#include "ODBCRowItem.h"

#include "odbcsupplier/OdbcQuery.h"

namespace quillon {

std::optional<ODBCItemData> ItemFromRow(const TODBCTable& table, const OdbcQuery& row, const std::string& manNameField,
                                        const std::string& manPartField) {
    ODBCItemData item;
    auto read = [&row](const std::string& column, std::string& field) {
        if (!column.empty())
            field = row.Text(column);
    };
    const std::string priceField = table.GetFieldNameByParamName("Price");
    const std::string quantityField = table.GetFieldNameByParamName("Quantity");
    read(table.GetFieldNameByParamName("Supplier"), item.SupplierName);
    read(table.GetFieldNameByParamName("Supplier Part Num"), item.SupplierPartNumber);
    read(manNameField, item.ManufacturerName);
    read(manPartField, item.ManufacturerPartNumber);
    read(table.GetFieldNameByParamName("Description"), item.Description);
    read(table.GetFieldNameByParamName("Product Photo URL"), item.ProductPhotoURL);
    if (!quantityField.empty())
        item.QuantityOnHand = row.Integer(quantityField);
    read(table.GetFieldNameByParamName("Currency"), item.Currency);
    // Both values are needed, so a pair left empty in this row gives no item, even when another
    // pair of the row does.
    if (item.ManufacturerName.empty() || item.ManufacturerPartNumber.empty())
        return std::nullopt;

    // A NULL price adds no price break; any other value becomes one break at quantity 1.
    if (!priceField.empty() && !row.IsNull(priceField))
        item.Pricing.push_back({row.Text(priceField), 1});
    item.Parameters.push_back("Source Table=" + table.TableName);
    for (const TFieldMapping& mapping : table.FieldsMapping.Items()) {
        if (mapping.IsSystem)
            continue;
        std::string column = table.GetFieldNameByParamName(mapping.ParamName);
        if (!column.empty())
            item.Parameters.push_back(mapping.ParamName + "=" + row.Text(column));
    }
    item.Availability.push_back({"In stock", item.QuantityOnHand});
    if (item.SupplierName.empty())
        item.SupplierName = "ODBC";
    return item;
}

} // namespace quillon
