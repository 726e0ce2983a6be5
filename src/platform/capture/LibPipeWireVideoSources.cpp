#include "platform/capture/LibPipeWireVideoSources.h"

#include <pipewire/pipewire.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>
#include <list>
#include <mutex>

Q_LOGGING_CATEGORY(lcPipeWire, "corvane.capture.pipewire")

namespace {
void initialisePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

void mergeProperties(QMap<QString, QString>& into, const spa_dict* props)
{
    if (!props)
        return;
    const spa_dict_item* item;
    spa_dict_for_each(item, props) into.insert(QString::fromUtf8(item->key), QString::fromUtf8(item->value));
}

// One listing's state, reached from the loop's callbacks.
struct Session {
    // An object bound for its full properties; kept in a std::list so the hooks never move.
    struct Bound {
        Session* session = nullptr;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        bool isNode = false;
        PipeWireVideoSources::Object object;
    };

    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    std::list<Bound> bound;
    int pendingSync = -1;
    bool boundSinceSync = false;
    bool finished = false;
    bool broken = false;

    void sync()
    {
        boundSinceSync = false;
        pendingSync = pw_core_sync(core, PW_ID_CORE, pendingSync);
    }

    static void global(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props)
    {
        auto* self = static_cast<Session*>(data);
        const char* mediaClass = props ? spa_dict_lookup(props, PW_KEY_MEDIA_CLASS) : nullptr;
        const char* api = props ? spa_dict_lookup(props, PW_KEY_DEVICE_API) : nullptr;
        const bool node = std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0 && mediaClass
            && std::strcmp(mediaClass, "Video/Source") == 0;
        const bool device = std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0 && api && std::strcmp(api, "v4l2") == 0;
        if (!node && !device)
            return;
        Bound& entry = self->bound.emplace_back();
        entry.session = self;
        entry.isNode = node;
        entry.object.id = id;
        mergeProperties(entry.object.properties, props);
        entry.proxy = static_cast<pw_proxy*>(
            pw_registry_bind(self->registry, id, type, node ? PW_VERSION_NODE : PW_VERSION_DEVICE, 0));
        if (!entry.proxy)
            return;
        if (node) {
            static const pw_node_events events{PW_VERSION_NODE_EVENTS, &Session::nodeInfo, nullptr};
            pw_proxy_add_object_listener(entry.proxy, &entry.listener, &events, &entry);
        } else {
            static const pw_device_events events{PW_VERSION_DEVICE_EVENTS, &Session::deviceInfo, nullptr};
            pw_proxy_add_object_listener(entry.proxy, &entry.listener, &events, &entry);
        }
        self->boundSinceSync = true;
    }
    static void nodeInfo(void* data, const pw_node_info* info)
    {
        mergeProperties(static_cast<Bound*>(data)->object.properties, info->props);
    }
    static void deviceInfo(void* data, const pw_device_info* info)
    {
        mergeProperties(static_cast<Bound*>(data)->object.properties, info->props);
    }
    static void done(void* data, uint32_t id, int seq)
    {
        auto* self = static_cast<Session*>(data);
        if (id != PW_ID_CORE || seq != self->pendingSync)
            return;
        // The first answer follows the registry's listing; objects bound on the way answer
        // with their properties before the next one.
        if (self->boundSinceSync)
            self->sync();
        else
            self->finished = true;
    }
    static void error(void* data, uint32_t id, int, int res, const char* message)
    {
        // Only the connection's own errors end the listing; an object that went away between
        // its listing and its binding merely stays without its full properties.
        if (id != PW_ID_CORE)
            return;
        qCInfo(lcPipeWire) << "PipeWire:" << message << res;
        static_cast<Session*>(data)->broken = true;
    }
};
} // namespace

bool LibPipeWireVideoSources::mayBeRunning() const
{
    // Where libpipewire looks for the daemon's socket.
    QString name = qEnvironmentVariable("PIPEWIRE_REMOTE", QStringLiteral("pipewire-0"));
    if (name.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(name);
    for (const char* variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const QString dir = qEnvironmentVariable(variable);
        if (!dir.isEmpty())
            return QFileInfo::exists(dir + QLatin1Char('/') + name);
    }
    return false;
}

std::optional<PipeWireVideoSources::Listing> LibPipeWireVideoSources::list(std::chrono::milliseconds limit)
{
    initialisePipeWire();
    pw_loop* loop = pw_loop_new(nullptr);
    if (!loop)
        return std::nullopt;
    pw_context* context = pw_context_new(loop, nullptr, 0);
    Session session;
    spa_hook coreListener{};
    spa_hook registryListener{};
    if (context)
        session.core = pw_context_connect(context, nullptr, 0);
    if (session.core) {
        static const pw_core_events coreEvents{PW_VERSION_CORE_EVENTS, nullptr, &Session::done, nullptr, &Session::error,
                                               nullptr, nullptr, nullptr, nullptr};
        pw_core_add_listener(session.core, &coreListener, &coreEvents, &session);
        session.registry = pw_core_get_registry(session.core, PW_VERSION_REGISTRY, 0);
    }
    if (session.registry) {
        static const pw_registry_events registryEvents{PW_VERSION_REGISTRY_EVENTS, &Session::global, nullptr};
        pw_registry_add_listener(session.registry, &registryListener, &registryEvents, &session);
        session.sync();
        QElapsedTimer clock;
        clock.start();
        pw_loop_enter(loop);
        while (!session.finished && !session.broken) {
            const qint64 left = limit.count() - clock.elapsed();
            if (left <= 0 || pw_loop_iterate(loop, int(left)) < 0)
                break;
        }
        pw_loop_leave(loop);
    }

    std::optional<Listing> listing;
    if (session.finished && !session.broken) {
        listing.emplace();
        for (const Session::Bound& entry : session.bound)
            (entry.isNode ? listing->nodes : listing->devices).append(entry.object);
    } else if (session.core && !session.finished) {
        qCInfo(lcPipeWire) << "PipeWire did not list its video sources within" << limit.count() << "ms";
    }

    for (Session::Bound& entry : session.bound) {
        if (entry.proxy) {
            spa_hook_remove(&entry.listener);
            pw_proxy_destroy(entry.proxy);
        }
    }
    if (session.registry) {
        spa_hook_remove(&registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(session.registry));
    }
    if (session.core) {
        spa_hook_remove(&coreListener);
        pw_core_disconnect(session.core);
    }
    if (context)
        pw_context_destroy(context);
    pw_loop_destroy(loop);
    return listing;
}
