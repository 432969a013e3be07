// Ownership and free notification of components.
#include <gtest/gtest.h>

#include <vector>

#include "controls/Component.h"

namespace controls {
namespace {

class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* Watched = nullptr;
    std::vector<const TComponent*> Removed; // every component it heard the end of
    int Loads = 0;
    void Watch(TComponent* C) {
        Watched = C;
        FreeNotification(C);
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove)
            Removed.push_back(AComponent);
        if (Operation == TOperation::opRemove && AComponent == Watched)
            Watched = nullptr;
    }
    void Loaded() override { ++Loads; }
};

TEST(ComponentTest, OwnerFreesWhatItOwnsAndWatchersHearOfIt) {
    auto* Owner = new TComponent(nullptr);
    auto* Child = new TComponent(Owner);
    TAliveToken ChildAlive(*Child);
    TWatcher Watcher(nullptr);
    Watcher.Watch(Child);
    EXPECT_EQ(Owner->ComponentCount(), 1);
    delete Owner;
    EXPECT_FALSE(ChildAlive.Alive());
    EXPECT_EQ(Watcher.Watched, nullptr);
}

TEST(ComponentTest, WatcherDestroyedFirstIsForgottenByTheWatched) {
    auto* Watched = new TWatcher(nullptr);
    TWatcher Other(nullptr);
    Other.Watch(Watched);
    const TComponent* Gone = nullptr;
    {
        TWatcher Watcher(nullptr);
        Watcher.Watch(Watched);
        Gone = &Watcher;
    }
    // Both sides hear: the watched one learns of the watcher's end.
    EXPECT_EQ(Watched->Removed, std::vector<const TComponent*>{Gone});
    // Destroyed later, it tells the watcher still alive and not the freed one (the sanitizer build
    // catches a call on that).
    delete Watched;
    EXPECT_EQ(Other.Watched, nullptr);
    EXPECT_EQ(Other.Removed.size(), 1u);
}

TEST(ComponentTest, MovingToAnotherOwnerAndEndLoadingCallsLoadedOnTheTree) {
    TComponent First(nullptr);
    TComponent Second(nullptr);
    auto* Child = new TWatcher(&First);
    Second.InsertComponent(Child);
    EXPECT_EQ(First.ComponentCount(), 0);
    EXPECT_EQ(Child->Owner(), &Second);
    Second.SetComponentState(csLoading, true);
    Child->SetComponentState(csLoading | csDesigning, true);
    Second.EndLoading();
    EXPECT_FALSE(Child->Loading());
    EXPECT_TRUE(Child->Designing());
    EXPECT_EQ(Child->Loads, 1);
}

} // namespace
} // namespace controls
