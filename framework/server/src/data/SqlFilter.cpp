#include <ombrel/server/SqlFilter.h>

#include <ombrel/runtime/FacadeText.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ombrel {

namespace {

constexpr std::size_t ExcerptLimit = 40;

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsControl(unsigned char c) { return (c < 0x20 && !IsBlank(c)) || c == 0x7F; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsLetter(c) || IsDigit(c); }

std::string HexByte(unsigned char c) {
    char Buffer[8];
    std::snprintf(Buffer, sizeof Buffer, "\\x%02X", c);
    return Buffer;
}

// A short, printable copy of outside text for a reason: at most ExcerptLimit bytes, control and
// non-ASCII bytes as \xNN, quotes and backslashes escaped, "..." when cut.
std::string Excerpt(std::string_view Text) {
    std::string Out;
    for (unsigned char c : Text.substr(0, ExcerptLimit)) {
        if (c < 0x20 || c >= 0x7F)
            Out += HexByte(c);
        else if (c == '"' || c == '\\')
            Out.append({'\\', static_cast<char>(c)});
        else
            Out += static_cast<char>(c);
    }
    if (Text.size() > ExcerptLimit)
        Out += "...";
    return Out;
}

std::string At(std::size_t Offset) { return " at " + std::to_string(Offset); }

// The words the grammar gives a meaning; one of them where a column stands is out of place.
bool IsGrammarKeyword(std::string_view Word) {
    for (std::string_view Keyword :
         {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS", "NULL", "ORDER", "BY", "ASC", "DESC"})
        if (StringsEqual(Word, Keyword))
            return true;
    return false;
}

// What the operands of a predicate hold, as bits: text (a text column, UPPER or LOWER of
// anything) or a date and time column.
using TOperandKinds = unsigned;
constexpr TOperandKinds okText = 1;
constexpr TOperandKinds okDateTime = 2;

bool Contains(const std::vector<std::string>& Names, std::string_view Name) {
    for (const std::string& Candidate : Names)
        if (StringsEqual(Candidate, Name))
            return true;
    return false;
}

enum class TTokenKind { End, Word, QuotedName, Literal, Number, Parameter, Symbol };

// One token: where it starts in the text and how many bytes it spans (quotes included).
struct TToken {
    TTokenKind Kind = TTokenKind::End;
    std::size_t Start = 0;
    std::size_t Length = 0;
};

// Thrown inside the parser to leave it with the reason; caught by CheckSqlFilter.
struct TRefusal {
    std::string Reason;
};

// Recursive descent over the text, one token ahead. FDepth counts the open parentheses, NOT and
// UPPER/LOWER so the recursion stays within SqlFilterMaxDepth levels; FTerms counts the terms.
// The literals met go to Literals.
class TFilterParser {
public:
    TFilterParser(std::string_view Text, const TSqlFilterRules& Rules, TSqlFilterCheck& Check)
        : FText(Text), FRules(Rules), FLiterals(Check.Literals), FLikePatternEnds(Check.LikePatternEnds),
          FPrefixLikes(Check.PrefixLikes) {}

    // The ORDER BY offset of an accepted text; throws TRefusal otherwise.
    std::size_t Parse() {
        std::size_t OrderByStart = std::string_view::npos;
        Advance();
        if (FToken.Kind != TTokenKind::End && !IsKeyword("ORDER"))
            Condition();
        if (IsKeyword("ORDER"))
            OrderByStart = OrderBy();
        if (IsSymbol(")"))
            Refuse("unmatched ')'" + At(FToken.Start));
        if (FToken.Kind != TTokenKind::End)
            Unexpected();
        return OrderByStart;
    }

private:
    std::string_view FText;
    const TSqlFilterRules& FRules;
    std::vector<TSqlFilterLiteral>& FLiterals;
    std::vector<std::size_t>& FLikePatternEnds;
    std::vector<TSqlFilterPrefixLike>& FPrefixLikes;
    std::size_t FPos = 0;
    TToken FToken;
    // Where the token before FToken ended.
    std::size_t FLastEnd = 0;
    // Whether the literals met are part of a LIKE pattern.
    bool FInPattern = false;
    int FDepth = 0;
    int FTerms = 0;

    [[noreturn]] static void Refuse(std::string Reason) { throw TRefusal{std::move(Reason)}; }

    unsigned char ByteAt(std::size_t Offset) const {
        return Offset < FText.size() ? static_cast<unsigned char>(FText[Offset]) : 0;
    }

    std::string_view TokenText() const { return FText.substr(FToken.Start, FToken.Length); }

    bool IsKeyword(std::string_view Keyword) const {
        return FToken.Kind == TTokenKind::Word && StringsEqual(TokenText(), Keyword);
    }

    bool IsSymbol(std::string_view Symbol) const { return FToken.Kind == TTokenKind::Symbol && TokenText() == Symbol; }

    // True when the next byte after the current token and any blanks is an opening parenthesis.
    bool FollowedByParenthesis() const {
        std::size_t i = FToken.Start + FToken.Length;
        while (i < FText.size() && IsBlank(ByteAt(i)))
            ++i;
        return ByteAt(i) == '(';
    }

    [[noreturn]] void Unexpected() const {
        if (FToken.Kind == TTokenKind::End)
            Refuse("unexpected end of filter" + At(FToken.Start));
        if (FToken.Kind == TTokenKind::Literal)
            Refuse("unexpected literal" + At(FToken.Start));
        Refuse("unexpected \"" + Excerpt(TokenText()) + "\"" + At(FToken.Start));
    }

    void Token(TTokenKind Kind, std::size_t Start, std::size_t End) {
        FToken = {Kind, Start, End - Start};
        FPos = End;
    }

    // Reads the next token into FToken; refuses bytes no token may hold.
    void Advance() {
        FLastEnd = FToken.Start + FToken.Length;
        while (FPos < FText.size() && IsBlank(ByteAt(FPos)))
            ++FPos;
        const std::size_t Start = FPos;
        if (Start >= FText.size())
            return Token(TTokenKind::End, Start, Start);
        const unsigned char c = ByteAt(Start);
        const unsigned char Next = ByteAt(Start + 1);
        if (IsControl(c))
            Refuse("control byte " + HexByte(c) + At(Start));
        if (c == ';')
            Refuse("';' is not allowed" + At(Start));
        if ((c == '-' && Next == '-') || (c == '/' && Next == '*') || c == '#')
            Refuse("comments are not allowed" + At(Start));
        if (c == '\'')
            return ReadLiteral(Start);
        if (c == static_cast<unsigned char>(FRules.IdentifierLeftQuote))
            return ReadQuotedName(Start);
        if (IsLetter(c)) {
            std::size_t End = Start + 1;
            while (IsNameChar(ByteAt(End)))
                ++End;
            return Token(TTokenKind::Word, Start, End);
        }
        if (IsDigit(c) || (c == '-' && IsDigit(Next)))
            return ReadNumber(Start);
        if (c == ':') {
            std::size_t End = Start + 1;
            while (IsNameChar(ByteAt(End)))
                ++End;
            if (End == Start + 1)
                Refuse("':' without a parameter name" + At(Start));
            return Token(TTokenKind::Parameter, Start, End);
        }
        if (c == '(' || c == ')' || c == ',' || c == '=')
            return Token(TTokenKind::Symbol, Start, Start + 1);
        if (c == '<')
            return Token(TTokenKind::Symbol, Start, Start + (Next == '=' || Next == '>' ? 2 : 1));
        if (c == '>')
            return Token(TTokenKind::Symbol, Start, Start + (Next == '=' ? 2 : 1));
        if (c == '!' && Next == '=')
            return Token(TTokenKind::Symbol, Start, Start + 2);
        Refuse("'" + Excerpt(FText.substr(Start, 1)) + "' is not allowed" + At(Start));
    }

    // '...' with '' standing for one quote; tabs and line breaks may stand inside.
    void ReadLiteral(std::size_t Start) {
        std::size_t i = Start + 1;
        for (;;) {
            if (i >= FText.size())
                Refuse("unterminated literal" + At(Start));
            const unsigned char c = ByteAt(i);
            if (IsControl(c))
                Refuse("control byte " + HexByte(c) + At(i));
            if (c == '\'') {
                if (ByteAt(i + 1) != '\'')
                    return Token(TTokenKind::Literal, Start, i + 1);
                ++i;
            }
            ++i;
        }
    }

    // A column name between the connector's identifier quotes.
    void ReadQuotedName(std::size_t Start) {
        const std::size_t Close = FText.find(FRules.IdentifierRightQuote, Start + 1);
        if (Close == std::string_view::npos)
            Refuse("unterminated quoted name" + At(Start));
        for (std::size_t i = Start + 1; i < Close; ++i)
            if (IsControl(ByteAt(i)))
                Refuse("control byte " + HexByte(ByteAt(i)) + At(i));
        Token(TTokenKind::QuotedName, Start, Close + 1);
    }

    // [-]digits[.digits], not run on into a name or another '.', which databases would read
    // as something else (1e5, 0x41, 1abc).
    void ReadNumber(std::size_t Start) {
        std::size_t i = Start + (ByteAt(Start) == '-' ? 1 : 0);
        while (IsDigit(ByteAt(i)))
            ++i;
        if (ByteAt(i) == '.') {
            if (!IsDigit(ByteAt(i + 1)))
                Refuse("malformed number" + At(Start));
            ++i;
            while (IsDigit(ByteAt(i)))
                ++i;
        }
        if (IsNameChar(ByteAt(i)) || ByteAt(i) == '.')
            Refuse("malformed number" + At(Start));
        Token(TTokenKind::Number, Start, i);
    }

    void Enter() {
        if (++FDepth > SqlFilterMaxDepth)
            Refuse("nesting deeper than " + std::to_string(SqlFilterMaxDepth) + At(FToken.Start));
    }

    void Leave() { --FDepth; }

    void CountTerm() {
        if (++FTerms > SqlFilterMaxTerms)
            Refuse("more than " + std::to_string(SqlFilterMaxTerms) + " terms" + At(FToken.Start));
    }

    void ExpectKeyword(std::string_view Keyword) {
        if (!IsKeyword(Keyword))
            Unexpected();
        Advance();
    }

    // The closing parenthesis of the one opened at Open.
    void ExpectClose(std::size_t Open) {
        if (FToken.Kind == TTokenKind::End)
            Refuse("missing ')' for '('" + At(Open));
        if (!IsSymbol(")"))
            Unexpected();
        Advance();
    }

    void Condition() {
        Term();
        while (IsKeyword("OR")) {
            Advance();
            Term();
        }
    }

    void Term() {
        Factor();
        while (IsKeyword("AND")) {
            Advance();
            Factor();
        }
    }

    void Factor() {
        if (IsKeyword("NOT")) {
            Enter();
            Advance();
            Factor();
            Leave();
        } else if (IsSymbol("(")) {
            Enter();
            const std::size_t Open = FToken.Start;
            Advance();
            Condition();
            ExpectClose(Open);
            Leave();
        } else
            Predicate();
    }

    bool IsComparison() const {
        if (FToken.Kind != TTokenKind::Symbol)
            return false;
        const std::string_view Text = TokenText();
        return Text == "=" || Text == "<>" || Text == "!=" || Text == "<" || Text == ">" || Text == "<=" ||
               Text == ">=";
    }

    void Predicate() {
        CountTerm();
        const std::size_t FirstLiteral = FLiterals.size();
        TOperandKinds Kinds = Operand();
        if (IsComparison()) {
            Advance();
            Kinds |= Operand();
        } else
            Kinds |= Comparand();
        // A number meeting text is compared as text: engines that convert the text to a number
        // instead would find every text that is no number equal to 0, or fail.
        if (Kinds & okText)
            for (std::size_t I = FirstLiteral; I < FLiterals.size(); ++I)
                FLiterals[I].IsNumber = false;
        // A number has no one meaning as a date and time: MariaDB reads it as a packed date
        // (20240131), Firebird refuses the comparison.
        else if (Kinds & okDateTime)
            for (std::size_t I = FirstLiteral; I < FLiterals.size(); ++I)
                if (FLiterals[I].IsNumber)
                    Refuse("a date and time column is compared with a number" + At(FLiterals[I].Start));
    }

    // What follows the first operand of a predicate other than a comparison; what its operands
    // hold.
    TOperandKinds Comparand() {
        TOperandKinds Kinds = 0;
        const bool Negated = IsKeyword("NOT");
        if (Negated)
            Advance();
        if (IsKeyword("LIKE")) {
            const std::size_t LikeStart = FToken.Start;
            Advance();
            const std::size_t PatternStart = FToken.Start;
            const std::size_t Literal = FLiterals.size();
            FInPattern = true;
            Kinds = Operand();
            FInPattern = false;
            FLikePatternEnds.push_back(FLastEnd);
            if (FLiterals.size() == Literal + 1 && FLiterals[Literal].Start == PatternStart)
                if (std::string Prefix; PatternPrefix(FLiterals[Literal].Value, Prefix))
                    FPrefixLikes.push_back({LikeStart, Literal, std::move(Prefix)});
        } else if (IsKeyword("BETWEEN")) {
            Advance();
            Kinds = Operand();
            ExpectKeyword("AND");
            Kinds |= Operand();
        } else if (IsKeyword("IN")) {
            Advance();
            if (!IsSymbol("("))
                Unexpected();
            const std::size_t Open = FToken.Start;
            Advance();
            Value();
            while (IsSymbol(",")) {
                Advance();
                CountTerm();
                Value();
            }
            ExpectClose(Open);
        } else if (!Negated && IsKeyword("IS")) {
            Advance();
            if (IsKeyword("NOT"))
                Advance();
            ExpectKeyword("NULL");
        } else
            Unexpected();
        return Kinds;
    }

    // What the operand holds: text (a text column, or UPPER or LOWER of anything), a date and
    // time, or neither (0).
    TOperandKinds Operand() {
        switch (FToken.Kind) {
        case TTokenKind::Word:
            if (FollowedByParenthesis()) {
                if (!IsKeyword("UPPER") && !IsKeyword("LOWER"))
                    Refuse("function \"" + Excerpt(TokenText()) + "\" is not allowed" + At(FToken.Start));
                Enter();
                Advance();
                const std::size_t Open = FToken.Start;
                Advance();
                Operand();
                ExpectClose(Open);
                Leave();
                return okText;
            }
            return Column();
        case TTokenKind::QuotedName:
            return Column();
        case TTokenKind::Literal:
        case TTokenKind::Number:
        case TTokenKind::Parameter:
            Value();
            return 0;
        default:
            Unexpected();
        }
    }

    // What the column holds.
    TOperandKinds Column() {
        std::string_view Name = TokenText();
        if (FToken.Kind == TTokenKind::QuotedName)
            Name = Name.substr(1, Name.size() - 2);
        else if (FToken.Kind != TTokenKind::Word)
            Unexpected();
        if (Contains(FRules.Columns, Name)) {
            Advance();
            return (Contains(FRules.TextColumns, Name) ? okText : 0) |
                   (Contains(FRules.DateTimeColumns, Name) ? okDateTime : 0);
        }
        if (FToken.Kind == TTokenKind::Word && IsGrammarKeyword(Name))
            Unexpected();
        Refuse("unknown column \"" + Excerpt(Name) + "\"" + At(FToken.Start));
    }

    void Value() {
        if (FToken.Kind == TTokenKind::Parameter) {
            if (!Contains(FRules.Parameters, TokenText().substr(1)))
                Refuse("unknown parameter \"" + Excerpt(TokenText()) + "\"" + At(FToken.Start));
        } else if (FToken.Kind == TTokenKind::Literal || FToken.Kind == TTokenKind::Number) {
            AddLiteral();
        } else
            Unexpected();
        Advance();
    }

    void AddLiteral() {
        TSqlFilterLiteral& Literal = FLiterals.emplace_back();
        Literal.Start = FToken.Start;
        Literal.Length = FToken.Length;
        Literal.IsNumber = FToken.Kind == TTokenKind::Number;
        if (Literal.IsNumber) {
            Literal.Value = TokenText();
            return;
        }
        const std::string_view Content = TokenText().substr(1, FToken.Length - 2);
        for (std::size_t i = 0; i < Content.size(); ++i) {
            Literal.Value += Content[i];
            if (Content[i] == '\'')
                ++i; // the second quote of ''
        }
        if (FInPattern)
            CheckEscapes(Literal.Value, FToken.Start);
    }

    // In a LIKE pattern "\" stands before "%", "_" or "\" only: engines read any other use each
    // their own way or refuse it.
    static void CheckEscapes(std::string_view Pattern, std::size_t Start) {
        for (std::size_t i = 0; i < Pattern.size(); ++i) {
            if (Pattern[i] != '\\')
                continue;
            if (i + 1 == Pattern.size() || (Pattern[i + 1] != '%' && Pattern[i + 1] != '_' && Pattern[i + 1] != '\\'))
                Refuse("'\\' in a LIKE pattern stands only before %, _ or \\" + At(Start));
            ++i;
        }
    }

    // Whether Pattern (its escapes checked) is a prefix followed by one or more "%" and no other
    // wildcard; Prefix gets the prefix with its escapes resolved.
    static bool PatternPrefix(std::string_view Pattern, std::string& Prefix) {
        for (std::size_t i = 0; i < Pattern.size(); ++i) {
            if (Pattern[i] == '%')
                return Pattern.find_first_not_of('%', i) == std::string_view::npos;
            if (Pattern[i] == '_')
                return false;
            if (Pattern[i] == '\\')
                ++i;
            Prefix += Pattern[i];
        }
        return false;
    }

    // ORDER BY column [ASC|DESC] {"," column [ASC|DESC]}; answers where ORDER begins.
    std::size_t OrderBy() {
        const std::size_t Start = FToken.Start;
        if (!FRules.AllowOrderBy)
            Refuse("ORDER BY is not allowed" + At(Start));
        Advance();
        ExpectKeyword("BY");
        for (;;) {
            Column();
            if (IsKeyword("ASC") || IsKeyword("DESC"))
                Advance();
            if (!IsSymbol(","))
                return Start;
            Advance();
        }
    }
};

} // namespace

TSqlFilterCheck CheckSqlFilter(std::string_view Filter, const TSqlFilterRules& Rules) {
    TSqlFilterCheck Check;
    if (Filter.size() > SqlFilterMaxLength) {
        Check.Reason = "filter longer than " + std::to_string(SqlFilterMaxLength) + " bytes";
        return Check;
    }
    try {
        Check.OrderByStart = TFilterParser(Filter, Rules, Check).Parse();
        Check.Accepted = true;
    } catch (TRefusal& Refusal) {
        Check.Reason = std::move(Refusal.Reason);
        Check.Literals.clear();
        Check.LikePatternEnds.clear();
        Check.PrefixLikes.clear();
    }
    return Check;
}

std::string PlainLiteralPlaceholder(std::string_view Name, const TSqlFilterLiteral&) { return ":" + std::string(Name); }

const TFilterLiteralForm& FilterLiteralForm(const TObject& Connector) {
    static const TFilterLiteralForm Plain;
    for (TClass Class = Connector.ClassType(); Class; Class = Class->Parent)
        if (Class->Data)
            return *static_cast<const TFilterLiteralForm*>(Class->Data);
    return Plain;
}

namespace {

// The longest run of '_' in Text.
std::size_t LongestUnderscoreRun(std::string_view Text) {
    std::size_t Longest = 0, Run = 0;
    for (char c : Text) {
        Run = c == '_' ? Run + 1 : 0;
        Longest = std::max(Longest, Run);
    }
    return Longest;
}

// A number literal's value: up to 18 digits without a fraction as a 64-bit integer (never
// overflows), else a double.
Variant NumberValue(std::string_view Text) {
    const std::size_t Digits = Text.size() - (Text.front() == '-' ? 1 : 0);
    if (Text.find('.') == std::string_view::npos && Digits <= 18) {
        std::int64_t Integer = 0;
        std::from_chars(Text.data(), Text.data() + Text.size(), Integer);
        return Variant(Integer);
    }
    double Real = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), Real);
    return Variant(Real);
}

} // namespace

