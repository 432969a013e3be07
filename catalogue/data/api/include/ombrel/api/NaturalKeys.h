#pragma once
// The one rule for the natural keys that records are looked up and kept unique by (an HRID, a
// SKU): every path that writes such a key passes it through NormalizeNaturalKey first, so keys
// that look alike are stored alike and a lookup finds what an earlier write stored.
//
// The rule: a key holding a control character (Unicode category Cc: U+0000-U+001F, U+007F,
// U+0080-U+009F), an invisible one (Unicode's Default_Ignorable_Code_Point set, such as U+00AD,
// U+200B, U+2060 and U+FEFF, and the bidirectional controls U+061C, U+200E-U+200F,
// U+202A-U+202E and U+2066-U+2069) or bytes that are no UTF-8 is refused; otherwise the white space at both ends
// (Unicode categories Zs, Zl and Zp, the no-break spaces among them) is dropped and the rest
// put in Unicode normal form C. Letter case is left alone: the database's unique index compares
// it as its collation does. The nil string (a record without the key) passes unchanged.
//
// Free functions without shared state; any thread may call them.

#include <string>
#include <string_view>

namespace ombrel {

enum class TKeyFault { None, ControlCharacter, InvisibleCharacter, NotText };

// Normalises Key in place; a refused key is left as it was and its fault returned.
TKeyFault NormalizeNaturalKey(std::string& Key);

// The refusal of a key of Field: "<Field> can not hold control characters", "<Field> can not
// hold invisible characters" or "<Field> is not UTF-8 text"; empty for TKeyFault::None.
std::string KeyFaultMessage(std::string_view Field, TKeyFault Fault);

// Key for a report: each invisible code point the rule refuses as "<U+XXXX>", the rest as it is.
std::string ShownKey(std::string_view Key);

} // namespace ombrel
