/*
 * Turns a user search text into a TISUserQuery. ParseUserQuery splits the text at bars and blanks,
 * looks the fields up by name and splits the UserIds value again at commas:
 * UserName=ann|UserIds=1,2 gives the name ann and the IDs 1 and 2.
 */
#include <ombrel/identity/ISUserQuery.h>

#include <ombrel/runtime/TextHelpers.h>

namespace ombrel {

namespace {

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

} // namespace

std::vector<std::string> SplitDelimitedText(std::string_view Text, char Delimiter) {
    std::vector<std::string> Items;
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        while (Pos < Text.size() && (IsBlank(Text[Pos]) || Text[Pos] == Delimiter))
            ++Pos;
        if (Pos >= Text.size())
            break;
        std::string Item;
        // A quote counts just at the start of an item, so a value with a blank needs the whole
        // item quoted: "FullName=Ann Lee".
        if (Text[Pos] == '"') {
            std::string_view Rest = Text.substr(Pos);
            Item = ExtractQuotedStr(Rest);
            // Rest now holds what follows the quoted part: 4 characters left of 20 put Pos at 16.
            Pos = Text.size() - Rest.size();
        } else {
            const std::size_t Start = Pos;
            while (Pos < Text.size() && !IsBlank(Text[Pos]) && Text[Pos] != Delimiter)
                ++Pos;
            Item.assign(Text.substr(Start, Pos - Start));
        }
        if (!Item.empty())
            Items.push_back(std::move(Item));
    }
    return Items;
}

TISUserQuery ParseUserQuery(std::string_view Query) {
    TISUserQuery Result;
    const std::vector<std::string> Items = SplitDelimitedText(Query, '|');
    Result.UserName = GetNameValue(Items, "UserName");
    Result.FullName = GetNameValue(Items, "FullName");
    Result.EMail = GetNameValue(Items, "Email");
    Result.Organisation = GetNameValue(Items, "Organisation");
    if (const std::string Ids = GetNameValue(Items, "UserIds"); !Ids.empty())
        Result.UserIds = SplitDelimitedText(Ids, ',');
    // A lone * fills no field yet is accepted.
    Result.Accepted = !Result.UserName.empty() || !Result.FullName.empty() || !Result.EMail.empty() ||
                      !Result.Organisation.empty() || !Result.UserIds.empty() || Query == "*";
    return Result;
}

} // namespace ombrel
