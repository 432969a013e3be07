/*
 * Adapts the client layer's statements, columns and transactions to the native record set
 * interfaces the server works with. A record set holds one statement and a second, typed pointer
 * to it when that statement is a cursor, so row movement goes through the cursor while text and
 * transaction belong to both kinds. Field and parameter objects find their column through Handle
 * on each call, so their life is bound to the prepared state of the statement behind them. A
 * transaction object lent to a record set takes the place of the automatic transactions a
 * statement would otherwise start and end itself.
 */
#pragma once
// The Firebird connector's classes over the client layer: the connection component with the
// connector it was made from, the record set over a cursor or a command, its fields and
// parameters over the statement's columns, and the transaction. One thread uses a connection
// and what belongs to it at a time; record sets and transactions are freed before their
// connection.

#include <memory>

#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/server/_SystemDatabase.h>

#include "IBOConnection.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

namespace ombrel {

// Isolation of new connector transactions; nothing changes it.
inline constexpr TIB_Isolation DefaultTransactionIsolation = tiConsistency;

class TDBConnection : public TIB_Connection {
public:
    // Settings from the connector; Connect attaches.
    TDBConnection(TIB_Session& Session, TIBOServiceConnector& Connector);
    // Hands the attachment to the pool in every run mode: a master empties the pool before Apache
    // starts, and the pool replaces attachments whose database went away.
    void SmartDisconnect();

    // Held by reference, so the connector has to outlive this connection.
    TIBOServiceConnector& Connector;
};

class TIBODBField : public TNativeDBField {
    OMBREL_DECLARE_CLASS(TIBODBField, TNativeDBField)
public:
    TIBODBField() = default;
    TIBODBField(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset);

    // The cast is unchecked: Handle has to hold a live TIB_Column. The statement owns its columns
    // and destroys them when it is unprepared or given new SQL, so a field found before that must
    // not be used after it. A statement prepared again because its kept handle went stale keeps
    // the same column objects.
    TIB_Column& IBColumn() const { return *static_cast<TIB_Column*>(Handle); }
    std::string RelName;

    Variant GetProperty_Value() const override;
    void SetProperty_Value(const Variant& Value) override;
    std::string GetProperty_AsString() const override;
    void AssignText(std::string& Into) const override;
    void SetProperty_AsString(std::string_view Value) override;
    std::u16string GetProperty_AsWideString() const override;
    void SetProperty_AsWideString(std::u16string_view Value) override;
    double GetProperty_AsFloat() const override;
    void SetProperty_AsFloat(double Value) override;
    double GetProperty_AsDouble() const override;
    void SetProperty_AsDouble(double Value) override;
    Currency GetProperty_AsCurrency() const override;
    void SetProperty_AsCurrency(Currency Value) override;
    long double GetProperty_AsExtended() const override;
    void SetProperty_AsExtended(long double Value) override;
    TDateTime GetProperty_AsDateTime() const override;
    void SetProperty_AsDateTime(TDateTime Value) override;
    TDateTime GetProperty_AsDate() const override;
    void SetProperty_AsDate(TDateTime Value) override;
    int32_t GetProperty_AsInteger() const override;
    void SetProperty_AsInteger(int32_t Value) override;
    int16_t GetProperty_AsSmallInt() const override;
    void SetProperty_AsSmallInt(int16_t Value) override;
    bool GetProperty_AsBoolean() const override;
    void SetProperty_AsBoolean(bool Value) override;
    bool GetProperty_IsNull() const override;
    void SetProperty_IsNull(bool Value) override;

    // The offset is kept in the column, not here, so field objects over the same column share it.
    int32_t GetProperty_TimeZoneOffset() const override { return IBColumn().TimeZoneOffset; }
    void SetProperty_TimeZoneOffset(int32_t Value) override { IBColumn().TimeZoneOffset = Value; }
    void SaveToStream(std::string& Stream) const override;
    void LoadFromStream(std::string_view Stream) override;
    std::string AsURL(const TDBFieldInfo& Description, bool Hyperlink, bool XHTMLCompatible) const override;
    std::string DisplayName() const override { return IBColumn().FieldName; }
    bool IsNumeric() const override { return IBColumn().IsNumeric(); }
    bool IsDateTime() const override { return IBColumn().IsDateTime(); }
    bool IsCurrency() const override { return IBColumn().IsCurrency(); }
    bool IsCurrencyDataType() const override { return IBColumn().IsCurrencyDataType(); }
    bool IsBlob() const override { return IBColumn().IsBlob(); }
    bool IsText() const override { return IBColumn().IsText(); }
    bool IsYRQGUID() const override;
    // The lowest bit of an SQL type only says that the column may be null, so it is masked out:
    // 510 and 511 both match. The test uses the type as the server described it, because the type
    // in the live descriptor is changed for fetching.
    bool IsTimeStamp() const override { return (IBColumn().DescribedSQLType() & ~1) == 510; }
    bool IsTime() const override { return (IBColumn().DescribedSQLType() & ~1) == 560; }
    bool IsDate() const override { return (IBColumn().DescribedSQLType() & ~1) == 570; }
};

// One parameter may stand for several placeholders of the statement. Its column is bound to each
// of them when the statement runs, so a value set after that counts from the next execution.
class TIBODBParameter : public TNativeDBParameter {
    OMBREL_DECLARE_CLASS(TIBODBParameter, TNativeDBParameter)
public:
    TIBODBParameter() = default;
    TIBODBParameter(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset);

