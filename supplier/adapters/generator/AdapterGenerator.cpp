// Reads the table of the platform's typed interfaces (PlatformInterfaces.txt) and writes, into the
// build tree: the C++ declarations of the interfaces, the member-name table of the platform SDK
// library, and the adapter classes with their registration list.
//   adapter-generator TABLE OUTDIR
// Any line it cannot read stops it with the line's number and a non-zero exit code.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns a text table of interfaces into four C++ files. ReadTable parses the lines into Interface
// records with their Member lists, checking the layout as it goes; four writer functions then each
// build the full text of one output, and WriteIfChanged stores it. ArgType and ResultType map the
// table's kind words to C++ types, and Parameters uses them for declarations and definitions
// alike, so the two agree. Chain supplies inherited members, root first. Errors are exceptions
// that end in main as a message and a non-zero exit code.
struct Member {
    std::string name;
    std::string dispId; // "-" for none
    // Kind words such as "int" or "varintf:NAME". The position k gives the generated parameter its
    // name, a0, a1 and so on.
    std::vector<std::string> args;
    std::string result; // empty for none
    // The adapter class still declares the member, but no body is generated, so one must be
    // written by hand.
    bool hand = false;
    // Belongs to the adapter class only: it is left out of the interface and the name table, and
    // declared without override.
    bool plain = false;
};

struct Interface {
    std::string name;
    std::string iid;
    // May name an interface that the table does not list, which is then where Chain stops.
    std::string base;
    // When empty, no adapter class and no registration are generated.
    std::string adapter;
    std::string registeredName;
    // Selects GuardedRaising instead of Guarded for the generated bodies of this interface's
    // adapter, inherited members included.
    bool raises = false;
    // The interface is declared elsewhere. It gets no struct, IID constant or name rows of its
    // own, but it can still serve as a base and pass its members on.
    bool declared = false;
    std::vector<Member> members;
};

// Thrown without a position while a line is parsed; ReadTable catches it and adds the path and
// line number.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits a line at white space, with a text in double quotes counting as one word without its
// quotes.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word.front() == '"') {
            std::string rest;
            // Joins pieces until one ends in a quote: "Big and Name" in quotes arrive as three
            // pieces and become one word. Runs of blanks shrink to one space. The size test keeps
            // a lone opening quote from also counting as the closing one.
            while (word.size() < 2 || word.back() != '"') {
                if (!(in >> rest))
                    throw TableError("unterminated name");
                word += " " + rest;
            }
            word = word.substr(1, word.size() - 2);
        }
        words.push_back(word);
    }
    return words;
}

// "{8EE08840-A480-4E79-9C31-84BD6ED4490A}" as an IID initialiser.
std::string IidInitializer(const std::string& text) {
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        throw TableError("bad IID " + text);
    auto hex = [&](size_t at, size_t n) {
        std::string part = text.substr(at, n);
        for (char c : part)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                throw TableError("bad IID " + text);
        return "0x" + part;
    };
    // Appended, not "{" + hex(...): a literal before a temporary string makes GCC 12 at -O3 warn
    // of overlapping copies (-Wrestrict) that cannot happen.
    std::string out = "{";
    // The offsets count from the opening brace at 0. The IID shown above becomes {0x8EE08840,
    // 0xA480, 0x4E79, {0x9C, 0x31, 0x84, 0xBD, 0x6E, 0xD4, 0x49, 0x0A}}.
    out += hex(1, 8) + ", " + hex(10, 4) + ", " + hex(15, 4) + ", {" + hex(20, 2) + ", " + hex(22, 2);
    // The last six bytes follow the hyphen at 24, two digits each, from offset 25 up to 35.
    for (size_t i = 0; i < 6; ++i)
        out += ", " + hex(25 + 2 * i, 2);
    return out + "}}";
}

