#include "audioout.h"

#include "common/failure.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tonalith {
namespace {

using Clock = std::chrono::steady_clock;

// How long the output may take no samples before it counts as stuck, and how long the end of
// the speech may take to play out.
constexpr auto StallLimit = std::chrono::seconds(10);
constexpr auto DrainLimit = std::chrono::seconds(15);

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextRelease {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct StreamRelease {
    void operator()(pa_stream* stream) const {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
struct OperationRelease {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

[[noreturn]] void fail(const QString& reason) {
    throw Failure(QStringLiteral("No sound output could be opened: %1").arg(reason), FailureNumber::DeviceUnavailable);
}

// Where to look for the sound server. Left to the library (nullptr) where the environment names
// a server or a runtime folder. Without either, the library would make a runtime folder of its
// own in TEMP, and a link to it in the home folder, only to find nothing there when no server
// runs; so the places a server of this user or of the system listens at are named instead.
QByteArray ServerList() {
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") || !qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH") ||
        !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    QByteArrayList servers;
    QByteArray machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (machine.isEmpty() && file.open(QIODevice::ReadOnly))
            machine = file.readLine(64).trimmed();
    }
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = qgetenv("HOME") + "/.config";
    if (!machine.isEmpty())
        servers << "unix:" + config + "/pulse/" + machine + "-runtime/native";
    servers << "unix:/var/run/pulse/native";
    return servers.join(' ');
}

}  // namespace

struct AudioOutput::Connection {
    std::unique_ptr<pa_mainloop, MainloopFree> loop;
    std::unique_ptr<pa_context, ContextRelease> context;
    std::unique_ptr<pa_stream, StreamRelease> stream;

    QString lastError() const {
        return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context.get()) : PA_ERR_UNKNOWN));
    }

    // Runs the loop until done() holds; false when the deadline passed or the loop broke.
    bool runUntil(const std::function<bool()>& done, Clock::time_point deadline) {
        while (!done()) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
            const int timeout = static_cast<int>(std::min<long long>(left, 100000));
            if (pa_mainloop_prepare(loop.get(), timeout) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
                pa_mainloop_dispatch(loop.get()) < 0)
                return false;
        }
        return true;
    }

    void checkAlive() const {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context.get())) ||
            !PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get())))
            fail(lastError());
    }
};

AudioOutput::AudioOutput(int connectMs) : m_connection(std::make_unique<Connection>()) {
    Connection& c = *m_connection;
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);

    c.loop.reset(pa_mainloop_new());
    if (!c.loop)
        fail(QStringLiteral("the sound system cannot be used"));
    c.context.reset(pa_context_new(pa_mainloop_get_api(c.loop.get()), "Tonalith"));
    if (!c.context)
        fail(QStringLiteral("the sound system cannot be used"));
    // Never start a sound server of our own: without one there is no output to speak on.
    const QByteArray servers = ServerList();
    if (pa_context_connect(c.context.get(), servers.isEmpty() ? nullptr : servers.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0)
        fail(c.lastError());
    const bool connected = c.runUntil(
        [&] {
            const pa_context_state_t state = pa_context_get_state(c.context.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        deadline);
    if (!connected)
        fail(QStringLiteral("the sound server does not answer"));
    if (pa_context_get_state(c.context.get()) != PA_CONTEXT_READY)
        fail(c.lastError());

    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(SpeechSampleRate), 1};
    c.stream.reset(pa_stream_new(c.context.get(), "Speech", &spec, nullptr));
    if (!c.stream)
        fail(c.lastError());
    if (pa_stream_connect_playback(c.stream.get(), nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        fail(c.lastError());
    const bool ready = c.runUntil(
        [&] {
            const pa_stream_state_t state = pa_stream_get_state(c.stream.get());
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        deadline);
    if (!ready)
        fail(QStringLiteral("the sound server does not answer"));
    if (pa_stream_get_state(c.stream.get()) != PA_STREAM_READY)
        fail(c.lastError());
}

AudioOutput::~AudioOutput() = default;

void AudioOutput::write(const int16_t* samples, size_t count) {
    Connection& c = *m_connection;
    const auto* data = reinterpret_cast<const char*>(samples);
    size_t bytes = count * sizeof(int16_t);
    auto lastProgress = Clock::now();
    while (bytes > 0) {
        c.checkAlive();
        size_t room = pa_stream_writable_size(c.stream.get());
        if (room == static_cast<size_t>(-1))
            fail(c.lastError());
        if (room < sizeof(int16_t)) {
            if (Clock::now() - lastProgress > StallLimit)
                fail(QStringLiteral("the sound server stopped playing"));
            // One turn of the loop: the server tells us when it wants more.
            c.runUntil([&] { return pa_stream_writable_size(c.stream.get()) >= sizeof(int16_t); },
                       Clock::now() + std::chrono::milliseconds(100));
            continue;
        }
        room = std::min(room, bytes) & ~static_cast<size_t>(1);  // whole samples only
        if (pa_stream_write(c.stream.get(), data, room, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            fail(c.lastError());
        data += room;
        bytes -= room;
        lastProgress = Clock::now();
    }
}

void AudioOutput::finish() {
    Connection& c = *m_connection;
    c.checkAlive();
    bool drained = false;
    const std::unique_ptr<pa_operation, OperationRelease> operation(pa_stream_drain(
        c.stream.get(), [](pa_stream*, int, void* done) { *static_cast<bool*>(done) = true; }, &drained));
    if (!operation)
        fail(c.lastError());
    if (!c.runUntil([&] { return drained; }, Clock::now() + DrainLimit))
        fail(QStringLiteral("the sound server stopped playing"));
}

}  // namespace tonalith
