// TrueType subsets: the tables a viewer needs, the outlines of glyphs not drawn emptied, the
// glyph locations written again, every table's check sum and the face's check sum adjustment
// made again.
#include "TrueTypeSubset.h"

#include <cstdint>
#include <optional>
#include <set>

namespace ombrel {

namespace {

// Big-endian reads within a byte range; callers check Has first.
class TFontBytes {
public:
    explicit TFontBytes(std::string_view Bytes) : FBytes(Bytes) {}
    bool Has(std::size_t At, std::size_t Count) const { return At <= FBytes.size() && Count <= FBytes.size() - At; }
    std::uint16_t U16(std::size_t At) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(FBytes[At]) << 8 |
                                          static_cast<unsigned char>(FBytes[At + 1]));
    }
    std::uint32_t U32(std::size_t At) const { return static_cast<std::uint32_t>(U16(At)) << 16 | U16(At + 2); }

private:
    std::string_view FBytes;
};

struct TTable {
    std::string_view Tag, Data;
};

void Put32(std::string& S, std::size_t At, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
        S[At + I] = static_cast<char>(V >> (24 - 8 * I));
}

void Append(std::string& S, std::uint32_t V, int Bytes) {
    for (int I = Bytes - 1; I >= 0; --I)
        S += static_cast<char>(V >> (8 * I));
}

void PadTo4(std::string& S) { S.append((4 - S.size() % 4) % 4, '\0'); }

// The sum of the big-endian 32-bit words of Data, the last one padded with zeros.
std::uint32_t CheckSum(std::string_view Data) {
    std::uint32_t Sum = 0;
    for (std::size_t At = 0; At < Data.size(); At += 4) {
        std::uint32_t Word = 0;
        for (std::size_t I = 0; I < 4; ++I)
            Word = Word << 8 | (At + I < Data.size() ? static_cast<unsigned char>(Data[At + I]) : 0u);
        Sum += Word;
    }
    return Sum;
}

// The tables in directory order; nothing when the directory or a table lies outside the face.
std::optional<std::vector<TTable>> ReadTables(std::string_view Face) {
    const TFontBytes R(Face);
    if (!R.Has(0, 12) || (R.U32(0) != 0x00010000 && R.U32(0) != 0x74727565)) // 1.0 or "true"
        return std::nullopt;
    const std::size_t Count = R.U16(4);
    if (!R.Has(12, 16 * Count))
        return std::nullopt;
    std::vector<TTable> Tables;
    for (std::size_t I = 0; I < Count; ++I) {
        const std::size_t At = 12 + 16 * I, Offset = R.U32(At + 8), Length = R.U32(At + 12);
        if (!R.Has(Offset, Length))
            return std::nullopt;
        Tables.push_back({Face.substr(At, 4), Face.substr(Offset, Length)});
    }
    return Tables;
}

