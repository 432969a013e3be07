// Fuzz target of the filter checker. The first byte picks the rules (identifier quotes, ORDER BY)
// and how often the rest is repeated (up to 64 times, so texts reach the length, term and nesting
// limits); the rest is the filter. A refusal must carry a short reason; an accepted text must hold
// no statement end, comment or control byte outside its literals, and bound it must hold no
// literal and check again with only the new parameters added.

#include <ombrel/server/SqlFilter.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace ombrel;

namespace {

TSqlFilterRules MakeRules(std::uint8_t Choice) {
    TSqlFilterRules Rules;
    Rules.Columns = {"Name", "GUID", "Price", "Order", "SKU"};
    Rules.Parameters = {"Name", "From_1"};
    if (Choice & 1)
        Rules.IdentifierLeftQuote = Rules.IdentifierRightQuote = '`';
    Rules.AllowOrderBy = (Choice & 2) == 0;
    return Rules;
}

bool IsControl(unsigned char C) { return (C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0x7F; }

// No ';', comment, control or non-ASCII byte outside the literals of an accepted text.
bool CleanOutsideLiterals(std::string_view Text) {
    bool InLiteral = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        if (IsControl(C))
            return false;
        if (C == '\'') {
            InLiteral = !InLiteral;
            continue;
        }
        const char Next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        if (!InLiteral && (C == ';' || C == '#' || (C == '-' && Next == '-') || (C == '/' && Next == '*') || C >= 0x80))
            return false;
    }
    return !InLiteral;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    const TSqlFilterRules Rules = MakeRules(Data[0]);
    const std::string_view Piece(reinterpret_cast<const char*>(Data + 1), Size - 1);
    std::string Text;
    for (int i = 0, Times = 1 + (Data[0] >> 2); i < Times; ++i)
        Text.append(Piece);
    const TSqlFilterCheck Check = CheckSqlFilter(Text, Rules);
    if (!Check.Accepted) {
        if (Check.Reason.empty() || Check.Reason.size() > 250 || !Check.Literals.empty())
            __builtin_trap();
        return 0;
    }
    if (!Check.Reason.empty() || Text.size() > SqlFilterMaxLength || !CleanOutsideLiterals(Text))
        __builtin_trap();
    TBoundSqlFilter Bound = BindSqlFilterLiterals(Text, Check);
    // No literal stays but the escape clause after each LIKE pattern.
    std::size_t Escapes = 0;
    for (std::size_t At; (At = Bound.Text.find(SqlFilterLikeEscape)) != std::string::npos; ++Escapes)
        Bound.Text.erase(At, SqlFilterLikeEscape.size());
    if (Escapes != Check.LikePatternEnds.size() || Bound.Text.find('\'') != std::string::npos ||
        Bound.Parameters.size() != Check.Literals.size())
        __builtin_trap();
    TSqlFilterRules WithNames = Rules;
    for (const TSqlFilterParameter& Parameter : Bound.Parameters)
        WithNames.Parameters.push_back(Parameter.Name);
    // The names are longer than the literals they replace: the length limit does not hold again.
    if (Bound.Text.size() <= SqlFilterMaxLength) {
        const TSqlFilterCheck Again = CheckSqlFilter(Bound.Text, WithNames);
        if (!Again.Accepted || !Again.Literals.empty())
            __builtin_trap();
    }
    return 0;
}
