/*
 * Parses the page state of a URL into subforms, each with an instance name, a class name, a
 * location and parameters. ParsePageSubforms decodes the whole state and cuts it into pieces, the
 * TPageSubform constructor splits a piece at its "!" marks, and AddList reads the quoted
 * name=value list at the end. Malformed text does not throw; whatever was understood up to that
 * point is kept.
 */
#include <ombrel/server/PageSubforms.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/URLEncoding.h>

namespace ombrel {

namespace {

// The position of Delimiter at or after From that has no "\" before it, or npos.
std::size_t FindUnescaped(std::string_view Text, char Delimiter, std::size_t From) {
    // The test for i == 0 keeps Text[i - 1] inside the text. The backslash itself is not removed
    // from the token.
    for (std::size_t i = From; i < Text.size(); ++i)
        if (Text[i] == Delimiter && (i == 0 || Text[i - 1] != '\\'))
            return i;
    return std::string_view::npos;
}

// The trimmed token from Pos up to Delimiter; Pos moves past the delimiter. Without the
// delimiter the token is empty and Pos stays.
std::string Token(std::string_view Text, char Delimiter, std::size_t& Pos) {
    std::size_t End = FindUnescaped(Text, Delimiter, Pos);
    if (End == std::string_view::npos)
        return {};
    std::string Result = Trim(Text.substr(Pos, End - Pos));
    Pos = End + 1;
    return Result;
}

void SkipBlanks(std::string_view Text, std::size_t& Pos) {
    while (Pos < Text.size() && Text[Pos] == ' ')
        ++Pos;
}

} // namespace

// Searches from the newest item to the oldest, ignoring any earlier item with an equal name.
TPageParameter* TPageSubformParameters::GetParamByName(std::string_view Name) const {
    for (auto It = Items.rbegin(); It != Items.rend(); ++It)
        if (StringsEqual((*It)->Name, Name))
            return It->get();
    return nullptr;
}

// An existing parameter keeps its place in the list and gets only a new value, so repeated names
// do not add items.
void TPageSubformParameters::Update(std::string_view Name, std::string_view Value) {
    if (TPageParameter* Found = GetParamByName(Name)) {
        Found->Value = std::string(Value);
        return;
    }
    Items.push_back(std::make_unique<TPageParameter>(TPageParameter{std::string(Name), std::string(Value)}));
}

// Reads a list like "a=1","b=2". A wrong character where a quote or comma is due returns false,
// but parameters already read stay. Empty text is a valid, empty list.
bool TPageSubformParameters::AddList(std::string_view Text) {
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        SkipBlanks(Text, Pos);
        if (Pos < Text.size()) {
            if (Text[Pos] != '"')
                return false;
            ++Pos;
        }
        // A token without its delimiter comes back empty and leaves Pos alone. The loop still
        // ends, because each round steps over a quote or a comma, or else returns.
        std::string Name = Token(Text, '=', Pos);
        std::string Value = Token(Text, '"', Pos);
        Update(Name, Value);
        SkipBlanks(Text, Pos);
        if (Pos < Text.size()) {
            if (Text[Pos] != ',')
                return false;
            ++Pos;
        }
    }
    return true;
}

// Writes the newest parameter first: adding a=1 and then b=2 gives "b=2","a=1". Backslashes kept
// by Token reappear here, so escaped quotes stay escaped.
std::string TPageSubformParameters::AsString() const {
    std::string Result;
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
        if (!Result.empty())
            Result += ",";
        Result += "\"" + (*It)->Name + "=" + (*It)->Value + "\"";
    }
    return Result;
}

// Splits main:Start!0!"a=1" into instance "main", class "Start", location "0" and parameter a=1.
// Without a colon the one name serves as both instance and class.
TPageSubform::TPageSubform(std::string_view Text) {
    auto Bang = Text.find('!');
    std::string_view Names = Text.substr(0, Bang);
    std::string_view Rest = Bang == std::string_view::npos ? std::string_view() : Text.substr(Bang + 1);
    auto Colon = Names.find(':');
    FormInstanceName = std::string(Names.substr(0, Colon));
    FormClassName = std::string(Colon == std::string_view::npos ? Names : Names.substr(Colon + 1));
    // The last piece of a state still carries its closing parenthesis, because ParsePageSubforms
    // cuts only at ")I(".
    if (!Rest.empty() && Rest.back() == ')')
        Rest.remove_suffix(1);
    Bang = Rest.find('!');
    Location = std::string(Rest.substr(0, Bang));
    Parameters.AddList(Bang == std::string_view::npos ? std::string_view() : Rest.substr(Bang + 1));
    // Rebuilt from the parsed items, so it can differ from the input in order and in repeated
    // names.
    ParameterStr = Parameters.AsString();
}

std::vector<std::unique_ptr<TPageSubform>> ParsePageSubforms(std::string_view State) {
    std::vector<std::unique_ptr<TPageSubform>> Subforms;
    std::string Rest = decodeURIComponent(State);
    // For S(a!0)I(b!0) the first round takes a!0 and leaves I(b!0), the second takes b!0) and
    // leaves nothing. The body runs at least once, so an empty state still yields one subform with
    // empty names.
    do {
        auto Open = Rest.find('(');
        Rest.erase(0, Open == std::string::npos ? Rest.size() : Open + 1);
        auto Next = Rest.find(")I(");
        std::string Text = Rest.substr(0, Next);
        Rest = Next == std::string::npos ? std::string() : Rest.substr(Next + 1);
        Subforms.push_back(std::make_unique<TPageSubform>(Text));
    } while (!Rest.empty());
    return Subforms;
}

} // namespace ombrel
