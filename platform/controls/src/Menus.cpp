/*
 * Keeps a popup menu's items, each with an optional target component, and runs the chosen item's
 * click handler. Popup records the menu in the desktop's OpenMenu, and ClickOpenMenuItem later
 * takes it from there and clicks the item at an index. References to targets and popup components
 * are paired with free notifications, so Notification can null them when the component goes away.
 */
#include "controls/Menus.h"

#include <utility>

#include "Desktop.h"
#include "controls/Application.h"
#include "controls/Input.h"

namespace controls {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() { SetTarget(nullptr); }

void TMenuItem::SetTarget(TComponent* Value) {
    if (FTarget == Value)
        return;
    if (FTarget != nullptr)
        RemoveFreeNotification(FTarget);
    FTarget = Value;
    if (FTarget != nullptr)
        FreeNotification(FTarget);
}

void TMenuItem::Add(TMenuItem* Item) {
    InsertComponent(Item);
    FItems.push_back(Item);
}

void TMenuItem::Click() {
    if (IsLine() || !FEnabled || !OnClick)
        return;
    OnClick(this, FTarget);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove)
        return;
    if (AComponent == FTarget)
        FTarget = nullptr;
    // Runs for any removed component; one that is not an item here matches nothing and leaves the
    // list unchanged.
    std::erase(FItems, AComponent);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() {
    if (detail::Desktop().OpenMenu == this)
        detail::Desktop().OpenMenu = nullptr;
    SetPopupComponent(nullptr);
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value)
        return;
    if (FPopupComponent != nullptr)
        RemoveFreeNotification(FPopupComponent);
    FPopupComponent = Value;
    if (Value != nullptr)
        FreeNotification(Value);
}

void TPopupMenu::Popup(std::int32_t X, std::int32_t Y) {
    FPopupPoint = {X, Y};
    // The handler runs before this menu becomes the open one, so it can still adjust the items.
    if (OnPopup)
        OnPopup(this);
    detail::Desktop().OpenMenu = this;
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
    if (Operation == TOperation::opRemove && AComponent == FItems)
        FItems = nullptr;
}

TPopupMenu* OpenPopupMenu() { return detail::Desktop().OpenMenu; }

bool ClickOpenMenuItem(int Index) {
    // OpenMenu is cleared before the click, so a menu opened by the handler stays open. An index
    // out of range therefore also closes the menu, though the result is false.
    TPopupMenu* Menu = std::exchange(detail::Desktop().OpenMenu, nullptr);
    if (Menu == nullptr)
        return false;
    const auto& Items = Menu->Items().Items();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Items.size())
        return false;
    try {
        Items[static_cast<std::size_t>(Index)]->Click();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    ProcessMessages();
    return true;
}

void CloseOpenMenu() { detail::Desktop().OpenMenu = nullptr; }

} // namespace controls