    // The same unchecked cast as for a field, but to a column of the statement's parameter list.
    // That column keeps its value from one execution to the next while the statement stays
    // prepared.
    TIB_Column& IBColumn() const { return *static_cast<TIB_Column*>(Handle); }

    Variant GetProperty_Value() const override;
    void SetProperty_Value(const Variant& Value) override;
    std::string GetProperty_AsString() const override;
    void AssignText(std::string& Into) const override;
    void SetProperty_AsString(std::string_view Value) override;
    std::u16string GetProperty_AsWideString() const override;
    void SetProperty_AsWideString(std::u16string_view Value) override;
    double GetProperty_AsFloat() const override;
    void SetProperty_AsFloat(double Value) override;
    double GetProperty_AsDouble() const override;
    void SetProperty_AsDouble(double Value) override;
    Currency GetProperty_AsCurrency() const override;
    void SetProperty_AsCurrency(Currency Value) override;
    long double GetProperty_AsExtended() const override;
    void SetProperty_AsExtended(long double Value) override;
    TDateTime GetProperty_AsDateTime() const override;
    void SetProperty_AsDateTime(TDateTime Value) override;
    TDateTime GetProperty_AsDate() const override;
    void SetProperty_AsDate(TDateTime Value) override;
    int32_t GetProperty_AsInteger() const override;
    void SetProperty_AsInteger(int32_t Value) override;
    int16_t GetProperty_AsSmallInt() const override;
    void SetProperty_AsSmallInt(int16_t Value) override;
    bool GetProperty_AsBoolean() const override;
    void SetProperty_AsBoolean(bool Value) override;
    bool GetProperty_IsNull() const override;
    void SetProperty_IsNull(bool Value) override;

    void SaveToStream(std::string& Stream) const override;
    void LoadFromStream(std::string_view Stream) override;
    bool IsBlob() const override { return IBColumn().IsBlob(); }
};

class TIBORecordSet : public TNativeDBRecordset {
public:
    TIBORecordSet(TDatabaseServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                  std::string_view SQL, TObject* AProvider);
    ~TIBORecordSet() override;

    // The cursor (a select) or the command (ForUpdate).
    TIB_Statement& Statement() const { return *FStatement; }
    // Null when the record set runs a command, so test it before any row movement.
    TIB_Cursor* Cursor() const { return FCursor; }

    void Init() override;

    bool GetProperty_Active() const override;
    // TIB_Cursor copies its Unidirectional flag while it opens: a flag changed on an open cursor
    // counts from the next Open.
    void SetProperty_Unidirectional(bool Value) override;
    std::string GetProperty_SQL() const override { return FSQL; }
    void SetProperty_SQL(std::string_view Value) override;
    // The statement closes its cursor when it gets a different transaction, and its rows go with
    // it. With none set, it uses the connection's default transactions.
    void SetProperty_Transaction(TAnyDBTransaction* Value) override;
    TAnyDBField* FindField(std::string_view Name) const override;
    TAnyDBParameter* FindParam(std::string_view Name) const override;
    TAnyDBFieldClass FieldClass() const override;
    TAnyDBParameterClass ParameterClass() const override;
    // TIB_Cursor counts by fetching the rest of the result into memory, which is costly for a
    // large select, and raises when it reads forward only.
    int32_t RecordCount() override;
    int32_t RecordNo() const override;
    void Prepare() override;
    void Open() override;
    void Close() override;
    void Execute() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prev() override;
    int32_t MoveBy(int32_t Count) override;
    // The underscore keeps the name clear of the EOF macro from the C standard library.
    bool EOF_() const override;
    // A cursor reports its beginning while it stands on the first row after opening, not only when
    // a step back fails.
    bool BOF() const override;
    void Append() override;
    void Delete() override;
    void Edit() override;
    void Insert() override;
    void Cancel() override;
    void Post() override;

private:
    // Makes the statement: a command for ForUpdate, otherwise a cursor.
    void MakeStatement(std::string_view SQL, bool ForUpdate);
    // The statement's text with ":name" parameters made "?" and their plan set.
    void ApplySQL(std::string_view SQL);

    // The statement, owned here; FCursor is the same object when it is a cursor.
    std::unique_ptr<TIB_Statement> FStatement;
    // Null for a command. It owns nothing and has to change together with FStatement, or it would
    // point to a freed object.
    TIB_Cursor* FCursor = nullptr;
    std::string FSQL;
};

// A statement that was given this transaction neither commits nor rolls it back by itself: its
// work stays pending until Commit or RollBack is called here.
class TIBOTransaction : public TNativeDBTransaction {
public:
    explicit TIBOTransaction(TIBOServiceConnection* AConnection);
    ~TIBOTransaction() override;

    // Dereferences without a test, so FTransaction has to be set before this is called.
    TIB_Transaction& IBTransaction() const { return *FTransaction; }

    void StartTransaction() override;
    void Commit() override;
    void RollBack() override;

private:
    // Statements keep a plain pointer to this object, so those using it have to be freed or given
    // another transaction before it goes.
    std::unique_ptr<TIB_Transaction> FTransaction;
};

} // namespace ombrel