TBoundSqlFilter BindSqlFilterLiterals(std::string_view Filter, const TSqlFilterCheck& Check, std::string_view Statement,
                                      TSqlLiteralPlaceholder Placeholder) {
    TFilterLiteralForm Form;
    Form.Placeholder = Placeholder;
    return BindSqlFilterLiterals(Filter, Check, Statement, Form);
}

TBoundSqlFilter BindSqlFilterLiterals(std::string_view Filter, const TSqlFilterCheck& Check, std::string_view Statement,
                                      const TFilterLiteralForm& Form) {
    TBoundSqlFilter Bound;
    const std::string Prefix =
        "FilterLiteral" + std::string(std::max(LongestUnderscoreRun(Filter), LongestUnderscoreRun(Statement)) + 1, '_');
    std::size_t Copied = 0;
    auto NextEscape = Check.LikePatternEnds.begin();
    // Copies the filter up to End, the escape clause after each LIKE pattern on the way.
    const auto CopyTo = [&](std::size_t End) {
        for (; NextEscape != Check.LikePatternEnds.end() && *NextEscape <= End; ++NextEscape) {
            Bound.Text.append(Filter.substr(Copied, *NextEscape - Copied));
            Bound.Text += SqlFilterLikeEscape;
            Copied = *NextEscape;
            if (Copied < Filter.size() && IsNameChar(static_cast<unsigned char>(Filter[Copied])))
                Bound.Text += ' ';
        }
        Bound.Text.append(Filter.substr(Copied, End - Copied));
        Copied = End;
    };
    auto NextPrefixLike = Form.PrefixLike.empty() ? Check.PrefixLikes.end() : Check.PrefixLikes.begin();
    for (const TSqlFilterLiteral& Written : Check.Literals) {
        TSqlFilterParameter& Parameter = Bound.Parameters.emplace_back();
        Parameter.Name = Prefix + std::to_string(Bound.Parameters.size());
        const bool PrefixLike =
            NextPrefixLike != Check.PrefixLikes.end() && NextPrefixLike->Literal == Bound.Parameters.size() - 1;
        TSqlFilterLiteral PrefixLiteral;
        if (PrefixLike) {
            // The form's words in place of LIKE, the bare prefix as the pattern, no escape clause.
            CopyTo(NextPrefixLike->LikeStart);
            Bound.Text += Form.PrefixLike;
            Copied = NextPrefixLike->LikeStart + std::string_view("LIKE").size();
            PrefixLiteral = Written;
            PrefixLiteral.Value = NextPrefixLike->Prefix;
            ++NextPrefixLike;
        }
        const TSqlFilterLiteral& Literal = PrefixLike ? PrefixLiteral : Written;
        Parameter.Value = Literal.IsNumber ? NumberValue(Literal.Value) : Variant(Literal.Value);
        CopyTo(Literal.Start);
        // A blank keeps the placeholder apart from a word that touched the literal ("'a'AND").
        if (Literal.Start > 0 && IsNameChar(static_cast<unsigned char>(Filter[Literal.Start - 1])))
            Bound.Text += ' ';
        Bound.Text += Form.Placeholder(Parameter.Name, Literal);
        Copied = Literal.Start + Literal.Length;
        if (PrefixLike)
            ++NextEscape; // the pattern ends with the literal

        if (Copied < Filter.size() && IsNameChar(static_cast<unsigned char>(Filter[Copied])) &&
            (NextEscape == Check.LikePatternEnds.end() || *NextEscape != Copied))
            Bound.Text += ' ';
    }
    CopyTo(Filter.size());
    return Bound;
}

} // namespace ombrel