// The tables a PDF viewer reads of an embedded TrueType face: the outlines, their metrics and
// hinting, and the character map of a simple font. Names, layout and signature tables go.
bool ViewerTable(std::string_view Tag) {
    for (std::string_view Kept : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap", "cvt ", "fpgm", "prep"})
        if (Tag == Kept)
            return true;
    return false;
}

std::string_view Find(const std::vector<TTable>& Tables, std::string_view Tag) {
    for (const TTable& T : Tables)
        if (T.Tag == Tag)
            return T.Data;
    return {};
}

// The offset of the character map a viewer reads for a simple TrueType font: Unicode (3,1),
// else full Unicode (3,10), else symbol (3,0), else a Unicode platform one.
std::optional<std::size_t> ViewerCharacterMap(const TFontBytes& Map) {
    if (!Map.Has(0, 4))
        return std::nullopt;
    const std::size_t Count = Map.U16(2);
    if (!Map.Has(4, 8 * Count))
        return std::nullopt;
    std::optional<std::size_t> Best;
    int BestRank = 0;
    for (std::size_t I = 0; I < Count; ++I) {
        const std::uint16_t Platform = Map.U16(4 + 8 * I), Encoding = Map.U16(6 + 8 * I);
        const std::size_t Offset = Map.U32(8 + 8 * I);
        const int Rank = Platform == 3 && Encoding == 1    ? 4
                         : Platform == 3 && Encoding == 10 ? 3
                         : Platform == 3 && Encoding == 0  ? 2
                         : Platform == 0                   ? 1
                                                           : 0;
        if (Rank > BestRank && Map.Has(Offset, 2)) {
            Best = Offset;
            BestRank = Rank;
        }
    }
    return Best;
}

// The glyph of C in the format 4 or 12 subtable at Sub; 0 when it has none.
std::uint32_t GlyphOf(const TFontBytes& Map, std::size_t Sub, char32_t C) {
    const std::uint16_t Format = Map.U16(Sub);
    if (Format == 4 && C <= 0xFFFF && Map.Has(Sub, 14)) {
        const std::size_t Twice = Map.U16(Sub + 6), Ends = Sub + 14, Starts = Ends + Twice + 2, Deltas = Starts + Twice,
                          Ranges = Deltas + Twice;
        if (!Map.Has(Ends, 4 * Twice + 2))
            return 0;
        for (std::size_t S = 0; S + 1 < Twice; S += 2) {
            if (C > Map.U16(Ends + S))
                continue;
            const std::uint16_t Start = Map.U16(Starts + S), Delta = Map.U16(Deltas + S), Range = Map.U16(Ranges + S);
            if (C < Start)
                return 0;
            if (Range == 0)
                return (C + Delta) & 0xFFFF;
            const std::size_t At = Ranges + S + Range + 2 * (C - Start);
            const std::uint16_t Glyph = Map.Has(At, 2) ? Map.U16(At) : 0;
            return Glyph == 0 ? 0 : (Glyph + Delta) & 0xFFFF;
        }
        return 0;
    }
    if (Format == 12 && Map.Has(Sub, 16)) {
        const std::size_t Groups = Map.U32(Sub + 12);
        if (!Map.Has(Sub + 16, 12 * Groups))
            return 0;
        for (std::size_t G = 0; G < Groups; ++G) {
            const std::size_t At = Sub + 16 + 12 * G;
            if (C >= Map.U32(At) && C <= Map.U32(At + 4))
                return Map.U32(At + 8) + (C - Map.U32(At));
        }
    }
    return 0;
}

// Adds the glyphs a composite glyph is made of; false when its component records do not fit.
bool AddComponents(const TFontBytes& Glyph, std::set<std::uint32_t>& Parts) {
    constexpr std::uint16_t WordArguments = 0x1, OneScale = 0x8, MoreComponents = 0x20, TwoScales = 0x40,
                            TwoByTwo = 0x80;
    for (std::size_t At = 10;;) {
        if (!Glyph.Has(At, 4))
            return false;
        const std::uint16_t Flags = Glyph.U16(At);
        Parts.insert(Glyph.U16(At + 2));
        if (!(Flags & MoreComponents))
            return true;
        At += 4 + (Flags & WordArguments ? 4 : 2) +
              (Flags & OneScale    ? 2
               : Flags & TwoScales ? 4
               : Flags & TwoByTwo  ? 8
                                   : 0);
    }
}

} // namespace

