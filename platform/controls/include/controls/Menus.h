#pragma once
// Popup menus. A menu item has a caption ("-" makes a separator), an enabled flag, a click
// handler and a target: the component the command acts on, held through the free
// notification so that destroying the target clears it. Popup records the open menu; the
// input driver clicks one of its items or closes it. The menu owns its items. GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "controls/Component.h"
#include "controls/Messages.h"

namespace controls {

class TMenuItem;
using TMenuClickEvent = std::function<void(TMenuItem* Item, TComponent* Target)>;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::u16string& Caption() const { return FCaption; }
    void SetCaption(const std::u16string& Value) { FCaption = Value; }
    bool IsLine() const { return FCaption == u"-"; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    TComponent* Target() const { return FTarget; }
    void SetTarget(TComponent* Value);

    // Items below this one, owned by it.
    const std::vector<TMenuItem*>& Items() const { return FItems; }
    void Add(TMenuItem* Item);

    TMenuClickEvent OnClick;
    // Runs the click handler with the target (nothing for a separator or a disabled item);
    // its exception goes to the caller.
    void Click();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::u16string FCaption;
    bool FEnabled = true;
    TComponent* FTarget = nullptr;
    std::vector<TMenuItem*> FItems;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem& Items() { return *FItems; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    // Opens the menu at a screen point (recorded; another open menu closes).
    virtual void Popup(std::int32_t X, std::int32_t Y);
    TPoint PopupPoint() const { return FPopupPoint; }

    std::function<void(TComponent* Sender)> OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TMenuItem* FItems;
    bool FAutoPopup = true;
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
};

// The menu open now (nullptr when none).
TPopupMenu* OpenPopupMenu();
// Closes the open menu and clicks its top-level item at Index (separators count); false when
// no menu is open or the index is outside it. A handler's exception goes to the application.
bool ClickOpenMenuItem(int Index);
void CloseOpenMenu();

} // namespace controls
