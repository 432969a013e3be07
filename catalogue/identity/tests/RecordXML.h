#pragma once
// A record's XML text and back, as the identity records travel in SOAP bodies: written into and
// read from a document whose root is "CacheRecord".

#include <string>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel::idtest {

inline std::string RecordXML(TSerializable& Record) {
    TXMLDocument Document("CacheRecord");
    Record.Serialize(Document);
    return Document.Value();
}

inline void ReadRecordXML(const std::string& Text, TSerializable& Record) {
    TXMLDocument Document;
    Document.Clear();
    Document.SetValue(Text);
    Record.DeSerialize(Document);
}

} // namespace ombrel::idtest
