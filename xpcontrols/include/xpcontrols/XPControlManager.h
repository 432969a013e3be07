#pragma once
// Alpha images whose greys follow the system colours: each is loaded from the library's
// resources with white, silver, grey and black replaced by the button highlight, face, shadow
// and text colours, and prepared again from its resource when the system colours change (a
// utility window made with the first image hears the change, and also updates the shared
// colours). The manager does not own the images: their owners free them and tell it first with
// ForgetAlphaImage. GUI thread only.

#include <memory>
#include <string>

#include "xpcontrols/AlphaImage.h"

namespace xpcontrols {

class TXPControlManager {
public:
    // A new image in AnImage, prepared from resource AResName and registered (once) with that
    // name. Raises as the image's resource load does; the image stays registered then.
    static void CreateAndPrepareAlphaImage(std::unique_ptr<TAlphaImage>& AnImage, const std::string& AResName);
    // Takes an image off the list before its owner frees it.
    static void ForgetAlphaImage(const TAlphaImage* AnImage);
    // Does nothing; the control base's start calls it.
    static void UseSubstColors();
};

} // namespace xpcontrols
