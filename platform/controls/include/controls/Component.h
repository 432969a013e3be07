#pragma once
// Components: the owner frees what it owns, and components that asked for a free notification
// hear of each other's destruction (Notification with opRemove), so no pointer outlives its
// object. A component lives on the GUI thread that made it and is freed with delete (or by its
// owner). TAliveToken lets code that ran an event handler see whether the handler destroyed the
// component.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace controls {

enum class TOperation { opInsert, opRemove };

// Component state flags.
using TComponentState = std::uint32_t;
inline constexpr TComponentState csLoading = 0x01;
inline constexpr TComponentState csDesigning = 0x02;
inline constexpr TComponentState csDestroying = 0x04;

class TComponent;
class TReader;

// Whether a component still exists; cheap to copy, valid after the component is gone.
class TAliveToken {
public:
    explicit TAliveToken(const TComponent& Component);
    bool Alive() const { return *FAlive; }

private:
    std::shared_ptr<bool> FAlive;
};

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    virtual ~TComponent();

    TComponent* Owner() const { return FOwner; }
    const std::vector<TComponent*>& Components() const { return FComponents; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // The one road by which a component joins or leaves an owner; joining goes through the
    // replaceable InsertComponent routine (ModelRoutines.h), whose default is
    // DefaultInsertComponent.
    virtual void InsertComponent(TComponent* AComponent);
    static void DefaultInsertComponent(TComponent& Owner, TComponent* AComponent);
    virtual void RemoveComponent(TComponent* AComponent);

    // Both sides hear when the other is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    bool Loading() const { return (FComponentState & csLoading) != 0; }
    bool Designing() const { return (FComponentState & csDesigning) != 0; }
    bool Destroying() const { return (FComponentState & csDestroying) != 0; }
    // Set and clear state flags (tests and the reader set loading and designing).
    void SetComponentState(TComponentState Flags, bool On);
    // Clears csLoading and calls Loaded on this component and what it owns.
    void EndLoading();
    // Reads this component's part of a form description (through the ReadData routine).
    virtual void ReadState(TReader& Reader);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void Loaded();
    // Frees the owned components, last first.
    void DestroyComponents();

private:
    friend class TAliveToken;
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    TComponentState FComponentState = 0;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace controls
