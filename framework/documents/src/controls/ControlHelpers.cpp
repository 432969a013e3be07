// The web controls' free helpers.

#include <ombrel/documents/ControlHelpers.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/TextHelpers.h>

namespace ombrel {

namespace {

// N / D rounded to the nearest integer, halves to even (D > 0).
std::int64_t RoundHalfEven(std::int64_t N, std::int64_t D) {
    std::int64_t Q = N / D, R = N % D;
    // Division cuts towards zero, so a negative remainder is turned into a floor quotient and a
    // positive remainder. For -7 / 2, Q = -3 and R = -1 become -4 and 1; that is an exact half
    // with Q even, so the result is -4.
    if (R < 0) {
        --Q;
        R += D;
    }
    if (2 * R > D || (2 * R == D && (Q & 1) != 0))
        ++Q;
    return Q;
}

bool IsStoredObjectOrLink(TGenericDBDataType T) {
    switch (T) {
    case gdtHyperLink:
    case gdtBlob:
    case gdtPicture:
    case gdtLinkedPicture:
    case gdtMultiMedia:
    case gdtLinkedMultiMedia:
    case gdtDocument:
    case gdtLinkedDocument:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string ToPx(std::int64_t Value) { return IntToStr(Value) + "px"; }

std::int32_t GetCoordIntInPixel(std::int32_t Micrometres) {
    // An inch is 25400 micrometres and 96 pixels. The product is formed in 64 bits so that large
    // coordinates don't overflow; 10000 micrometres give 37.8, rounded to 38.
    return static_cast<std::int32_t>(RoundHalfEven(std::int64_t(Micrometres) * 96, 25400));
}

std::string GetCoordStrInPixel(std::int32_t Micrometres) { return ToPx(GetCoordIntInPixel(Micrometres)); }

std::int32_t Pixel(std::int32_t Pixels) {
    // One pixel is 264.58 micrometres and becomes 265, which GetCoordIntInPixel turns back into 1.
    return static_cast<std::int32_t>(RoundHalfEven(std::int64_t(Pixels) * 25400, 96));
}

std::int32_t GetCoordFromPixelStr(std::string_view Text) {
    // Without "px" the whole text is taken as the number. "12px" gives 12 pixels, which is 3175
    // micrometres; text that is no number counts as 0.
    const std::size_t At = UpperCase(Text).find("PX");
    return Pixel(StrToIntDef(Text.substr(0, At), 0));
}

std::string GetPaddingOrMarginStr(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    // Four zeros give an empty string and four equal values a single one. Otherwise the order
    // changes to the CSS order: Left 1, Top 2, Right 3, Bottom 4 gives "2px 3px 4px 1px".
    if (Left == Top && Top == Right && Right == Bottom)
        return Left == 0 ? std::string() : ToPx(Left);
    return ToPx(Top) + " " + ToPx(Right) + " " + ToPx(Bottom) + " " + ToPx(Left);
}

TFontStyles StringToFontStyles(std::string_view Text) {
    const std::string U = UpperCase(Text);
    TFontStyles S = 0;
    // Words are matched anywhere in the text and in any case, so "fsBold,fsItalic" sets both
    // styles.
    if (U.find("BOLD") != std::string::npos)
        S |= fsBold;
    if (U.find("ITALIC") != std::string::npos)
        S |= fsItalic;
    if (U.find("UNDERLINE") != std::string::npos)
        S |= fsUnderline;
    if (U.find("STRIKEOUT") != std::string::npos)
        S |= fsStrikeOut;
    return S;
}

bool GetPropValue(const std::vector<std::string>& List, std::string_view Name, std::string& Value) {
    // The list alternates names and values. A last name without a value is never looked at, the
    // first match wins, and Value is left alone when nothing matches.
    for (std::size_t i = 0; i + 1 < List.size(); i += 2)
        if (StringsEqual(List[i], Name)) {
            Value = List[i + 1];
            return true;
        }
    return false;
}

std::string Theme_RemoveThemePrefix(std::string_view Value) {
    return std::string(Theme_IsThemedValue(Value) ? Value.substr(7) : Value);
}

void AddStyleProps(std::vector<std::string>& List, std::string_view Text, std::string_view Prefix) {
    std::vector<std::string> Names;
    // With the prefix "Base", the text "Color,Font" adds "Color=Base.Color" and "Font=Base.Font".
    if (!Prefix.empty()) {
        SetDelimitedText(Names, Text, ',');
        for (const std::string& P : Names)
            List.push_back(P + "=" + std::string(Prefix) + "." + P);
        return;
    }
    // "Btn|Color" adds "Style=#Theme#Styles.Btn.Style" and then "Color=#Theme#Styles.Btn.Color".
    // Without a bar the whole text is the style name and only the "Style" entry is added.
    const std::size_t Bar = Text.find('|');
    const std::string Style(Text.substr(0, Bar));
    if (Bar != std::string_view::npos)
        SetDelimitedText(Names, Text.substr(Bar + 1), ',');
    Names.insert(Names.begin(), "Style");
    for (const std::string& N : Names)
        List.push_back(N + "=#Theme#Styles." + Style + "." + N);
}

TDBFieldInfo* GetDBFieldInfoEx(std::string_view DataSource, std::string_view DataField, bool UseBaseTables) {
    if (DataField.empty())
        return nullptr;
    if (TQueryData* Query = Catalog().GetProperty_QueryData(DataSource)) {
        if (!UseBaseTables)
            return Query->GetFieldByName(DataField);
        // The query's BaseTables and BaseFields map a result field to its table and to its name
        // there, so the description comes from the base table.
        TTableData* Table = Catalog().GetProperty_TableData(GetNameValue(Query->BaseTables, DataField));
        return Table ? Table->GetFieldByName(GetNameValue(Query->BaseFields, DataField)) : nullptr;
    }
    TTableData* Table = Catalog().GetProperty_TableData(DataSource);
    return Table ? Table->GetFieldByName(DataField) : nullptr;
}

std::string EvaluateSpecialStrings(std::string_view Text, std::string_view DataSource, TAnyDBRecordset* Recordset) {
    std::string Result(Text);
    if (!Recordset)
        return Result;
    std::size_t From = 0;
    for (;;) {
        const std::size_t Open = Result.find("[$", From);
        if (Open == std::string::npos)
            break;
        const std::size_t Close = Result.find(']', Open + 2);
        // An opening mark without a closing bracket ends the search, and the rest of the text
        // stays as it is.
        if (Close == std::string::npos)
            break;
        const std::string Name = Result.substr(Open + 2, Close - Open - 2);
        std::string Value;
        if (TAnyDBField* Field = Recordset->FindField(Name)) {
            // The base table's description tells whether the field holds a stored object or a
            // link; those are written as a URL, other fields as text.
            TDBFieldInfo* Info = GetDBFieldInfoEx(DataSource, Name, true);
            Value = Info && IsStoredObjectOrLink(Info->DataType) ? Field->AsURL(*Info, true, false)
                                                                 : Field->GetProperty_AsString();
        } else {
            Value = "[ERROR: " + Name + " UNKNOWN]";
        }
        Result.replace(Open, Close - Open + 1, Value);
        // The search goes on behind the inserted value, so a "[$" inside field data is not
        // expanded again. In "Hi [$Name]!" with "Ann", the mark is at 3 and the search resumes at
        // 6.
        From = Open + Value.size();
    }
    return Result;
}

bool HasFieldReference(std::string_view Text) {
    // Testing the first mark is enough, because a bracket that closes a later mark also stands
    // behind the first.
    const std::size_t Open = Text.find("[$");
    return Open != std::string_view::npos && Text.find(']', Open + 2) != std::string_view::npos;
}

} // namespace ombrel
