#include "foundation/Published.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <optional>

// The order of one assignment is what views and the device monitor rely on: the object-wide
// announcement first, then each subscriber (while the property still holds the old value), then
// the store, then the owner's write-back.
TEST(PublishedTest, AnnouncesThenDeliversThenStoresThenWritesBack)
{
    QStringList events;
    Published<int>* self = nullptr;
    Published<int> property(
        1, [&] { events << QStringLiteral("will:%1").arg(self->get()); },
        [&](const int& v) { events << QStringLiteral("did:%1 stored:%2").arg(v).arg(self->get()); });
    self = &property;

    auto subscription = property.subscribe([&](const int& v) {
        events << QStringLiteral("sub:%1 stored:%2").arg(v).arg(self->get());
    });
    property.set(2);

    EXPECT_EQ(events, (QStringList{"sub:1 stored:1", "will:1", "sub:2 stored:1", "did:2 stored:2"}));
    EXPECT_EQ(property.get(), 2);
}

TEST(PublishedTest, SubscriberGetsThePresentValueAtOnceAndEveryAssignmentIncludingEqualOnes)
{
    Published<QString> property(QStringLiteral("a"));
    QStringList received;
    auto subscription = property.subscribe([&](const QString& v) { received << v; });
    property.set(QStringLiteral("b"));
    property.set(QStringLiteral("b"));
    EXPECT_EQ(received, (QStringList{"a", "b", "b"}));
}

TEST(PublishedTest, SetSilentlyAnnouncesNothing)
{
    int announcements = 0;
    Published<int> property(0, [&] { ++announcements; });
    int deliveries = 0;
    auto subscription = property.subscribe([&](const int&) { ++deliveries; });
    property.setSilently(5);
    EXPECT_EQ(property.get(), 5);
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(deliveries, 1); // only the delivery on subscribing
}

TEST(PublishedTest, CancelledOrDestroyedSubscriptionReceivesNothingMore)
{
    Published<int> property(0);
    int first = 0;
    int second = 0;
    auto a = property.subscribe([&](const int&) { ++first; });
    {
        auto b = property.subscribe([&](const int&) { ++second; });
    }
    a.cancel();
    property.set(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(a.isActive());
}

TEST(PublishedTest, HandlerMayCancelAnotherSubscriptionWhileBeingDelivered)
{
    Published<int> property(0);
    std::optional<Subscription> later;
    int laterDeliveries = 0;
    auto first = property.subscribe([&](const int& v) {
        if (v == 1)
            later.reset();
    });
    later = property.subscribe([&](const int&) { ++laterDeliveries; });
    property.set(1);
    EXPECT_EQ(laterDeliveries, 1); // the one at subscription; cancelled before the second
}

// A handler with state of its own (a mutable lambda) must see its own state on every delivery.
TEST(PublishedTest, StatefulHandlerKeepsItsStateAcrossDeliveries)
{
    Published<int> property(0);
    int lastCount = 0;
    auto subscription = property.subscribe([count = 0, &lastCount](const int&) mutable { lastCount = ++count; });
    property.set(1);
    property.set(2);
    EXPECT_EQ(lastCount, 3);
}

TEST(PublishedTest, SubscriptionOutlivingThePropertyIsHarmless)
{
    Subscription subscription;
    {
        Published<int> property(0);
        subscription = property.subscribe([](const int&) {});
    }
    subscription.cancel();
    EXPECT_FALSE(subscription.isActive());
}
