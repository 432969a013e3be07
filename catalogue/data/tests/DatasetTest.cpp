// The read-only dataset model and the record set over it, on an in-memory cursor: moving and
// counting rows, reading fields of every kind, parameters, bad reads and refused writes.
#include "MemoryDataset.h"

#include <ombrel/runtime/FacadeEncoding.h>

#include <gtest/gtest.h>

#include <functional>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Makes a table whose values follow from the row number, so expected values can be worked out: row
// 2 has ID 2, Name P2, Price 30000 ten-thousandths, that is 3.0, Weight 1.0 and Made 45002. With
// Rows 0 the columns remain and there is nothing to read.
TMemoryTable PartsTable(int Rows) {
    TMemoryTable t;
    // The first name holds its own quote marks and the last equals Name but for case. Tests below
    // rely on both and on the column order, since they also reach fields by index.
    t.Defs = {{"\"ID\"", ftInteger, 4, ""},  {"Name", ftString, 40, "Part name"},
              {"Price", ftCurrency, 8, ""},  {"Weight", ftFloat, 8, ""},
              {"Made", ftDate, 8, ""},       {"At", ftTime, 8, ""},
              {"Stamp", ftTimeStamp, 8, ""}, {"Photo", ftBlob, 0, ""},
              {"Notes", ftWideMemo, 0, ""},  {"Key", ftGuid, 38, ""},
              {"Small", ftSmallint, 2, ""},  {"name", ftString, 10, ""}};
    // Counting from 1 keeps ID equal to the record number. The Photo bytes are built with an
    // explicit length of 6 because they hold a zero byte, which would otherwise end them after
    // four.
    for (int i = 1; i <= Rows; ++i)
        t.Rows.push_back({Variant(int32_t{i}), Variant("P" + std::to_string(i)), Variant(Currency{i * 15000}),
                          Variant(i * 0.5), Variant::FromDate(45000 + i), Variant::FromDate(0.25),
                          Variant::FromDate(45000.5), i == 2 ? Variant::Null() : Variant(std::string("\x89PNG\0x", 6)),
                          Variant(std::u16string(u"n\u00f6te")), Variant("{00000000-0000-0000-0000-000000000001}"),
                          Variant(int32_t{7}), Variant("second")});
    return t;
}

TEST(Dataset, MovesThroughBufferedRowsAndFetchesAllAtTheLast) {
    TMemoryTable Table = PartsTable(5);
    TReadOnlyQuery Query;
    // The opener makes a new cursor each time it is called. It holds Table by reference, so the
    // table must outlive the query's use of it.
    Query.CursorOpener = [&](TDataset&) { return std::make_unique<TMemoryCursor>(Table); };
    // Moving before Open is an error, not a move that does nothing.
    EXPECT_THROW(Query.First(), EDatabaseError);
    Query.Open();
    EXPECT_TRUE(Query.Bof());
    EXPECT_FALSE(Query.Eof());
    EXPECT_EQ(Query.RecNo(), 1);
    EXPECT_EQ(Query.RecordCount(), 1); // fetched on demand
    // MoveBy returns the steps really made, here from row 1 to row 3.
    EXPECT_EQ(Query.MoveBy(2), 2);
    EXPECT_EQ(Query.RecNo(), 3);
    // Only rows 4 and 5 are left, so ten steps become two. Running off the end sets Eof but keeps
    // row 5 as the current one.
    EXPECT_EQ(Query.MoveBy(10), 2);
    EXPECT_TRUE(Query.Eof());
    EXPECT_EQ(Query.RecNo(), 5);
    // From row 5 there are four rows to go back over, so the result is -4, with its sign, and Bof
    // is set.
    EXPECT_EQ(Query.MoveBy(-10), -4);
    EXPECT_TRUE(Query.Bof());
    Query.Last();
    EXPECT_EQ(Query.RecordCount(), 5);
    EXPECT_EQ(Query.RecNo(), 5);
    Query.Prior();
    // Last went to row 5 and Prior to row 4. The dataset keeps the quote marks as part of the name
    // and ignores case, whereas the record set tested further down removes the marks.
    EXPECT_EQ(Query.FieldByName("\"id\"").AsInteger(), 4);
    Query.Close();
    EXPECT_THROW(Query.FieldByName("\"ID\""), EDatabaseError);

    TMemoryTable Empty = PartsTable(0);
    Query.CursorOpener = [&](TDataset&) { return std::make_unique<TMemoryCursor>(Empty); };
    Query.Open();
    EXPECT_TRUE(Query.Bof() && Query.Eof());
    // An open set without rows has no current row: its number is 0, both ends are true, a move
    // makes no step and reading a value raises.
    EXPECT_EQ(Query.RecNo(), 0);
    EXPECT_EQ(Query.MoveBy(1), 0);
    EXPECT_THROW(Query.FieldByName("Name").AsString(), EDatabaseError);
}

