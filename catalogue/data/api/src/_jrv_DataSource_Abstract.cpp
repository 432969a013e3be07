// The filter helpers of the data connections.
#include <ombrel/api/_jrv_DataSource_Abstract.h>

#include <charconv>
#include <vector>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>

namespace ombrel {

// Splits a caller's filter text into its condition and its row limit, and tells a condition from a
// bare ordering. ParseFilter cuts the limit out by looking at whole words outside quotes and
// parentheses, so the word "limit" inside a literal is left alone. The adapter form of
// GetObjectsOf here passes on only the adapter's entity class, so GetObjects chooses the adapter
// itself.
TObjectPage TDataConnection_Abstract::GetObjectsOf(const JRV_ObjectAdapter& Adapter, std::string_view Filter,
                                                   std::span<const Variant> ParamValues,
                                                   std::span<const std::string> ParamNames, std::int32_t PageSize,
                                                   std::int32_t Offset, _JRV_ObjectList& List) {
    return GetObjects(Filter, Adapter.GetAPIClass(), ParamValues, ParamNames, PageSize, Offset, List);
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

struct TWord {
    std::size_t Start, End;
};

// The words of Filter separated by blanks outside literals, quoted names and parentheses: a
// parenthesised or quoted run belongs to the word around it.
std::vector<TWord> TopLevelWords(std::string_view Filter) {
    std::vector<TWord> Words;
    // Holds the character that ends the current quoted run, or 0 outside one; for "[" that is "]".
    char Quote = 0;
    int Depth = 0;
    std::size_t Start = std::string_view::npos;
    for (std::size_t I = 0; I < Filter.size(); ++I) {
        const char C = Filter[I];
        // Only a blank outside quotes and parentheses ends a word: "Name = 'a b'" gives three
        // words.
        if (Quote == 0 && Depth == 0 && IsBlank(C)) {
            if (Start != std::string_view::npos)
                Words.push_back({Start, I});
            Start = std::string_view::npos;
            continue;
        }
        if (Start == std::string_view::npos)
            Start = I;
        if (Quote != 0) {
            if (C == Quote)
                Quote = 0; // a doubled quote closes and reopens
        } else if (C == '\'' || C == '"' || C == '`') {
            Quote = C;
        } else if (C == '[') {
            Quote = ']';
        } else if (C == '(') {
            ++Depth;
        } else if (C == ')' && Depth > 0) {
            --Depth;
        }
    }
    // The last word has no blank after it, so it is added here.
    if (Start != std::string_view::npos)
        Words.push_back({Start, Filter.size()});
    return Words;
}

} // namespace

void ParseFilter(std::string& Filter, std::int32_t& Limit) {
    Filter = Trim(Filter);
    Limit = 0;
    const std::vector<TWord> Words = TopLevelWords(Filter);
    // Searches from the end, so the last "limit" with a word after it wins: "A = 1 limit 10"
    // leaves "A = 1" and a limit of 10.
    for (std::size_t I = Words.size(); I-- > 1;) {
        const TWord& Key = Words[I - 1];
        if (!StringsEqual(std::string_view(Filter).substr(Key.Start, Key.End - Key.Start), "limit"))
            continue;
        const TWord& Value = Words[I];
        const char* First = Filter.data() + Value.Start;
        const char* Last = Filter.data() + Value.End;
        std::int32_t Number = 0;
        const auto [Ptr, Error] = std::from_chars(First, Last, Number);
        // A value that is not wholly a number gives 0, no limit, yet both words are still removed.
        Limit = (Error == std::errc() && Ptr == Last) ? Number : 0;
        Filter = Trim(Filter.substr(0, Key.Start) + Filter.substr(Value.End));
        return;
    }
}

bool FilterStartsWith(std::string_view Filter, std::string_view Keyword) {
    const std::string F = Trim(Filter);
    const std::string K = Trim(Keyword);
    return F.size() >= K.size() && StringsEqual(std::string_view(F).substr(0, K.size()), K);
}

bool FilterContainsCondition(std::string_view Filter) {
    // An empty filter also answers true, so ConstructSelectStatement tests for emptiness first.
    return !FilterStartsWith(Filter, "limit") && !FilterStartsWith(Filter, "order by");
}

} // namespace ombrel
