#include <ombrel/runtime/JSON.h>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>

#include <ombrel/runtime/JSONWriter.h>

namespace ombrel {

namespace {

// What the parser handlers below share: no bounds of the parser's own, a count of values that
// fails the parse once past Most, and nothing to do at the document's ends, in numbers' parts
// and in comments.
class TValueBound {
public:
    static constexpr std::size_t max_array_size = -1;
    static constexpr std::size_t max_object_size = -1;
    static constexpr std::size_t max_string_size = -1;
    static constexpr std::size_t max_key_size = -1;

    explicit TValueBound(std::size_t Most) : FMost(Most) {}
    bool Over() const { return FValues > FMost; }

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

protected:
    bool Counts(boost::json::error_code& Error) {
        if (++FValues <= FMost)
            return true;
        Error = boost::json::error::exception;
        return false;
    }
    // A value counted twice (a list or object when it is opened and again when it is added).
    void Uncount() { --FValues; }

private:
    std::size_t FMost;
    std::size_t FValues = 0;
};

// A parser handler that only counts values.
class TValueCounter : public TValueBound {
public:
    using TValueBound::TValueBound;

    bool on_array_begin(boost::json::error_code& Error) { return Counts(Error); }
    bool on_array_end(std::size_t, boost::json::error_code&) { return true; }
    bool on_object_begin(boost::json::error_code& Error) { return Counts(Error); }
    bool on_object_end(std::size_t, boost::json::error_code&) { return true; }
    bool on_string_part(boost::json::string_view, std::size_t, boost::json::error_code&) { return true; }
    bool on_string(boost::json::string_view, std::size_t, boost::json::error_code& Error) { return Counts(Error); }
    bool on_key_part(boost::json::string_view, std::size_t, boost::json::error_code&) { return true; }
    bool on_key(boost::json::string_view, std::size_t, boost::json::error_code&) { return true; }
    bool on_int64(std::int64_t, boost::json::string_view, boost::json::error_code& Error) { return Counts(Error); }
    bool on_uint64(std::uint64_t, boost::json::string_view, boost::json::error_code& Error) { return Counts(Error); }
    bool on_double(double, boost::json::string_view, boost::json::error_code& Error) { return Counts(Error); }
    bool on_bool(bool, boost::json::error_code& Error) { return Counts(Error); }
    bool on_null(boost::json::error_code& Error) { return Counts(Error); }
};

// A parser handler that builds a JSON object as Boost.JSON's parser does, except for the lists
// among its members: those it counts (the parser gives each list's length at its end) and leaves
// empty. It fails once the values it builds pass Most.
class TListCountingBuilder : public TValueBound {
public:
    TListCountingBuilder(std::size_t Most, JSON::TListCounts& Counted, boost::json::storage_ptr Storage)
        : TValueBound(Most), FCounted(Counted), FStorage(std::move(Storage)) {}
    // The object built, once the parse has ended well.
    std::optional<TJSONObject> Take() {
        if (!FRoot.is_object())
            return std::nullopt;
        return std::move(FRoot.get_object());
    }