// Read forward only, each row is read once in its turn: the one row kept holds each row's own
// values (the cursor reads into the room of the row before, here a row of other sizes), counts
// go on, and every move back, to the last row or past the end fails clearly.
TEST(Dataset, ReadForwardOnlyKeepsEachRowInItsTurnAndRefusesToGoBack) {
    TMemoryTable Table = PartsTable(4);
    // Rows counts from 0, so row 3 gets a null name and row 4 one of 5002 bytes. The kept row thus
    // goes from text to null to a much longer text.
    Table.Rows[2][1] = Variant::Null();
    Table.Rows[3][1] = Variant(std::string(5000, 'x') + "\xC3\xA9");
    TReadOnlyQuery Query;
    Query.Unidirectional = true;
    Query.CursorOpener = [&](TDataset&) { return std::make_unique<TMemoryCursor>(Table); };
    // The second pass shows that Open starts afresh after the end was reached; a row number or end
    // mark left over would fail at row 1.
    for (int Pass = 0; Pass < 2; ++Pass) {
        SCOPED_TRACE(Pass);
        Query.Open();
        Query.First(); // at the first row already
        for (int Row = 1; Row <= 4; ++Row) {
            SCOPED_TRACE(Row);
            ASSERT_FALSE(Query.Eof());
            EXPECT_EQ(Query.RecNo(), Row);
            // Forward only, the count is the number of rows read so far, not the size of the
            // table.
            EXPECT_EQ(Query.RecordCount(), Row);
            EXPECT_EQ(Query.FieldByName("\"ID\"").AsInteger(), Row);
            EXPECT_EQ(Query.FieldByName("Name").IsNull(), Row == 3);
            EXPECT_EQ(Query.FieldByName("Name").AsString(),
                      Table.Rows[Row - 1][1].IsNull() ? std::string() : Table.Rows[Row - 1][1].AsString());
            EXPECT_EQ(Query.FieldByName("Photo").IsNull(), Row == 2);
            // Row 1 is left out because First is still allowed there. A refused move must leave
            // the current row alone, since the step below goes on from it.
            if (Row > 1) {
                EXPECT_THROW(Query.First(), EDatabaseError);
                EXPECT_THROW(Query.Prior(), EDatabaseError);
            }
            // The step after row 4 finds nothing, returns 0 and sets Eof.
            EXPECT_EQ(Query.MoveBy(1), Row < 4 ? 1 : 0);
        }
        EXPECT_TRUE(Query.Eof());
        EXPECT_EQ(Query.RecordCount(), 4);
        // Past the end there is no current row.
        EXPECT_THROW(Query.FieldByName("Name").AsString(), EDatabaseError);
        // Each move is a function of its own, so that an exception from one does not keep the
        // others from being tried.
        for (const auto& Move : std::initializer_list<std::function<void()>>{
                 [&] { Query.First(); }, [&] { Query.Last(); }, [&] { Query.Prior(); }, [&] { Query.MoveBy(-1); },
                 [&] { Query.FetchAll(); }}) {
            try {
                Move();
                ADD_FAILURE() << "moved back";
            } catch (const EDatabaseError& E) {
                EXPECT_STREQ(E.what(), "A dataset read forward only cannot go back");
            }
        }
        // A step forward past the end is no error; it just makes no step.
        EXPECT_EQ(Query.MoveBy(1), 0);
        Query.Close();
    }
    TMemoryTable Empty = PartsTable(0);
    Query.CursorOpener = [&](TDataset&) { return std::make_unique<TMemoryCursor>(Empty); };
    Query.Open();
    EXPECT_TRUE(Query.Bof() && Query.Eof());
    EXPECT_EQ(Query.RecNo(), 0);
    EXPECT_THROW(Query.CurrentRow(), EDatabaseError);
}

