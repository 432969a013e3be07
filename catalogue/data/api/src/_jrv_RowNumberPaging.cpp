// The Oracle and SQL Server data connections: paged selects by row number. A filter's ORDER BY
// orders the numbering (it cannot follow WHERE inside the numbered select) and the outer select
// keeps that order.
#include <ombrel/api/_jrv_DataSource_MSSQL.h>
#include <ombrel/api/_jrv_DataSource_Oracle.h>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

namespace {

// Condition split into its WHERE part ("WHERE ..." or empty) and its ORDER BY (or empty).
struct TSplitCondition {
    std::string Where, OrderBy;
};

TSplitCondition SplitCondition(std::string_view Condition, std::size_t OrderByStart) {
    TSplitCondition Result;
    const std::string Filter = Trim(Condition.substr(0, OrderByStart));
    if (OrderByStart != std::string_view::npos)
        Result.OrderBy = Trim(Condition.substr(OrderByStart));
    if (!Filter.empty())
        Result.Where = "WHERE " + Filter;
    return Result;
}

// The numbered select; OuterAlias names the outer select's source (SQL Server needs one).
std::string RowNumberSelect(std::string_view TableName, std::string_view Condition, std::size_t OrderByStart,
                            std::int32_t Limit, std::int32_t Offset, std::string_view OuterAlias) {
    const TSplitCondition Parts = SplitCondition(Condition, OrderByStart);
    const std::string Table(TableName);
    if (Limit <= 0) {
        std::string SQL = "SELECT * FROM " + Table + " " + Parts.Where;
        if (!Parts.OrderBy.empty())
            SQL += (Parts.Where.empty() ? "" : " ") + Parts.OrderBy;
        return SQL;
    }
    const std::string Inner = "SELECT t.*, ROW_NUMBER() OVER (" +
                              (Parts.OrderBy.empty() ? std::string("ORDER BY t.GUID") : Parts.OrderBy) +
                              ") AS RowNumber FROM " + Table + " t " + Parts.Where;
    const std::string RowNumber = OuterAlias.empty() ? "RowNumber" : std::string(OuterAlias) + ".RowNumber";
    std::string SQL = "SELECT * FROM (" + Inner + ")" + (OuterAlias.empty() ? "" : " " + std::string(OuterAlias)) +
                      " WHERE " + RowNumber + " BETWEEN " + std::to_string(static_cast<std::int64_t>(Offset) + 1) +
                      " AND " + std::to_string(static_cast<std::int64_t>(Limit) + Offset);
    if (!Parts.OrderBy.empty())
        SQL += " ORDER BY " + RowNumber;
    return SQL;
}

} // namespace

std::string TDataConnection_Oracle::ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                                             std::size_t OrderByStart, std::int32_t Limit,
                                                             std::int32_t Offset) const {
    return RowNumberSelect(TableName, Condition, OrderByStart, Limit, Offset, "");
}

std::string TDataConnection_MSSQL::ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                                            std::size_t OrderByStart, std::int32_t Limit,
                                                            std::int32_t Offset) const {
    return RowNumberSelect(TableName, Condition, OrderByStart, Limit, Offset, "t2");
}

} // namespace ombrel