std::vector<Interface> ReadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Interface> table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so an error message gives the line's real place in the table.
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first visible character of a line; further on it is
        // part of a word.
        if (first == std::string::npos || line[first] == '#')
            continue;
        try {
            std::vector<std::string> w = Words(line);
            if (w[0] == "interface") {
                if (w.size() < 5 || w[3] != "base")
                    throw TableError("interface NAME {IID} base BASE ...");
                Interface i{w[1], w[2], w[4], "", "", false, false, {}};
                // Called only for its check. A bad IID is reported here with its line number, and
                // not later while a file is being generated.
                IidInitializer(i.iid);
                for (size_t k = 5; k < w.size(); ++k) {
                    // Takes the two words after it, class name and registered name. If either is
                    // missing, the test fails and the word ends up as unknown below.
                    if (w[k] == "adapter" && k + 2 < w.size()) {
                        i.adapter = w[k + 1];
                        i.registeredName = w[k + 2];
                        k += 2;
                    } else if (w[k] == "raises") {
                        i.raises = true;
                    } else if (w[k] == "declared") {
                        i.declared = true;
                    } else {
                        throw TableError("unknown word " + w[k]);
                    }
                }
                table.push_back(i);
                continue;
            }
            // A member belongs to the interface line last read, so at least one must have come
            // before it.
            if (table.empty() || w.size() < 2)
                throw TableError("member outside an interface");
            Member m{w[0], w[1], {}, "", false, false};
            size_t k = 2;
            // Arguments run up to the arrow or the first flag. "Foo 5 int str -> bool hand" gives
            // the arguments int and str, the result bool and the hand flag. Kinds are not checked
            // here; an unknown one is refused when its type is looked up.
            for (; k < w.size() && w[k] != "->" && w[k] != "hand" && w[k] != "plain"; ++k)
                m.args.push_back(w[k]);
            if (k < w.size() && w[k] == "->") {
                if (k + 1 >= w.size())
                    throw TableError("result missing");
                m.result = w[k + 1];
                k += 2;
            }
            // After the arguments and the result only flags may follow, in any order.
            for (; k < w.size(); ++k) {
                if (w[k] == "hand")
                    m.hand = true;
                else if (w[k] == "plain")
                    m.plain = true;
                else
                    throw TableError("unknown word " + w[k]);
            }
            table.back().members.push_back(m);
        } catch (const TableError& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return table;
}

// Returns a pointer into the table, valid only while the table is not changed, or null for a name
// it does not list.
const Interface* Find(const std::vector<Interface>& table, const std::string& name) {
    for (const Interface& i : table)
        if (i.name == name)
            return &i;
    return nullptr;
}

// The interfaces from the root down to `i`.
std::vector<const Interface*> Chain(const std::vector<Interface>& table, const Interface& i) {
    std::vector<const Interface*> chain;
    // Each step goes to the base and inserts it in front, so the root ends up first, which is the
    // order of the slots. The walk ends at the first base that is not in the table.
    for (const Interface* at = &i; at != nullptr; at = Find(table, at->base))
        chain.insert(chain.begin(), at);
    return chain;
}

// Only meaningful once Starts has confirmed the prefix, since it cuts by length without comparing.
std::string After(const std::string& kind, const std::string& prefix) { return kind.substr(prefix.size()); }
// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool Starts(const std::string& kind, const std::string& prefix) { return kind.rfind(prefix, 0) == 0; }

std::string ArgType(const std::string& kind) {
    static const std::map<std::string, std::string> types = {
        {"int", "int32_t"},      {"str", "const char16_t*"}, {"double", "double"},       {"bool", "uint8_t"},
        {"intf", "IUnknown*"},   {"notif", "IUnknown*"},     {"disp", "IDispatch*"},     {"varint", "int32_t*"},
        {"varstr", "BSTR*"},     {"varbool", "uint8_t*"},    {"set", "const uint8_t*"},  {"rect", "const TRect*"},
        {"stream", "IUnknown*"}, {"buffer", "char16_t*"},    {"outbuffer", "char16_t**"}};
    // The interface name is part of the kind, so it cannot be in the map: "varintf:IFoo" becomes
    // "IFoo**".
    if (Starts(kind, "varintf:"))
        return After(kind, "varintf:") + "**";
    auto found = types.find(kind);
    if (found == types.end())
        throw std::runtime_error("unknown argument kind " + kind);
    return found->second;
}