TEST(DatasetRecordSet, ReadsEveryKindOfField) {
    TMemoryTable Table = PartsTable(3);
    TMemoryQueryRecordSet Parts(Table, "select * from parts");
    Parts.SetProperty_Active(true);
    // Twelve includes both Name and name: columns of equal names are not merged. The test stops
    // here on a mismatch because later lines use indexes.
    ASSERT_EQ(Parts.FieldCount(), 12);
    EXPECT_EQ(Parts.GetProperty_Field(0).Name, "ID");                   // quote marks removed
    EXPECT_EQ(&Parts.FieldByName("NAME"), &Parts.GetProperty_Field(1)); // the first of a name
    TAnyDBField& Name = Parts.FieldByName("Name");
    EXPECT_EQ(Name.DisplayName(), "Part name");
    // Without a display text of its own the column shows its raw name, quote marks included,
    // although the field's Name has lost them.
    EXPECT_EQ(Parts.FieldByName("ID").DisplayName(), "\"ID\"");
    EXPECT_EQ(Name.GetProperty_AsString(), "P1");
    EXPECT_EQ(Parts.FieldByName("ID").GetProperty_AsInteger(), 1);
    EXPECT_EQ(Parts.FieldByName("Small").GetProperty_AsSmallInt(), 7);
    // Currency counts ten-thousandths, so 15000 reads as 1.5 through AsFloat.
    EXPECT_EQ(Parts.FieldByName("Price").GetProperty_AsCurrency(), Currency{15000});
    EXPECT_DOUBLE_EQ(Parts.FieldByName("Price").GetProperty_AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(Parts.FieldByName("Weight").GetProperty_AsDouble(), 0.5);
    EXPECT_EQ(Parts.FieldByName("Weight").GetProperty_AsExtended(), 0.5L);
    EXPECT_DOUBLE_EQ(Parts.FieldByName("Made").GetProperty_AsDate(), 45001);
    EXPECT_EQ(Parts.FieldByName("Notes").GetProperty_AsWideString(), u"n\u00f6te");
    // The one UTF-16 unit of the accented letter becomes the two UTF-8 bytes C3 B6.
    EXPECT_EQ(Parts.FieldByName("Notes").GetProperty_AsString(), "n\xC3\xB6te");
    EXPECT_EQ(Parts.FieldByName("ID").GetProperty_Value(), Variant(int32_t{1}));
    // A text assigned in place is what IsNull and AsString give, for every kind and a NULL blob.
    for (int Row = 0; Row < 3; ++Row, Parts.Next())
        for (int I = 0; I < Parts.FieldCount(); ++I) {
            const TAnyDBField& Field = Parts.GetProperty_Field(I);
            // Starts with text in it, so a field that appended, or left the string alone on a
            // null, would be caught.
            std::string Into = "left over from the row before";
            Field.AssignText(Into);
            EXPECT_EQ(Into, Field.GetProperty_IsNull() ? "" : Field.GetProperty_AsString()) << Row << " " << Field.Name;
        }
    // The loop above ran past row 3, and the stream checks below expect the values of row 1.
    Parts.First();

    // The flags are not exclusive. Weight, a float, passes IsCurrency but not IsCurrencyDataType,
    // which only Price passes here; Notes is both blob and text; Key is none of them.
    struct Kind {
        const char* Field;
        bool Numeric, DateTime, Currency, CurrencyType, Blob, Text, TimeStamp, Time, Date;
    };
    for (const Kind& k : {Kind{"ID", true, false, false, false, false, false, false, false, false},
                          Kind{"Name", false, false, false, false, false, true, false, false, false},
                          Kind{"Price", true, false, true, true, false, false, false, false, false},
                          Kind{"Weight", true, false, true, false, false, false, false, false, false},
                          Kind{"Made", false, true, false, false, false, false, false, false, true},
                          Kind{"At", false, true, false, false, false, false, false, true, false},
                          Kind{"Stamp", false, true, false, false, false, false, true, false, false},
                          Kind{"Photo", false, false, false, false, true, false, false, false, false},
                          Kind{"Notes", false, false, false, false, true, true, false, false, false},
                          Kind{"Key", false, false, false, false, false, false, false, false, false}}) {
        TAnyDBField& f = Parts.FieldByName(k.Field);
        EXPECT_EQ(f.IsNumeric(), k.Numeric) << k.Field;
        EXPECT_EQ(f.IsDateTime(), k.DateTime) << k.Field;
        EXPECT_EQ(f.IsCurrency(), k.Currency) << k.Field;
        EXPECT_EQ(f.IsCurrencyDataType(), k.CurrencyType) << k.Field;
        EXPECT_EQ(f.IsBlob(), k.Blob) << k.Field;
        EXPECT_EQ(f.IsText(), k.Text) << k.Field;
        EXPECT_EQ(f.IsTimeStamp(), k.TimeStamp) << k.Field;
        EXPECT_EQ(f.IsTime(), k.Time) << k.Field;
        EXPECT_EQ(f.IsDate(), k.Date) << k.Field;
        // False even for Key, whose type is ftGuid and whose value is GUID text.
        EXPECT_FALSE(f.IsYRQGUID()) << k.Field;
    }

    // Streams: a blob replaces the whole stream, any other field leaves it alone.
    std::string Stream = "old bytes";
    Name.SaveToStream(Stream);
    EXPECT_EQ(Stream, "old bytes");
    Parts.FieldByName("Photo").SaveToStream(Stream);
    EXPECT_EQ(Stream, std::string("\x89PNG\0x", 6));

    // A null field reads as nothing; IsNull false leaves it null.
    Parts.Next();
    TAnyDBField& Photo = Parts.FieldByName("Photo");
    EXPECT_TRUE(Photo.GetProperty_IsNull());
    // Clearing the null mark is accepted quietly, unlike setting it, which the next test expects
    // to raise.
    Photo.SetProperty_IsNull(false);
    EXPECT_TRUE(Photo.GetProperty_IsNull());
    EXPECT_EQ(Photo.GetProperty_AsString(), "");
    EXPECT_EQ(Photo.GetProperty_AsInteger(), 0);
    EXPECT_TRUE(Photo.GetProperty_Value().IsNull());
}

TEST(DatasetRecordSet, WrongTypeReadsAndWritesRaise) {
    TMemoryTable Table = PartsTable(2);
    TMemoryQueryRecordSet Parts(Table, "select * from parts");
    Parts.Open();
    EXPECT_THROW(Parts.FieldByName("Name").GetProperty_AsInteger(), EConvertError);   // "P1"
    EXPECT_THROW(Parts.FieldByName("Key").GetProperty_AsFloat(), EConvertError);      // a GUID
    // The value lies above 32767, the most a signed 16-bit number holds, so the read raises
    // instead of wrapping.
    EXPECT_THROW(Parts.FieldByName("Stamp").GetProperty_AsSmallInt(), EVariantError); // 45000.5
    EXPECT_THROW(Parts.FieldByName("Nothing"), Exception);
    // Valid indexes run from 0 to 11.
    EXPECT_THROW(Parts.GetProperty_Field(12), Exception);
    // The list covers record operations, field assignments and a blob load; all must end in the
    // same exception. Another exception type would escape the catch below and fail the test.
    for (auto Write : std::vector<std::function<void()>>{
             [&] { Parts.Append(); }, [&] { Parts.Insert(); }, [&] { Parts.Edit(); }, [&] { Parts.Post(); },
             [&] { Parts.Delete(); }, [&] { Parts.FieldByName("Name").SetProperty_AsString("x"); },
             [&] { Parts.FieldByName("ID").SetProperty_AsInteger(2); },
             [&] { Parts.FieldByName("ID").SetProperty_IsNull(true); },
             [&] { Parts.FieldByName("Photo").LoadFromStream("new"); }}) {
        try {
            Write();
            ADD_FAILURE() << "a write went through";
        } catch (const EReadOnlyDataset& E) {
            EXPECT_STREQ(E.what(), "Cannot modify a read-only dataset");
        }
    }
    // On Photo the same call raised above. The kind of field is therefore what decides whether a
    // load counts as a write.
    Parts.FieldByName("Name").LoadFromStream("ignored"); // not a blob: nothing happens
    EXPECT_EQ(Parts.FieldByName("Name").GetProperty_AsString(), "P1");
    // Cancel, unlike the calls in the list, must return without raising.
    Parts.Cancel();
}

TEST(DatasetRecordSet, CountsRowsOnceAndKeepsTheCurrentRow) {
    TMemoryTable Table = PartsTable(4);
    TMemoryQueryRecordSet Parts(Table, "select * from parts");
    // Closed: counted, closed again, cached afterwards.
    EXPECT_EQ(Parts.RecordCount(), 4);
    EXPECT_FALSE(Parts.GetProperty_Active());
    // Taken after the first count, so the second one must be answered without another cursor.
    int Opened = Table.CursorsOpened;
    EXPECT_EQ(Parts.RecordCount(), 4);
    EXPECT_EQ(Table.CursorsOpened, Opened);

    // Open: a count during a walk does not end the walk.
    Parts.Open();
    Parts.Next();
    // Counting needs all four rows, yet row 2 must stay current, as the next line checks.
    EXPECT_EQ(Parts.RecordCount(), 4);
    EXPECT_EQ(Parts.RecordNo(), 2);
    // Starts at 1 for the row already passed; the loop then adds rows 2, 3 and 4.
    int Walked = 1;
    for (; !Parts.EOF_(); Parts.Next())
        ++Walked;
    EXPECT_EQ(Walked, 4);
    Parts.First();
    EXPECT_TRUE(Parts.BOF());
    Parts.Last();
    EXPECT_EQ(Parts.RecordNo(), 4);
    Parts.Prev();
    // Last and Prev led to row 3, so only two of the five steps back can be made.
    EXPECT_EQ(Parts.MoveBy(-5), -2);
    Parts.Close();
    // The field list exists only while the set is open.
    EXPECT_EQ(Parts.FieldCount(), 0);
}

TEST(DatasetRecordSet, BindsParametersByName) {
    TMemoryTable Table = PartsTable(1);
    TMemoryQueryRecordSet Query(Table, "select * from parts where id=:ID and name=:Name or id=:id");
    // Three markers give two parameters, because :ID and :id are the same name without regard to
    // case.
    ASSERT_EQ(Query.ParamCount(), 2);
    TAnyDBParameter& Id = Query.ParamByName("id");
    // A parameter nobody has set yet counts as a blob and is null.
    EXPECT_TRUE(Id.IsBlob());
    EXPECT_TRUE(Id.GetProperty_IsNull());
    EXPECT_EQ(Id.GetProperty_AsString(), "");
    Id.SetProperty_AsInteger(42);
    EXPECT_FALSE(Id.GetProperty_IsNull());
    // The value was set through the wrapper and is read from the query's own list: both work on
    // the same parameter.
    EXPECT_EQ(Query.Query().Params.ParamByName("ID").Value(), Variant(int32_t{42}));
    EXPECT_EQ(Id.GetProperty_AsString(), "42");
    // False leaves the 42 in place, while true, further down, erases it.
    Id.SetProperty_IsNull(false);
    EXPECT_EQ(Id.GetProperty_AsInteger(), 42);
    Id.SetProperty_IsNull(true);
    EXPECT_TRUE(Id.GetProperty_Value().IsNull());
    TAnyDBParameter& Name = Query.ParamByName("NAME");
    Name.LoadFromStream(std::string("a\0b", 3));
    EXPECT_EQ(Name.GetProperty_AsString(), std::string("a\0b", 3));
    std::string Out = "x";
    Name.SaveToStream(Out);
    // A parameter appends to the stream, so the x stays in front and the result has 4 bytes; a
    // blob field replaces the stream instead.
    EXPECT_EQ(Out, std::string("xa\0b", 4));
    Name.SetProperty_AsString("text");
    EXPECT_THROW(Name.GetProperty_AsInteger(), EConvertError);
    // 12345 ten-thousandths, hence the text 1.2345.
    Name.SetProperty_AsCurrency(Currency{12345});
    EXPECT_EQ(Name.GetProperty_AsString(), "1.2345");
    EXPECT_THROW(Query.ParamByName("missing"), Exception);
    EXPECT_THROW(Query.GetProperty_Param(2), Exception);
    Query.Query().Params.ParamByName("name").SetBlob("bytes");
    // Parameters are numbered from 0 by first appearance in the statement, so name is item 1.
    EXPECT_TRUE(Query.Query().Params.Items(1).IsBlob());
}

TEST(Dataset, TableReadsItsQuotedName) {
    TDatabaseServiceConnector Connector;
    TReadOnlyTable Table(Connector);
    Table.TableName = "Order \"Lines\"";
    // Quote marks inside the name are doubled, so they do not end the identifier early.
    EXPECT_EQ(Table.SelectSQL(), "select * from \"Order \"\"Lines\"\"\"");
    EXPECT_THROW(Table.Open(), EDatabaseError); // no driver
}

} // namespace
} // namespace ombrel