std::string SubsetTrueType(std::string_view Face, const std::vector<char32_t>& Characters) {
    const std::string Unchanged(Face);
    const auto Tables = ReadTables(Face);
    if (!Tables)
        return Unchanged;
    const TFontBytes Head(Find(*Tables, "head")), MaxP(Find(*Tables, "maxp")), Map(Find(*Tables, "cmap"));
    const std::string_view GlyphData = Find(*Tables, "glyf"), LocationData = Find(*Tables, "loca");
    if (!Head.Has(0, 54) || !MaxP.Has(0, 6) || GlyphData.empty())
        return Unchanged;
    const bool Long = Head.U16(50) != 0;
    const std::size_t Glyphs = MaxP.U16(4);
    const TFontBytes Locations(LocationData);
    if (!Locations.Has(0, (Glyphs + 1) * (Long ? 4 : 2)))
        return Unchanged;
    std::vector<std::size_t> Offsets;
    for (std::size_t G = 0; G <= Glyphs; ++G) {
        Offsets.push_back(Long ? Locations.U32(4 * G) : 2u * Locations.U16(2 * G));
        if (Offsets.back() > GlyphData.size() || (G > 0 && Offsets.back() < Offsets[G - 1]))
            return Unchanged;
    }
    const auto Sub = ViewerCharacterMap(Map);
    if (!Sub)
        return Unchanged;

    std::set<std::uint32_t> Drawn{0};
    for (char32_t C : Characters)
        if (const std::uint32_t Glyph = GlyphOf(Map, *Sub, C); Glyph < Glyphs)
            Drawn.insert(Glyph);
    for (std::vector<std::uint32_t> Pending(Drawn.begin(), Drawn.end()); !Pending.empty();) {
        const std::uint32_t G = Pending.back();
        Pending.pop_back();
        const TFontBytes Glyph(GlyphData.substr(Offsets[G], Offsets[G + 1] - Offsets[G]));
        if (!Glyph.Has(0, 10) || static_cast<std::int16_t>(Glyph.U16(0)) >= 0)
            continue;
        std::set<std::uint32_t> Parts;
        if (!AddComponents(Glyph, Parts))
            return Unchanged;
        for (std::uint32_t Part : Parts)
            if (Part < Glyphs && Drawn.insert(Part).second)
                Pending.push_back(Part);
    }

    std::string NewGlyphs, NewLocations;
    for (std::size_t G = 0; G <= Glyphs; ++G) {
        if (!Long && NewGlyphs.size() / 2 > 0xFFFF)
            return Unchanged;
        Append(NewLocations, static_cast<std::uint32_t>(Long ? NewGlyphs.size() : NewGlyphs.size() / 2), Long ? 4 : 2);
        if (G < Glyphs && Drawn.count(static_cast<std::uint32_t>(G))) {
            NewGlyphs.append(GlyphData.substr(Offsets[G], Offsets[G + 1] - Offsets[G]));
            PadTo4(NewGlyphs);
        }
    }
    std::string NewHead(Find(*Tables, "head"));
    Put32(NewHead, 8, 0); // the check sum adjustment, set once the face is whole

    std::vector<TTable> Kept;
    for (const TTable& T : *Tables)
        if (ViewerTable(T.Tag))
            Kept.push_back(T);
    // The directory's binary search fields: the largest power of two of its entries, times 16.
    int Selector = 0;
    while ((2u << Selector) <= Kept.size())
        ++Selector;
    std::string Out(Face.substr(0, 4));
    Append(Out, static_cast<std::uint32_t>(Kept.size()), 2);
    Append(Out, 16u << Selector, 2);
    Append(Out, static_cast<std::uint32_t>(Selector), 2);
    Append(Out, static_cast<std::uint32_t>(16 * Kept.size() - (16u << Selector)), 2);
    Out.resize(12 + 16 * Kept.size());
    std::size_t HeadAt = 0;
    for (std::size_t I = 0; I < Kept.size(); ++I) {
        const TTable& T = Kept[I];
        const std::string_view Data = T.Tag == "glyf"   ? std::string_view(NewGlyphs)
                                      : T.Tag == "loca" ? std::string_view(NewLocations)
                                      : T.Tag == "head" ? std::string_view(NewHead)
                                                        : T.Data;
        if (T.Tag == "head")
            HeadAt = Out.size();
        const std::size_t Entry = 12 + 16 * I;
        Out.replace(Entry, 4, T.Tag);
        Put32(Out, Entry + 4, CheckSum(Data));
        Put32(Out, Entry + 8, static_cast<std::uint32_t>(Out.size()));
        Put32(Out, Entry + 12, static_cast<std::uint32_t>(Data.size()));
        Out.append(Data);
        PadTo4(Out);
    }
    Put32(Out, HeadAt + 8, 0xB1B0AFBAu - CheckSum(Out));
    return Out;
}

} // namespace ombrel