    bool on_array_begin(boost::json::error_code& Error) {
        if (FCounting || FOpen.size() == 1) {
            ++FCounting; // a member list of the object, or anything inside one
            return true;
        }
        return Open(boost::json::array(FStorage), Error);
    }
    bool on_array_end(std::size_t Entries, boost::json::error_code& Error) {
        if (FCounting && --FCounting == 0) {
            FCounted.emplace_back(FKeys.back(), Entries);
            return Add(boost::json::array(FStorage), Error);
        }
        return FCounting || Close(Error);
    }
    bool on_object_begin(boost::json::error_code& Error) {
        if (FCounting) {
            ++FCounting;
            return true;
        }
        return Open(boost::json::object(FStorage), Error);
    }
    bool on_object_end(std::size_t, boost::json::error_code& Error) {
        if (FCounting) {
            --FCounting;
            return true;
        }
        return Close(Error);
    }
    bool on_string_part(boost::json::string_view S, std::size_t, boost::json::error_code&) {
        if (!FCounting)
            FText.append(S.data(), S.size());
        return true;
    }
    bool on_string(boost::json::string_view S, std::size_t, boost::json::error_code& Error) {
        if (FCounting)
            return true;
        FText.append(S.data(), S.size());
        const bool Added = Add(boost::json::string(FText, FStorage), Error);
        FText.clear();
        return Added;
    }
    bool on_key_part(boost::json::string_view S, std::size_t, boost::json::error_code&) {
        if (!FCounting)
            FKey.append(S.data(), S.size());
        return true;
    }
    bool on_key(boost::json::string_view S, std::size_t, boost::json::error_code&) {
        if (!FCounting) {
            FKey.append(S.data(), S.size());
            FKeys.back() = std::move(FKey);
            FKey.clear();
        }
        return true;
    }
    bool on_int64(std::int64_t I, boost::json::string_view, boost::json::error_code& Error) {
        return FCounting || Add(TJSONValue(I, FStorage), Error);
    }
    bool on_uint64(std::uint64_t U, boost::json::string_view, boost::json::error_code& Error) {
        return FCounting || Add(TJSONValue(U, FStorage), Error);
    }
    bool on_double(double D, boost::json::string_view, boost::json::error_code& Error) {
        return FCounting || Add(TJSONValue(D, FStorage), Error);
    }
    bool on_bool(bool B, boost::json::error_code& Error) { return FCounting || Add(TJSONValue(B, FStorage), Error); }
    bool on_null(boost::json::error_code& Error) { return FCounting || Add(TJSONValue(nullptr, FStorage), Error); }

private:
    bool Open(TJSONValue Container, boost::json::error_code& Error) {
        if (!Counts(Error))
            return false;
        FOpen.push_back(std::move(Container));
        FKeys.emplace_back();
        return true;
    }
    bool Close(boost::json::error_code& Error) {
        TJSONValue Done = std::move(FOpen.back());
        FOpen.pop_back();
        FKeys.pop_back();
        if (FOpen.empty()) {
            FRoot = std::move(Done);
            return true;
        }
        Uncount(); // counted when it was opened
        return Add(std::move(Done), Error);
    }
    // Value into the innermost open list or object (under the last key read there), or as the root.
    bool Add(TJSONValue Value, boost::json::error_code& Error) {
        if (!Counts(Error))
            return false;
        if (FOpen.empty())
            FRoot = std::move(Value);
        else if (FOpen.back().is_array())
            FOpen.back().get_array().push_back(std::move(Value));
        else
            FOpen.back().get_object().insert_or_assign(FKeys.back(), std::move(Value));
        return true;
    }

    JSON::TListCounts& FCounted;
    boost::json::storage_ptr FStorage;
    std::size_t FCounting = 0;      // lists and objects open inside a counted list, that list included
    std::vector<TJSONValue> FOpen;  // the lists and objects being built, outermost first
    std::vector<std::string> FKeys; // per open object, the key read last
    std::string FKey, FText;        // the parts read so far of a key and of a string
    TJSONValue FRoot;
};

} // namespace

bool JSON::HoldsAtMost(std::string_view S, std::size_t Most) {
    // Each value but the last takes a byte and a separator: a shorter text cannot hold more.
    if (S.size() / 2 + 1 <= Most)
        return true;
    boost::json::parse_options Options;
    Options.max_depth = MaxDepth;
    boost::json::basic_parser<TValueCounter> Parser(Options, Most);
    boost::json::error_code Error;
    Parser.write_some(false, S.data(), S.size(), Error);
    return !Parser.handler().Over();
}

std::optional<TJSONObject> JSON::ParseCountingLists(std::string_view S, std::size_t Most, TListCounts& Counted,
                                                    boost::json::storage_ptr Storage) {
    Counted.clear();
    boost::json::parse_options Options;
    Options.max_depth = MaxDepth;
    boost::json::basic_parser<TListCountingBuilder> Parser(Options, Most, Counted, std::move(Storage));
    boost::json::error_code Error;
    const std::size_t Read = Parser.write_some(false, S.data(), S.size(), Error);
    if (Error || Read != S.size())
        return std::nullopt;
    return Parser.handler().Take();
}

std::optional<TJSONObject> JSON::Parse(std::string_view S, boost::json::storage_ptr Storage) {
    boost::json::parse_options Options;
    Options.max_depth = MaxDepth;
    boost::system::error_code Error;
    TJSONValue Value =
        boost::json::parse(boost::json::string_view(S.data(), S.size()), Error, std::move(Storage), Options);
    if (Error)
        return std::nullopt;
    if (!Value.is_object())
        throw EInvalidCast();
    return std::move(Value.get_object());
}

std::string JSON::Stringify(const TJSONObject& Obj) {
    std::string Out;
    TJSONWriter(Out).Value(Obj);
    return Out;
}

std::string JSON::Stringify(const TJSONValue& Value) {
    std::string Out;
    TJSONWriter(Out).Value(Value);
    return Out;
}

} // namespace ombrel
