#include "RecordingConnector.h"

#include <ombrel/Facade.h>
#include <ombrel/SystemExceptions.h>

#include <cctype>
#include <fstream>
#include <map>

namespace ombrel {

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

class TCannedField : public TAnyDBField {
public:
    explicit TCannedField(TCannedColumn Column) : FColumn(std::move(Column)) {}
    bool IsBlob() const override { return FColumn.IsBlob; }
    std::string AsString() const override { return FColumn.Value; }
    std::string SaveToStream() const override { return FColumn.Value; }

private:
    TCannedColumn FColumn;
};

class TRecordedParameter : public TAnyDBParameter {
public:
    TRecordedParameter(std::string& Slot, bool Blob) : FSlot(Slot), FBlob(Blob) {}
    void SetProperty_AsBoolean(bool Value) override { FSlot = std::string("Boolean:") + (Value ? "true" : "false"); }
    void SetProperty_AsInteger(int32_t Value) override { FSlot = "Integer:" + std::to_string(Value); }
    void SetProperty_AsDouble(double Value) override { FSlot = "Double:" + FloatToStr(Value); }
    void SetProperty_AsCurrency(int64_t Scaled) override { FSlot = "Currency:" + CurrToStr(Currency{Scaled}); }
    void SetProperty_AsDateTime(double Value) override { FSlot = "DateTime:" + FloatToStr(Value); }
    void SetProperty_AsString(std::string_view Value) override { FSlot = "String:" + std::string(Value); }
    bool IsBlob() const override { return FBlob; }
    void LoadFromStream(std::string_view Bytes) override { FSlot = "Blob:" + std::string(Bytes); }

private:
    std::string& FSlot;
    bool FBlob;
};

// The value part of a recorded "<type>:<value>".
std::string_view BoundValue(std::string_view Recorded) {
    std::size_t Colon = Recorded.find(':');
    return Colon == std::string_view::npos ? std::string_view() : Recorded.substr(Colon + 1);
}

const TCannedColumn* FindColumn(const TCannedRow& Row, std::string_view Name) {
    for (const auto& Column : Row.Columns)
        if (StringsEqual(Column.Name, Name))
            return &Column;
    return nullptr;
}

class TRecordingRecordset : public TAnyDBRecordset {
public:
    TRecordingRecordset(TRecordingServiceConnector& Connector, std::string_view SQL, std::string_view Datasource,
                        bool ForUpdate)
        : FConnector(Connector) {
        FStatement.SQL = SQL;
        FStatement.DatasourceName = Datasource;
        FStatement.ForUpdate = ForUpdate;
    }

    void Prepare() override {
        const std::string& SQL = FStatement.SQL;
        const std::string& Left = FConnector.DBParameterLeftQuote;
        const std::string& Right = FConnector.DBParameterRightQuote;
        for (std::size_t At = SQL.find(':'); At != std::string::npos; At = SQL.find(':', At + 1)) {
            std::size_t From = At + 1, End = From;
            if (!Left.empty() && SQL.compare(From, Left.size(), Left) == 0) {
                From += Left.size();
                End = SQL.find(Right.empty() ? Left : Right, From);
                if (End == std::string::npos)
                    RaiseError("Unterminated parameter in %s", {SQL});
            } else {
                while (End < SQL.size() && IsNameChar(SQL[End]))
                    ++End;
            }
            FStatement.Params.emplace_back(SQL.substr(From, End - From), "");
        }
    }

    void SetProperty_Active(bool Value) override {
        if (!Value || FActive)
            return;
        FActive = true;
        FStatement.Opened = true;
        FConnector.Record(FStatement);
        FRows = FConnector.Select(FStatement.DatasourceName, FStatement);
        FColumns = SelectedColumns();
        FRow = 0;
    }
    void First() override { FRow = 0; }
    bool EOF_() const override { return FRow >= FRows.size(); }
    void Next() override { ++FRow; }
    void Execute() override {
        FStatement.Executed = true;
        FConnector.Record(FStatement);
        if (FStatement.ForUpdate)
            FConnector.Update(FStatement.DatasourceName, FStatement);
    }

    TAnyDBParameter& ParamByName(std::string_view Name) override {
        for (auto& [ParamName, Slot] : FStatement.Params)
            if (StringsEqual(ParamName, Name)) {
                bool Blob = FStatement.ForUpdate && FStatement.SQL.rfind("UPDATE ", 0) == 0 &&
                            FStatement.SQL.find("=:" + ParamName) < FStatement.SQL.find(" WHERE ");
                FParams.push_back(std::make_unique<TRecordedParameter>(Slot, Blob));
                return *FParams.back();
            }
        throw Exception("Param not found : \"" + std::string(Name) + "\"");
    }
    TAnyDBField& FieldByName(std::string_view Name) override {
        if (!EOF_())
            if (const auto* Column = FindColumn(FRows[FRow], Name))
                return Keep(*Column);
        throw Exception("Field not found : \"" + std::string(Name) + "\"");
    }
    TAnyDBField& GetProperty_Field(int32_t Index) override {
        if (Index < 0 || static_cast<std::size_t>(Index) >= FColumns.size())
            RaiseError("Field index out of range: %d", {Index});
        return FieldByName(FColumns[static_cast<std::size_t>(Index)]);
    }

private:
    TAnyDBField& Keep(const TCannedColumn& Column) {
        FFields.push_back(std::make_unique<TCannedField>(Column));
        return *FFields.back();
    }

