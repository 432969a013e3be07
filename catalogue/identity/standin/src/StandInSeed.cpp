// The seed parser: sections of five kinds, each key checked against its kind, then the
// references between records checked against what the seed holds.

#include "StandInSeed.h"

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace ombrel::standin {

namespace {

// Where a record's section starts, for errors about the record as a whole.
struct TPlaces {
    // Keyed by the name exactly as the header gives it, which is how CheckReferences looks it up.
    // Accounts have no map because no check there reports on an account.
    std::map<std::string, std::size_t> Users, Groups, Spaces, Tools;
};

// A header line appends an empty record and sets FKind; the entries after it fill the last record
// of that kind, and CheckReferences runs once all lines are in. The first error throws ESeedError,
// so a caller gets either complete data or none. One parser serves one Parse, since the result is
// moved out.
class TSeedParser {
public:
    // Both texts are kept as views, so they must outlive the parser.
    TSeedParser(std::string_view Text, std::string_view FileName) : FText(Text), FFileName(FileName) {}

    TStandInData Parse() {
        const std::vector<std::string_view> Lines = TIniText::Lines(FText);
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            // Counted from 1 with blank and comment lines included, so a reported line matches the
            // one an editor shows.
            FLine = i + 1;
            const std::string Line = Trim(Lines[i]);
            // Only a whole line can be a comment. In "Name=a ; b" the semicolon belongs to the
            // value.
            if (Line.empty() || Line[0] == ';' || Line[0] == '#')
                continue;
            if (Line[0] == '[')
                BeginSection(Line);
            else
                Entry(Line);
        }
        // Has to wait for the last line, because a reference may point forward: a group may list a
        // user whose section comes later.
        CheckReferences();
        // A member is not moved by a plain return, so without std::move all records would be
        // copied.
        return std::move(FData);
    }

private:
    // Gives messages of the form file:line: reason. Checks made after the last line pass the line
    // themselves, since FLine then stands at the end of the text.
    [[noreturn]] void Fail(const std::string& Reason, std::size_t Line) const {
        throw ESeedError(std::string(FFileName) + ":" + std::to_string(Line) + ": " + Reason);
    }
    [[noreturn]] void Fail(const std::string& Reason) const { Fail(Reason, FLine); }

    void BeginSection(const std::string& Line) {
        // A lone "[" fails here as well, so the line has at least two characters below and
        // Line.size() - 2 cannot wrap.
        if (Line.back() != ']')
            Fail("a section header ends with \"]\"");
        const std::string Header = Trim(std::string_view(Line).substr(1, Line.size() - 2));
        // The first blank ends the kind and the rest is the name, so "[User demo two]" gives the
        // kind "User" and the name "demo two". Without a blank the whole header is the kind, and
        // the empty name is refused below.
        const std::size_t Blank = Header.find(' ');
        const std::string Kind = Header.substr(0, Blank);
        const std::string Name = Blank == std::string::npos ? std::string() : Trim(Header.substr(Blank + 1));
        // Keys need to be unique within one section only, so each header starts a new set.
        FKeys.clear();
        if (Name.empty())
            Fail("the section \"" + Header + "\" needs a kind and a name, such as [User demo]");
        if (Kind == "Account") {
            Unique(FAccountIds, Name, "account");
            FData.Accounts.emplace_back().AccountId = Name;
        } else if (Kind == "User") {
            // Compared in lower case, so "Demo" and "demo" count as the same user name, while the
            // record keeps its spelling. The other kinds compare their names as written.
            Unique(FUserNames, LowerCase(Name), "user name");
            FPlaces.Users[Name] = FLine;
            FData.Users.emplace_back().UserName = Name;
        } else if (Kind == "Group") {
            Unique(FGroupIds, Name, "group");
            FPlaces.Groups[Name] = FLine;
            FData.Groups.emplace_back().GroupId = Name;
        } else if (Kind == "Space") {
            Unique(FSpaceIds, Name, "space");
            FPlaces.Spaces[Name] = FLine;
            FData.Spaces.emplace_back().SpaceID = Name;
        } else if (Kind == "Tool") {
            Unique(FToolIds, Name, "tool");
            FPlaces.Tools[Name] = FLine;
            FData.Tools.emplace_back().ToolID = Name;
        } else {
            Fail("unknown section kind \"" + Kind + "\" (Account, User, Group, Space or Tool)");
        }
        // Set only once the kind is known and its record appended. Entry relies on both: its last
        // branch can take the kind for Tool, and back() has a record to return.
        FKind = Kind;
    }

    void Unique(std::set<std::string>& Seen, const std::string& Key, const char* What) {
        if (!Seen.insert(Key).second)
            Fail(std::string("the ") + What + " \"" + Key + "\" is given twice");
    }

    void Entry(const std::string& Line) {
        if (FKind.empty())
            Fail("an entry before the first section");
        // The first equals sign splits the line, so a value may hold more of them:
        // "Parameters=a=b" gives the key "Parameters" and the value "a=b".
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string::npos)
            Fail("expected name=value");
        const std::string Key = Trim(std::string_view(Line).substr(0, Equals));
        const std::string Value = Trim(std::string_view(Line).substr(Equals + 1));
        if (Key.empty())
            Fail("an entry without a name");
        // Duplicates are found without regard to case although Set matches field names exactly:
        // "name" after "Name" is reported as given twice, and "name" alone as unknown.
        if (!FKeys.insert(LowerCase(Key)).second)
            Fail("the key \"" + Key + "\" is given twice in this section");
        if (FKind == "Account")
            AccountEntry(FData.Accounts.back(), Key, Value);
        else if (FKind == "User")
            UserEntry(FData.Users.back(), Key, Value);
        else if (FKind == "Group")
            GroupEntry(FData.Groups.back(), Key, Value);
        else if (FKind == "Space")
            SpaceEntry(FData.Spaces.back(), Key, Value);
        else
            ToolEntry(FData.Tools.back(), Key, Value);
    }

    [[noreturn]] void UnknownKey(const std::string& Key) const { Fail("unknown key \"" + Key + "\" for " + FKind); }

    // Parameter.<Name>: true when Key is one (its parameter appended).
    bool Parameter(TParameterPairs& Parameters, const std::string& Key, const std::string& Value) const {
        constexpr std::string_view Prefix = "Parameter.";
        // The name after the prefix must have at least one character, so "Parameter." alone is no
        // parameter. "Parameter.Theme" is stored as "Theme".
        if (Key.size() <= Prefix.size() || !StringsEqual(std::string_view(Key).substr(0, Prefix.size()), Prefix))
            return false;
        Parameters.emplace_back(Key.substr(Prefix.size()), Value);
        return true;
    }

    bool Boolean(const std::string& Value) const {
        if (StringsEqual(Value, "true"))
            return true;
        if (StringsEqual(Value, "false"))
            return false;
        // Fail does not return, which is why no value follows it.
        Fail("\"" + Value + "\" is not true or false");
    }

    std::int32_t Integer(const std::string& Value) const {
        std::int32_t Result = 0;
        if (!TryStrToInt_(Value, Result))
            Fail("\"" + Value + "\" is not a whole number");
        return Result;
    }

    // Sets the field named Key among Fields; false when no field has that name.
    using TFields = std::map<std::string, std::function<void(const std::string&)>>;
    // A setter may itself fail, through Boolean, Integer or Digest; false means only that the
    // table has no such name.
    static bool Set(const TFields& Fields, const std::string& Key, const std::string& Value) {
        auto Field = Fields.find(Key);
        if (Field == Fields.end())
            return false;
        Field->second(Value);
        return true;
    }

    void AccountEntry(TStandInAccount& A, const std::string& Key, const std::string& Value) {
        // The setters hold the record by reference, so the table is built anew for each entry and
        // must not outlive the call. Fixed names are tried first, then the Parameter. form, and
        // what fits neither is an error.
        const TFields Fields{{"AccountName", [&](const std::string& V) { A.AccountName = V; }},
                             {"Site", [&](const std::string& V) { A.Site = V; }}};
        if (!Set(Fields, Key, Value) && !Parameter(A.Parameters, Key, Value))
            UnknownKey(Key);
    }

    void UserEntry(TStandInUser& U, const std::string& Key, const std::string& Value) {
        const TFields Fields{
            {"UserId", [&](const std::string& V) { U.UserId = V; }},
            {"AccountId", [&](const std::string& V) { U.AccountId = V; }},
            {"PasswordMD5", [&](const std::string& V) { U.PasswordMD5 = Digest(V); }},
            {"Domain", [&](const std::string& V) { U.Domain = V; }},
            {"FirstName", [&](const std::string& V) { U.FirstName = V; }},
            {"LastName", [&](const std::string& V) { U.LastName = V; }},
            {"FullName", [&](const std::string& V) { U.FullName = V; }},
            {"Email", [&](const std::string& V) { U.Email = V; }},
            {"Organisation", [&](const std::string& V) { U.Organisation = V; }},
            {"PrimaryAdministrator", [&](const std::string& V) { U.PrimaryAdministrator = Boolean(V); }}};
        if (!Set(Fields, Key, Value) && !Parameter(U.Parameters, Key, Value))
            UnknownKey(Key);
        // The id is checked on its own line, so an empty or repeated one is reported there. A user
        // without any UserId entry is caught by CheckReferences.
        if (Key == "UserId") {
            if (Value.empty())
                Fail("UserId is empty");
            Unique(FUserIds, Value, "user id");
        }
    }

    std::string Digest(const std::string& Value) const {
        // The value must match the lower-case form PasswordDigest yields. An empty value fails the
        // length test, so a user who cannot sign in is described by leaving the key out.
        bool Hex = Value.size() == 32;
        for (char c : Value)
            Hex = Hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!Hex)
            Fail("PasswordMD5 is not 32 lower-case hexadecimal digits");
        return Value;
    }

    void GroupEntry(TStandInGroup& G, const std::string& Key, const std::string& Value) {
        // A group has no unknown keys: whatever is not exactly "Members" is kept as a parameter,
        // in the order of the file.
        if (Key != "Members") {
            G.Parameters.emplace_back(Key, Value);
            return;
        }
        std::stringstream Items(Value);
        std::string Item;
        // "u1, u2" gives two ids, blanks trimmed, and "u1,,u2" fails on the empty one. An empty
        // value yields no items, which leaves the group without members.
        while (std::getline(Items, Item, ',')) {
            Item = Trim(Item);
            if (Item.empty())
                Fail("an empty user id in Members");
            G.Members.push_back(Item);
        }
        // Kept so that an unknown member is reported at the Members line and not at the header. A
        // group with members has passed here, so the at() in CheckReferences finds its line.
        FMemberLines[G.GroupId] = FLine;
    }

    void SpaceEntry(TStandInSpace& S, const std::string& Key, const std::string& Value) {
        // A space takes no Parameter. entries. IsPublic stays true unless an entry changes it.
        const TFields Fields{{"Name", [&](const std::string& V) { S.Name = V; }},
                             {"IsPublic", [&](const std::string& V) { S.IsPublic = Boolean(V); }},
                             {"Domain", [&](const std::string& V) { S.Domain = V; }},
                             {"AccountID", [&](const std::string& V) { S.AccountID = V; }},
                             {"GroupID", [&](const std::string& V) { S.GroupID = V; }},
                             {"ParentSpaceID", [&](const std::string& V) { S.ParentSpaceID = V; }},
                             {"DefaultLanguage", [&](const std::string& V) { S.DefaultLanguage = V; }}};
        if (!Set(Fields, Key, Value))
            UnknownKey(Key);
    }

    void ToolEntry(TStandInTool& T, const std::string& Key, const std::string& Value) {
        // Parameters is one plain string here, stored as given and not split into pairs.
        const TFields Fields{{"Name", [&](const std::string& V) { T.Name = V; }},
                             {"URL", [&](const std::string& V) { T.URL = V; }},
                             {"Category", [&](const std::string& V) { T.Category = V; }},
                             {"Order", [&](const std::string& V) { T.Order = Integer(V); }},
                             {"Visibility", [&](const std::string& V) { T.Visibility = Integer(V); }},
                             {"Language", [&](const std::string& V) { T.Language = V; }},
                             {"SpaceID", [&](const std::string& V) { T.SpaceID = V; }},
                             {"IsFooterItem", [&](const std::string& V) { T.IsFooterItem = Boolean(V); }},
                             {"Parameters", [&](const std::string& V) { T.Parameters = V; }}};
        if (!Set(Fields, Key, Value))
            UnknownKey(Key);
    }

    // Every user has an id and an account of the seed; members, spaces and tools name records
    // the seed holds.
    void CheckReferences() const {
        for (const TStandInUser& U : FData.Users) {
            const std::size_t Line = FPlaces.Users.at(U.UserName);
            if (U.UserId.empty())
                Fail("the user \"" + U.UserName + "\" has no UserId", Line);
            // A missing AccountId fails here too: section names are never empty, so the empty
            // string is not in the set.
            if (!FAccountIds.contains(U.AccountId))
                Fail("the user \"" + U.UserName + "\" names no account of the seed (AccountId)", Line);
        }
        for (const TStandInGroup& G : FData.Groups)
            for (const std::string& Member : G.Members)
                if (!FUserIds.contains(Member))
                    Fail("the member \"" + Member + "\" is no UserId of the seed", FMemberLines.at(G.GroupId));
        for (const TStandInSpace& S : FData.Spaces)
            if (!FAccountIds.contains(S.AccountID))
                Fail("the space \"" + S.SpaceID + "\" names no account of the seed (AccountID)",
                     FPlaces.Spaces.at(S.SpaceID));
        // SpaceID is thus required for a tool, just as AccountID is for a space.
        for (const TStandInTool& T : FData.Tools)
            if (!FSpaceIds.contains(T.SpaceID))
                Fail("the tool \"" + T.ToolID + "\" names no space of the seed (SpaceID)", FPlaces.Tools.at(T.ToolID));
    }

    std::string_view FText;
    std::string_view FFileName;
    std::size_t FLine = 0;
    // Empty until the first valid header, which is how Entry detects an entry that comes too
    // early.
    std::string FKind;
    std::set<std::string> FKeys;
    // FUserNames holds lower-case names, the other sets the exact spelling. The account, user id
    // and space sets also serve CheckReferences, so each must be complete before it runs.
    std::set<std::string> FAccountIds, FUserNames, FUserIds, FGroupIds, FSpaceIds, FToolIds;
    std::map<std::string, std::size_t> FMemberLines;
    TPlaces FPlaces;
    TStandInData FData;
};

} // namespace

TStandInData ParseIdentitySeed(std::string_view Text, std::string_view FileName) {
    // The parser is a temporary that ends with this statement, so its views need the two texts
    // only during the call; the returned records own their strings.
    return TSeedParser(Text, FileName).Parse();
}

TStandInData LoadIdentitySeed(const std::string& FileName) {
    // Binary mode hands the bytes to the parser unchanged.
    std::ifstream File(FileName, std::ios::binary);
    if (!File)
        throw ESeedError(FileName + ":0: cannot be read");
    std::stringstream Text;
    Text << File.rdbuf();
    if (File.bad())
        throw ESeedError(FileName + ":0: cannot be read");
    // The string from Text.str() lives until the call has returned, long enough for the parser's
    // view of it. An empty file parses to data without records.
    return ParseIdentitySeed(Text.str(), FileName);
}

} // namespace ombrel::standin