std::string ResultType(const std::string& kind) {
    static const std::map<std::string, std::string> types = {{"int", "int32_t*"},      {"str", "BSTR*"},
                                                             {"double", "double*"},    {"bool", "uint8_t*"},
                                                             {"longbool", "int32_t*"}, {"raw", "IUnknown**"}};
    if (Starts(kind, "intf:"))
        return After(kind, "intf:") + "**";
    auto found = types.find(kind);
    if (found == types.end())
        throw std::runtime_error("unknown result kind " + kind);
    return found->second;
}

// A type of the interfaces' namespace, named from outside it.
std::string Qualified(const std::string& type) {
    const bool own =
        (type[0] == 'I' && !Starts(type, "IUnknown") && !Starts(type, "IDispatch")) || Starts(type, "const TRect");
    if (!own)
        return type;
    // The qualifier has to go after const: "const TRect*" becomes "const supplier::TRect*", the 6
    // being the length of "const ".
    return Starts(type, "const ") ? "const supplier::" + type.substr(6) : "supplier::" + type;
}

// Builds the parameter list of a member. The arguments int and buffer with the result str give
// "int32_t a0, char16_t* a1, int32_t a1Size, BSTR* result". MemberBody uses the same names, so the
// two must change together. The adapter files ask for qualified types because they are in another
// namespace.
std::string Parameters(const Member& m, bool qualified = false) {
    auto q = [&](const std::string& type) { return qualified ? Qualified(type) : type; };
    std::string out;
    for (size_t k = 0; k < m.args.size(); ++k) {
        if (!out.empty())
            out += ", ";
        out += q(ArgType(m.args[k])) + " a" + std::to_string(k);
        if (m.args[k] == "buffer")
            out += ", int32_t a" + std::to_string(k) + "Size";
        if (m.args[k] == "outbuffer")
            out += ", int32_t* a" + std::to_string(k) + "Length";
    }
    if (!m.result.empty())
        out += (out.empty() ? "" : ", ") + q(ResultType(m.result)) + " result";
    return out;
}