    // The names of the SELECT list, their identifier quotes removed.
    std::vector<std::string> SelectedColumns() const {
        std::vector<std::string> Names;
        const std::string& SQL = FStatement.SQL;
        if (SQL.rfind("SELECT ", 0) != 0)
            return Names;
        std::size_t End = SQL.find(" FROM ");
        std::string List = SQL.substr(7, End == std::string::npos ? std::string::npos : End - 7);
        const std::string& Left = FConnector.DBIdentifierLeftQuote;
        const std::string& Right = FConnector.DBIdentifierRightQuote;
        for (std::size_t From = 0; From <= List.size();) {
            std::size_t Comma = List.find(", ", From);
            std::string Name = Trim(List.substr(From, Comma == std::string::npos ? std::string::npos : Comma - From));
            if (!Left.empty() && Name.starts_with(Left) && Name.ends_with(Right) &&
                Name.size() >= Left.size() + Right.size()) {
                Name = Name.substr(Left.size(), Name.size() - Left.size() - Right.size());
                for (std::size_t d = Name.find(Right + Right); d != std::string::npos;
                     d = Name.find(Right + Right, d + 1))
                    Name.erase(d, Right.size());
            }
            Names.push_back(Name);
            if (Comma == std::string::npos)
                break;
            From = Comma + 2;
        }
        return Names;
    }

    TRecordingServiceConnector& FConnector;
    TRecordedStatement FStatement;
    bool FActive = false;
    std::vector<TCannedRow> FRows;
    std::vector<std::string> FColumns;
    std::size_t FRow = 0;
    std::vector<std::unique_ptr<TRecordedParameter>> FParams;
    std::vector<std::unique_ptr<TCannedField>> FFields;
};

class TRecordingConnection : public TDatabaseServiceConnection {
public:
    explicit TRecordingConnection(TRecordingServiceConnector& Connector)
        : TDatabaseServiceConnection(Connector), FConnector(Connector) {}
    const char* ClassName() const override { return "TRecordingConnection"; }
    void SetProperty_Connected(bool Value) override { FConnected = Value; }
    bool GetProperty_Connected() const override { return FConnected; }
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                       std::string_view, bool ForUpdate) override {
        return std::make_unique<TRecordingRecordset>(FConnector, SQL, DatasourceName, ForUpdate);
    }

private:
    TRecordingServiceConnector& FConnector;
    bool FConnected = false;
};

bool Matches(const TCannedRow& Row, std::string_view Table, const TRecordedStatement& Statement) {
    if (!StringsEqual(Row.Table, Table))
        return false;
    for (const auto& [Name, Value] : Statement.Params) {
        if (Value.rfind("Blob:", 0) == 0)
            continue;
        const auto* Column = FindColumn(Row, Name);
        if (!Column || Column->Value != BoundValue(Value))
            return false;
    }
    return true;
}

} // namespace

TRecordingServiceConnector::TRecordingServiceConnector()
    : FCapabilities(CapabilityBit(dcSupportsRecordset) | CapabilityBit(dcSupportsSQL)) {
    DBIdentifierLeftQuote = DBIdentifierRightQuote = "\"";
}

std::unique_ptr<TDatabaseServiceConnection> TRecordingServiceConnector::CreateConnection() {
    return std::make_unique<TRecordingConnection>(*this);
}

void TRecordingServiceConnector::AddRow(TCannedRow Row) {
    std::lock_guard Lock(FLock);
    FRows.push_back(std::move(Row));
}

std::vector<TCannedRow> TRecordingServiceConnector::Rows() const {
    std::lock_guard Lock(FLock);
    return FRows;
}

std::vector<TRecordedStatement> TRecordingServiceConnector::Statements() const {
    std::lock_guard Lock(FLock);
    return FStatements;
}

void TRecordingServiceConnector::Record(TRecordedStatement Statement) {
    std::lock_guard Lock(FLock);
    if (!JournalFile.empty()) {
        std::string Line = Statement.SQL + " |";
        for (const auto& [Name, Value] : Statement.Params)
            Line += " " + Name + "=" +
                    (Value.rfind("Blob:", 0) == 0 ? "Blob:" + std::to_string(Value.size() - 5) + " bytes" : Value);
        std::ofstream(JournalFile, std::ios::app) << Line << "\n";
    }
    FStatements.push_back(std::move(Statement));
}

std::vector<TCannedRow> TRecordingServiceConnector::Select(std::string_view Table,
                                                           const TRecordedStatement& Statement) const {
    std::lock_guard Lock(FLock);
    std::vector<TCannedRow> Found;
    for (const auto& Row : FRows)
        if (Matches(Row, Table, Statement))
            Found.push_back(Row);
    return Found;
}

void TRecordingServiceConnector::Update(std::string_view Table, const TRecordedStatement& Statement) {
    std::lock_guard Lock(FLock);
    for (auto& Row : FRows) {
        if (!Matches(Row, Table, Statement))
            continue;
        for (const auto& [Name, Value] : Statement.Params) {
            if (Value.rfind("Blob:", 0) != 0)
                continue;
            for (auto& Column : Row.Columns)
                if (StringsEqual(Column.Name, Name))
                    Column.Value = Value.substr(5);
        }
    }
}

} // namespace ombrel
