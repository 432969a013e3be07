// The catalogue's locales (read from the archive's locale files) and image bundles.
#include <ombrel/server/Catalog.h>

#include <ombrel/server/DocumentServices.h>
#include <ombrel/server/TemplateReader.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExt.h>

namespace ombrel {

namespace {

constexpr std::string_view cImageBundlePrefix = "ImageBundle_";

template <class T>
T* FindIn(const TCatalogIndex<T>& Index, std::string_view Name) {
    auto Found = Index.find(std::string(Name));
    return Found == Index.end() ? nullptr : Found->second;
}

} // namespace

// Works on the resource list and on Locales, so both must be filled before the call. The default
// locale is read first and is optional; without its file FDefaultLocale and DefaultLanguage keep
// the values they had.
void TCatalog::LoadLocales() {
    auto Load = [&](const std::string& Name, const std::string& ResourceName) -> TLocaleInfo* {
        TResourceData* Resource = GetProperty_ResourceData(ResourceName);
        if (!Resource)
            return nullptr;
        TOwned<TLocaleInfo> Locale = New<TLocaleInfo>();
        try {
            LoadInstanceFromStream(*Locale, Resource->Bytes());
        } catch (const std::exception& E) {
            // A locale file that is not XML is left out like a missing one, with the reason.
            Logger().Error("Locale \"%s\" cannot be read from \"%s\": %s", {Name, ResourceName, E.what()});
            return nullptr;
        }
        // Runs only after the whole file has been read, so a locale that failed half way never
        // gets here.
        Locale->Loaded();
        TLocaleInfo* Result = Locale.get();
        // The index holds a plain pointer, while FOwnedLocales keeps the object alive. The pointer
        // is taken before the move because Locale is empty afterwards.
        LocaleList[Name] = Result;
        FOwnedLocales.push_back(std::move(Locale));
        return Result;
    };
    if (TLocaleInfo* Default = Load("DefaultLocale", "DefaultLocale.xml")) {
        FDefaultLocale = Default;
        DefaultLanguage = Default->Language;
    }
    for (const auto& Name : Locales)
        Load(Name, ChangeFileExt(Name, ".xml"));
}

void TCatalog::LoadImageBundles() {
    for (const TResourceData* Resource : ResourceDataList) {
        const std::string& Name = Resource->Name;
        // substr shortens the prefix for names under 12 characters, so these simply fail the
        // comparison.
        std::string_view Prefix = std::string_view(Name).substr(0, cImageBundlePrefix.size());
        if (!StringsEqual(Prefix, cImageBundlePrefix) || !StringsEqual(ExtractFileExt(Name), ".dat"))
            continue;
        // Strips the extension and then the 12 characters of the prefix: "ImageBundle_Toolbar.dat"
        // is registered as "Toolbar".
        std::string BundleName = ChangeFileExt(Name, "").substr(cImageBundlePrefix.size());
        // CreateImageBundle gives null while no factory is set, and then nothing is registered.
        if (auto Bundle = CreateImageBundle(BundleName)) {
            ImageBundleList[BundleName] = Bundle.get();
            FOwnedImageBundles.push_back(std::move(Bundle));
        }
    }
}

// Only an empty name falls back to the default locale, which may itself be null. An unknown name
// gives null.
TLocaleInfo* TCatalog::GetProperty_LocaleInfo(std::string_view Name) const {
    return Name.empty() ? FDefaultLocale : FindIn(LocaleList, Name);
}

TImageBundle* TCatalog::GetProperty_ImageBundle(std::string_view Name) const { return FindIn(ImageBundleList, Name); }

TImageBundle* TCatalog::GetProperty_NavigatorImages() {
    // The lock covers both the test and the creation, so two threads cannot build the bundle
    // twice. A null result is not remembered: the next call tries again.
    std::lock_guard Lock(FLazyLock);
    if (!FNavigatorImages)
        FNavigatorImages = CreateImageBundle("Navigator_Styles");
    return FNavigatorImages.get();
}

} // namespace ombrel
