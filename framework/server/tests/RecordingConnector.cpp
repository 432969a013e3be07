#include "RecordingConnector.h"

#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <cctype>
#include <fstream>
#include <map>

namespace ombrel {

OMBREL_DEFINE_CLASS(TRecordingServiceConnector)

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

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

class TRecordingRecordset;

// A field of the SELECT list; it reads the record set's current row.
class TCannedField : public TAnyDBField {
public:
    TCannedField(std::string_view AName, TRecordingRecordset& Owner);

    std::string GetProperty_AsString() const override { return Column().Value; }
    double GetProperty_AsFloat() const override { return StrToFloat(Column().Value); }
    double GetProperty_AsDouble() const override { return GetProperty_AsFloat(); }
    long double GetProperty_AsExtended() const override { return GetProperty_AsFloat(); }
    Currency GetProperty_AsCurrency() const override { return StrToCurr(Column().Value); }
    TDateTime GetProperty_AsDateTime() const override { return GetProperty_AsFloat(); }
    TDateTime GetProperty_AsDate() const override { return GetProperty_AsFloat(); }
    int32_t GetProperty_AsInteger() const override { return StrToInt(Column().Value); }
    bool GetProperty_IsNull() const override { return Column().IsNull; }
    int32_t GetProperty_TimeZoneOffset() const override { return Column().TimeZoneOffset; }
    // The column value's bytes, of any column (the blob handler serves text columns too).
    void SaveToStream(std::string& Stream) const override { Stream = Column().Value; }
    std::string DisplayName() const override { return Column().DisplayLabel.empty() ? Name : Column().DisplayLabel; }
    bool IsNumeric() const override {
        TCannedKind k = Column().Kind;
        return k == TCannedKind::ckInteger || k == TCannedKind::ckFloat || k == TCannedKind::ckCurrency;
    }
    bool IsDateTime() const override {
        TCannedKind k = Column().Kind;
        return k == TCannedKind::ckDate || k == TCannedKind::ckTime || k == TCannedKind::ckDateTime;
    }
    bool IsCurrency() const override {
        return Column().Kind == TCannedKind::ckFloat || Column().Kind == TCannedKind::ckCurrency;
    }
    bool IsCurrencyDataType() const override { return Column().Kind == TCannedKind::ckCurrency; }
    bool IsBlob() const override { return Column().IsBlob; }
    bool IsText() const override { return Column().Kind == TCannedKind::ckText; }
    bool IsYRQGUID() const override { return false; }
    bool IsTimeStamp() const override { return Column().Kind == TCannedKind::ckDateTime; }
    bool IsTime() const override { return Column().Kind == TCannedKind::ckTime; }
    bool IsDate() const override { return Column().Kind == TCannedKind::ckDate; }

private:
    const TCannedColumn& Column() const;
    TRecordingRecordset& FOwner;
};

// A parameter of the statement: binding records "<type>:<value>" in the statement.
class TRecordedParameter : public TAnyDBParameter {
public:
    TRecordedParameter(std::string_view AName, TRecordedStatement& Statement, std::size_t Slot, bool Blob)
        : FStatement(Statement), FSlot(Slot), FBlob(Blob) {
        Name = AName;
    }
    void SetProperty_AsBoolean(bool Value) override { Set(std::string("Boolean:") + (Value ? "true" : "false")); }
    void SetProperty_AsInteger(int32_t Value) override { Set("Integer:" + std::to_string(Value)); }
    void SetProperty_AsDouble(double Value) override { Set("Double:" + FloatToStr(Value)); }
    void SetProperty_AsCurrency(Currency Value) override { Set("Currency:" + CurrToStr(Value)); }
    void SetProperty_AsDateTime(TDateTime Value) override { Set("DateTime:" + FloatToStr(Value)); }
    void SetProperty_AsString(std::string_view Value) override { Set("String:" + std::string(Value)); }
    bool IsBlob() const override { return FBlob; }
    void LoadFromStream(std::string_view Bytes) override { Set("Blob:" + std::string(Bytes)); }

private:
    void Set(std::string Value) { FStatement.Params[FSlot].second = std::move(Value); }

