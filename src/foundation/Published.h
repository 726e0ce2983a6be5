#pragma once

#include "foundation/Subscription.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

// A published property of a model object. Assigning it first announces the change object-wide
// (the owner's objectWillChange), then hands the new value to every subscriber, and only then
// stores it: observers are told before the property holds the new value. A new subscriber gets
// the present value at once. Delivery is synchronous, on the assigning thread.
// An owner that must act once the new value is in place (write it back to a store) passes
// didChange; it runs last, after the value is stored.
template <typename T>
class Published {
public:
    using Handler = std::function<void(const T&)>;

    explicit Published(T initial = T{}, std::function<void()> willChange = {},
                       std::function<void(const T&)> didChange = {})
        : m_value(std::move(initial)), m_willChange(std::move(willChange)), m_didChange(std::move(didChange))
    {
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

    void set(T value)
    {
        if (m_willChange)
            m_willChange();
        // A handler may cancel subscriptions (its own or others') while it runs, so deliver over
        // a snapshot; the snapshot shares the handlers, so a stateful handler keeps its state.
        const auto snapshot = *m_subscribers;
        for (const auto& [id, handler] : snapshot) {
            if (m_subscribers->count(id))
                (*handler)(value);
        }
        m_value = std::move(value);
        if (m_didChange) {
            // A copy: didChange may assign the property again.
            const T stored = m_value;
            m_didChange(stored);
        }
    }
    Published& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Stores without any announcement: for a model object's initial values.
    void setSilently(T value) { m_value = std::move(value); }

    [[nodiscard]] Subscription subscribe(Handler handler)
    {
        const auto id = m_nextId++;
        auto shared = std::make_shared<Handler>(std::move(handler));
        (*m_subscribers)[id] = shared;
        (*shared)(m_value);
        std::weak_ptr<Subscribers> weak = m_subscribers;
        return Subscription([weak, id] {
            if (auto subscribers = weak.lock())
                subscribers->erase(id);
        });
    }

private:
    using Subscribers = std::map<unsigned long long, std::shared_ptr<Handler>>;

    T m_value;
    std::function<void()> m_willChange;
    std::function<void(const T&)> m_didChange;
    std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
    unsigned long long m_nextId = 0;
};
