/*
 * Implements ownership and lifetime notices between components. An owner deletes what it owns,
 * while FFreeNotifies links components that merely refer to each other, recorded on both sides.
 * Removal and destruction both travel through Notification, which passes them down the ownership
 * tree. TAliveToken shares the FAlive flag, so code can tell after a callback whether the
 * component still exists.
 */
#include "controls/Component.h"

#include <algorithm>

#include "controls/ModelRoutines.h"

namespace controls {

TAliveToken::TAliveToken(const TComponent& Component) : FAlive(Component.FAlive) {}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FComponentState |= csDestroying;
    *FAlive = false;
    // Each link is cut on both sides before the other component is told. The derived parts of this
    // object are already destroyed by now, so a receiver may compare the pointer but not use it as
    // its former class.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        std::erase(Other->FFreeNotifies, this);
        Other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) { ModelRoutines().InsertComponent(*this, AComponent); }

void TComponent::DefaultInsertComponent(TComponent& Owner, TComponent* AComponent) {
    // A component has one owner at a time, so it leaves the old one first. The insert notice comes
    // last, when list and owner pointer already agree.
    if (AComponent->FOwner != nullptr)
        AComponent->FOwner->RemoveComponent(AComponent);
    Owner.FComponents.push_back(AComponent);
    AComponent->FOwner = &Owner;
    Owner.Notification(AComponent, TOperation::opInsert);
}

void TComponent::ReadState(TReader& Reader) { ModelRoutines().ReadData(Reader, this); }

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent->FOwner != this)
        return;
    // The notice goes out while the component is still listed and owned; Notification skips it as
    // a receiver.
    Notification(AComponent, TOperation::opRemove);
    std::erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this)
        return;
    // Both sides are checked separately, so repeated calls add no duplicates and either component
    // can be destroyed first.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr)
        return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) { std::erase(FFreeNotifies, AComponent); }

void TComponent::SetComponentState(TComponentState Flags, bool On) {
    FComponentState = On ? (FComponentState | Flags) : (FComponentState & ~Flags);
}

void TComponent::EndLoading() {
    FComponentState &= ~csLoading;
    Loaded();
    // The owner finishes before its components do. The copy keeps the loop valid if Loaded inserts
    // or removes components.
    for (TComponent* Owned : std::vector<TComponent*>(FComponents))
        if (Owned->Loading())
            Owned->EndLoading();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent != nullptr)
        RemoveNotification(AComponent);
    for (TComponent* Owned : std::vector<TComponent*>(FComponents))
        if (Owned != AComponent)
            Owned->Notification(AComponent, Operation);
}

void TComponent::Loaded() {}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* Last = FComponents.back();
        // Detaching before the delete clears FOwner, so the destructor does not call back into
        // this list. Components go in reverse order of insertion.
        RemoveComponent(Last);
        delete Last;
    }
}

} // namespace controls
