// The address an image element shows, from what the control knows: a bound blob's download
// address, a bound text field's link (only when the link check passes it) or the designed
// picture as a catalogue resource, made absolute for external-form requests. Sources are
// built in their plain form and escaped by whoever writes them into an attribute. Free
// function; any thread.
#pragma once

#include <string>

namespace ombrel {

struct TImageSourceFacts {
    bool Bound = false;    // the control reads a field
    bool BlobURL = false;  // the field is a described blob in a document with a request
    std::string URL;       // then: the field's download address (plain form)
    std::string SessionID; // the request handler's session
    std::string FieldText; // a bound field that is not a blob: its own text
    std::string Picture;
    bool ScriptorApp = false;
    std::string ExternalPrefix; // scheme and host of an external-form request, else empty
};

std::string ImageSource(const TImageSourceFacts& Facts);

} // namespace ombrel