void WriteIfChanged(const std::string& path, const std::string& text) {
    {
        // This inner block closes the old file before the same path is opened for writing.
        // Returning on equal text leaves the file's time stamp alone, so a build that goes by time
        // stamps does not recompile its users.
        std::ifstream old(path);
        std::stringstream current;
        current << old.rdbuf();
        if (old && current.str() == text)
            return;
    }
    std::ofstream out(path);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string InterfacesHeader(const std::vector<Interface>& table) {
    std::ostringstream h;
    h << "// Generated from PlatformInterfaces.txt: the platform's typed interfaces in slot order. Every\n"
         "// member answers an HRESULT; texts come in as char16_t strings and go out as BSTRs the caller\n"
         "// owns, objects go out with a reference the caller owns; Boolean is one byte 1/0, LongBool 32\n"
         "// bits -1/0.\n"
         "#pragma once\n\n#include <cstdint>\n#include <span>\n\n#include <ole/ole.h>\n"
         "#include <supplier/PlatformRecords.h>\n#include <supplier/SupplierInterfaces.h>\n\n"
         "namespace supplier {\n\n";
    // All structs are announced first, so a member can take or return an interface that is defined
    // further down.
    for (const Interface& i : table)
        if (!i.declared)
            h << "struct " << i.name << ";\n";
    h << "\n";
    for (const Interface& i : table) {
        if (i.declared)
            continue;
        h << "// " << i.iid << "\nconstexpr IID IID_" << i.name << IidInitializer(i.iid) << ";\n";
    }
    // The structs come out in table order, and C++ needs a complete base. A base generated here
    // must therefore stand before its derived interfaces in the table.
    for (const Interface& i : table) {
        if (i.declared)
            continue;
        h << "\nstruct " << i.name << " : " << i.base << " {\n    static constexpr const IID& iid = IID_" << i.name
          << ";\n";
        // The order of these virtual members fixes their slots, so moving a line in the table
        // changes the binary interface.
        for (const Member& m : i.members)
            if (!m.plain)
                h << "    virtual HRESULT " << m.name << "(" << Parameters(m) << ") = 0;\n";
        // The protected destructor stops callers from deleting through the interface. It is not
        // virtual, so it takes no slot.
        h << "\nprotected:\n    ~" << i.name << "() = default;\n};\n";
    }
    h << "\n// A member of a platform interface (its bases' members included) by name and DISPID.\n"
         "struct TPlatformMember {\n    const IID* iid;\n    const char16_t* name;\n    DISPID id;\n};\n\n"
         "// Every named member of the interfaces above that has a DISPID.\n"
         "std::span<const TPlatformMember> PlatformMembers();\n\n"
         "// An interface Tessaly adapts over dispatch objects, with its registered name.\n"
         "struct TAdaptedInterface {\n    const IID* iid;\n    const char16_t* name;\n};\n\n"
         "// Every adapted interface, in registration order.\n"
         "std::span<const TAdaptedInterface> AdaptedInterfaces();\n\n} // namespace supplier\n";
    return h.str();
}

std::string MemberNames(const std::vector<Interface>& table) {
    std::ostringstream c;
    c << "// Generated from PlatformInterfaces.txt.\n#include \"supplier/PlatformInterfaces.h\"\n\n"
         "namespace supplier {\n\nnamespace {\nconstexpr TPlatformMember Members[] = {\n";
    for (const Interface& i : table) {
        if (i.declared)
            continue;
        // Inherited members are repeated under the derived interface's IID, so a search by IID and
        // name finds them without walking the bases. Members of a declared base are included here
        // as well.
        for (const Interface* part : Chain(table, i))
            for (const Member& m : part->members)
                if (!m.plain && m.dispId != "-")
                    c << "    {&IID_" << i.name << ", u\"" << m.name << "\", " << m.dispId << "},\n";
    }
    c << "};\n\nconstexpr TAdaptedInterface Adapted[] = {\n";
    // Uses the same filter and order as the registrations in AdaptersSource, so the two lists
    // match entry by entry.
    for (const Interface& i : table)
        if (!i.adapter.empty())
            c << "    {&IID_" << i.name << ", u\"" << i.registeredName << "\"},\n";
    c << "};\n} // namespace\n\nstd::span<const TPlatformMember> PlatformMembers() { return Members; }\n\n"
         "std::span<const TAdaptedInterface> AdaptedInterfaces() { return Adapted; }\n\n"
         "} // namespace supplier\n";
    return c.str();
}

std::string AdaptersHeader(const std::vector<Interface>& table) {
    std::ostringstream h;
    h << "// Generated from PlatformInterfaces.txt: one adapter class per platform interface; each typed\n"
         "// member is one late-bound call with a fixed DISPID on the wrapped dispatch object.\n"
         "#pragma once\n\n#include <supplier/PlatformInterfaces.h>\n\n#include \"DispatchToTypedAdapters.h\"\n\n"
         "namespace tessaly {\n\n";
    for (const Interface& i : table) {
        if (i.adapter.empty())
            continue;
        h << "class " << i.adapter << " final : public TAdapter<supplier::" << i.name << "> {\npublic:\n"
          << "    static const TAbstractAdapterClass Class;\n    explicit " << i.adapter
          << "(IDispatch* dispatch) : TAdapter(dispatch, Class) {}\n\n";
        // The class declares the whole chain, since it has to override the pure members of its
        // bases too. Members marked hand are declared like the others.
        for (const Interface* part : Chain(table, i))
            for (const Member& m : part->members)
                h << "    HRESULT " << m.name << "(" << Parameters(m, true) << ")" << (m.plain ? "" : " override")
                  << ";\n";
        h << "};\n\n";
    }
    h << "// Every adapter class with its interface, in registration order.\n"
         "struct TAdapterRegistration {\n    const IID* iid;\n    const TAbstractAdapterClass* adapterClass;\n};\n"
         "std::span<const TAdapterRegistration> KVNAdapterRegistrations();\n\n} // namespace tessaly\n";
    return h.str();
}

void MemberBody(std::ostringstream& c, const Interface& owner, const Member& m) {
    // Pieces of the body: checks runs before the guard, while prep, call and after run inside it
    // in that order.
    std::string prep, call, after, checks;
    std::vector<std::string> args;
    // Turns each argument into an expression for the late-bound call. Kinds without a branch here,
    // such as set, rect or buffer, stop the generator unless the member is marked hand.
    for (size_t k = 0; k < m.args.size(); ++k) {
        // Named, so no literal is put before a temporary string (GCC 12's false -Wrestrict at -O3).
        const std::string index = std::to_string(k);
        const std::string a = "a" + index;
        const std::string& kind = m.args[k];
        if (kind == "int" || kind == "double" || kind == "disp")
            args.push_back(a);
        else if (kind == "str")
            args.push_back("InText(" + a + ")");
        else if (kind == "bool")
            args.push_back(a + " != 0");
        else if (kind == "intf")
            args.push_back("DispatchForInterface(" + a + ").Get()");
        else if (kind == "notif")
            args.push_back("DispatchForServiceObject(" + a + ").Get()");
        else if (kind == "varint") {
            checks += "    if (" + a + " == nullptr)\n        return E_POINTER;\n";
            // The caller's integer is passed by reference directly, so it needs neither a local
            // copy nor a step after the call.
            args.push_back("supplier::DispRef<int32_t>{" + a + "}");
        } else if (kind == "varstr") {
            checks += "    if (" + a + " == nullptr)\n        return E_POINTER;\n";
            // The text goes into a local string that the call can change. The caller's BSTR is
            // replaced only after the call returns, so it keeps its old value if the call throws.
            prep += "        std::u16string s" + index + " = BstrText(*" + a + ");\n";
            args.push_back("supplier::DispRef<std::u16string>{&s" + index + "}");
            after += "        ReplaceBstr(*" + a + ", s" + index + ");\n";
        } else if (kind == "varbool") {
            checks += "    if (" + a + " == nullptr)\n        return E_POINTER;\n";
            // The interface's one-byte Boolean and VARIANT_BOOL differ in size and in their value
            // for true, so the value is converted into a local and back after the call.
            prep += "        VARIANT_BOOL b" + index + " = *" + a + " != 0 ? VARIANT_TRUE : VARIANT_FALSE;\n";
            args.push_back("supplier::DispRef<VARIANT_BOOL>{&b" + index + "}");
            after += "        *" + a + " = b" + index + " != VARIANT_FALSE ? 1 : 0;\n";
        } else
            throw std::runtime_error(owner.name + "." + m.name + ": argument kind " + kind +
                                     " needs a hand-written body");
    }
    if (m.dispId == "-")
        throw std::runtime_error(owner.name + "." + m.name + ": a member without DISPID needs a hand-written body");
    // Every call starts with the wrapped dispatch object and the DISPID, followed by the arguments
    // in table order.
    std::string list = "FIntf.Get(), " + m.dispId;
    for (const std::string& a : args)
        list += ", " + a;
    // Chooses the call by result kind. bool answers 1 or 0 and longbool -1 or 0, from the same
    // call. For objects, Detach gives the reference to the caller, so the temporary does not
    // release it.
    const std::string& r = m.result;
    if (r.empty())
        call = "supplier::DispInvoke(" + list + ");";
    else if (r == "int")
        call = "*result = supplier::DispInteger(" + list + ");";
    else if (r == "double")
        call = "*result = supplier::DispDouble(" + list + ");";
    else if (r == "str")
        call = "*result = supplier::DispText(" + list + ");";
    else if (r == "bool")
        call = "*result = supplier::DispBoolean(" + list + ") ? 1 : 0;";
    else if (r == "longbool")
        call = "*result = supplier::DispBoolean(" + list + ") ? -1 : 0;";
    else if (r == "raw")
        call = "*result = supplier::DispUnknown(" + list + ").Detach();";
    else if (Starts(r, "intf:"))
        call = "*result = SdkTypedInterface<supplier::" + After(r, "intf:") + ">(supplier::DispObject(" + list +
               ").Get()).Detach();";
    else
        throw std::runtime_error("unknown result kind " + r);
    // The result is cleared before the call, so a caller finds zero or null there if the call
    // fails.
    if (!r.empty())
        checks += "    if (result == nullptr)\n        return E_POINTER;\n    *result = {};\n";
    // With DISPID 5, one int and a bool result, the guarded part reads "*result =
    // supplier::DispBoolean(FIntf.Get(), 5, a0) ? 1 : 0;" and then returns S_OK.
    c << checks << "    return " << (owner.raises ? "GuardedRaising" : "Guarded") << "([&]() -> HRESULT {\n"
      << prep << "        " << call << "\n"
      << after << "        return S_OK;\n    });\n";
}

std::string AdaptersSource(const std::vector<Interface>& table) {
    std::ostringstream c;
    c << "// Generated from PlatformInterfaces.txt.\n#include \"KVNDispAdaptersGenerated.h\"\n\n"
         "#include <supplier/DispCall.h>\n\n#include \"AdapterCalls.h\"\n#include \"BorderGuard.h\"\n"
         "#include \"DispAdaptersManager.h\"\n#include \"DispatchDllSupport.h\"\n\nnamespace tessaly {\n\n";
    for (const Interface& i : table) {
        if (i.adapter.empty())
            continue;
        std::vector<const Interface*> chain = Chain(table, i);
        c << "namespace {\nconst IID* const " << i.adapter << "Interfaces[] = {";
        // Lists the IIDs from the interface itself back to the root. k is already lowered inside
        // the body, so k equal to 0 marks the last entry, which gets no comma.
        for (size_t k = chain.size(); k-- > 0;)
            c << "&supplier::IID_" << chain[k]->name << (k > 0 ? ", " : "");
        c << "};\nIUnknown* New" << i.adapter << "(IDispatch* dispatch) {\n    return static_cast<supplier::" << i.name
          << "*>(new " << i.adapter << "(dispatch));\n}\n} // namespace\n\n"
          << "const TAbstractAdapterClass " << i.adapter << "::Class{\"" << i.adapter << "\", " << i.adapter
          << "Interfaces, &New" << i.adapter << "};\n\n";
        for (const Interface* part : chain)
            for (const Member& m : part->members) {
                // The header still declares the member, so a missing hand-written body shows up
                // when the program is linked.
                if (m.hand)
                    continue;
                c << "HRESULT " << i.adapter << "::" << m.name << "(" << Parameters(m, true) << ") {\n";
                // Passes the adapter's interface and not the base that lists the member, so raises
                // and the error texts follow the adapter being written.
                MemberBody(c, i, m);
                c << "}\n\n";
            }
    }
    c << "namespace {\nconst TAdapterRegistration Registrations[] = {\n";
    for (const Interface& i : table)
        if (!i.adapter.empty())
            c << "    {&supplier::IID_" << i.name << ", &" << i.adapter << "::Class},\n";
    c << "};\n} // namespace\n\nstd::span<const TAdapterRegistration> KVNAdapterRegistrations() { return "
         "Registrations; }\n\n} // namespace tessaly\n";
    return c.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: adapter-generator TABLE OUTDIR\n";
        // Wrong usage exits with 2, and a failure while reading or generating exits with 1.
        return 2;
    }
    try {
        // The whole table is read before anything is written, so a line that cannot be read leaves
        // the output files as they were.
        const std::vector<Interface> table = ReadTable(argv[1]);
        const std::string out = argv[2];
        // The directory OUTDIR/supplier must already exist, because opening a file for writing
        // does not create directories.
        WriteIfChanged(out + "/supplier/PlatformInterfaces.h", InterfacesHeader(table));
        WriteIfChanged(out + "/PlatformMemberNames.cpp", MemberNames(table));
        WriteIfChanged(out + "/KVNDispAdaptersGenerated.h", AdaptersHeader(table));
        // An argument kind that needs a hand-written body is found only here, when the first three
        // files may already have been written.
        WriteIfChanged(out + "/KVNDispAdaptersGenerated.cpp", AdaptersSource(table));
    } catch (const std::exception& e) {
        std::cerr << "adapter-generator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