    TRecordedStatement& FStatement;
    std::size_t FSlot;
    bool FBlob;
};

class TRecordingRecordset : public TAnyDBRecordset {
public:
    TRecordingRecordset(TDatabaseServiceConnection& Connection, TRecordingServiceConnector& Connector,
                        std::string_view SQL, std::string_view Datasource, bool ForUpdate, TObject* Provider)
        : TAnyDBRecordset(&Connection, ForUpdate, Datasource, SQL, Provider), FConnector(Connector) {
        FStatement.SQL = SQL;
        FStatement.DatasourceName = Datasource;
        FStatement.ForUpdate = ForUpdate;
    }

    void Prepare() override {
        ClearParams();
        FStatement.Params.clear();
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
        for (std::size_t i = 0; i < FStatement.Params.size(); ++i) {
            const std::string& ParamName = FStatement.Params[i].first;
            bool Blob = FStatement.ForUpdate && SQL.rfind("UPDATE ", 0) == 0 &&
                        SQL.find("=:" + ParamName) < SQL.find(" WHERE ");
            AddParam(new TRecordedParameter(ParamName, FStatement, i, Blob));
        }
    }

    bool GetProperty_Active() const override { return FActive; }
    void SetProperty_Active(bool Value) override {
        if (Value)
            Open();
        else
            Close();
    }
    void Open() override {
        if (FActive)
            return;
        FActive = true;
        FStatement.Opened = true;
        FConnector.Record(FStatement);
        FRows = FConnector.Select(FStatement.DatasourceName, FStatement);
        ClearFields();
        for (const std::string& Name : SelectedColumns())
            AddField(new TCannedField(Name, *this));
        FRow = 0;
    }
    void Close() override {
        FActive = false;
        ClearFields();
    }
    void First() override { FRow = 0; }
    bool EOF_() const override { return FRow >= FRows.size(); }
    bool BOF() const override { return FRow == 0; }
    void Next() override {
        if (FRow < FRows.size())
            ++FRow;
    }
    int32_t RecordCount() override { return static_cast<int32_t>(FRows.size()); }
    void Execute() override {
        FStatement.Executed = true;
        FConnector.Record(FStatement);
        if (FStatement.ForUpdate)
            FConnector.Update(FStatement.DatasourceName, FStatement);
    }

    // The current row's column of that name; raises when there is no current row or column.
    const TCannedColumn& CurrentColumn(std::string_view Name) const {
        if (!EOF_())
            if (const auto* Column = FindColumn(FRows[FRow], Name))
                return *Column;
        throw Exception("No value for \"" + std::string(Name) + "\" in the current row");
    }

private:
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
    std::size_t FRow = 0;
};

TCannedField::TCannedField(std::string_view AName, TRecordingRecordset& Owner) : FOwner(Owner) {
    Name = AName;
    Recordset = &Owner;
}

const TCannedColumn& TCannedField::Column() const { return FOwner.CurrentColumn(Name); }

class TRecordingConnection : public TDatabaseServiceConnection {
public:
    explicit TRecordingConnection(TRecordingServiceConnector& Connector)
        : TDatabaseServiceConnection(Connector), FConnector(Connector) {}
    std::string_view ClassName() const override { return "TRecordingConnection"; }
    void SetProperty_Connected(bool Value) override { FConnected = Value; }
    bool GetProperty_Connected() const override { return FConnected; }
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                       bool ForUpdate, TObject* Provider) override {
        return std::make_unique<TRecordingRecordset>(*this, FConnector, SQL, DatasourceName, ForUpdate, Provider);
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
    ConnectionClass = ConnectionClassOf<TRecordingConnection, TRecordingServiceConnector>("TRecordingConnection");
    DBParameterLeftQuote = DBParameterRightQuote = "";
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
