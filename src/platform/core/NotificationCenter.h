#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Named notifications with an optional sender object and user info. Delivery happens on the posting
// thread, in the order observers were added; an observer that touches widgets must hop to the main
// thread itself (RunLoop::post). Observers may add or remove observers, themselves included, while
// being notified: a removed observer is not called again, not even later in the same post.

namespace platform {

struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // object == nullptr observes the name from any sender.
    ObserverId addObserver(const void* owner, const QString& name, Handler handler, const void* object = nullptr);
    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    std::size_t observerCount() const;

private:
    struct Entry {
        ObserverId id;
        const void* owner;
        QString name;
        const void* object;
        std::shared_ptr<Handler> handler;
    };
    bool isRegistered(ObserverId id) const;

    mutable std::mutex m_mutex; // guards m_entries and m_nextId; a leaf: handlers run without it
    std::vector<Entry> m_entries;
    ObserverId m_nextId = 1;
};

}
