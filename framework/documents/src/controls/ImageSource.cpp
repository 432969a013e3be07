// The source rules of images.

#include "ImageSource.h"

#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include "LinkCheck.h"

namespace ombrel {

// Chooses one source for an image and then adds the external host where the source is still
// relative. A bound control never falls back to its designed picture: a field text the link check
// refuses leaves the source empty.
std::string ImageSource(const TImageSourceFacts& Facts) {
    std::string Source;
    if (Facts.Bound) {
        if (Facts.BlobURL)
            Source = PrependURLWithBaseURL(Facts.URL + "&sid=" + Facts.SessionID);
        else if (IsLinkAllowed(Facts.FieldText, cImageSourceSchemes))
            Source = Facts.FieldText.find("cls=") != std::string::npos ? PrependURLWithBaseURL(Facts.FieldText)
                                                                       : Facts.FieldText;
    } else if (!Facts.Picture.empty()) {
        // A plain picture name becomes a resource address; absolute addresses, those containing
        // "cls=" and pictures of a scriptor application are kept as written.
        Source = Facts.Picture;
        if (!Facts.ScriptorApp && !IsURLAbsolute(Source) && Source.find("cls=") == std::string::npos)
            Source = ComposeResourceURL(Source);
    }
    // Inline pictures stay as they are: a host in front would break them.
    if (!Source.empty() && !Facts.ExternalPrefix.empty() && !IsURLAbsolute(Source) && !Source.starts_with("data:"))
        Source = Facts.ExternalPrefix + Source;
    return Source;
}

} // namespace ombrel
