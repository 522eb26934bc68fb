#include "services/keychain_presence.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <memory>
#include <utility>

namespace ixo {

namespace {

// How long the keychain service may take to be started by the bus.
constexpr int kStartTimeoutMs = 1000;

// The names under which the keychains QtKeychain speaks to answer.
const QStringList& keychainNames() {
    static const QStringList names{QStringLiteral("org.freedesktop.secrets"),
                                   QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5")};
    return names;
}

// One call to the bus itself, waited for at most timeoutMs.
QCoro::Task<QDBusMessage> askTheBus(QDBusConnection bus, QString method, QVariantList arguments,
                                    int timeoutMs) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, timeoutMs));
    if (!watcher->isFinished()) {
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    co_return watcher->reply();
}

}  // namespace

QCoro::Task<bool> KeychainPresence::canAnswer() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        co_return false;
    }
    for (const QString& name : keychainNames()) {
        QVariantList arguments;
        arguments << name;
        const QDBusMessage owned = co_await askTheBus(bus, QStringLiteral("NameHasOwner"),
                                                      std::move(arguments), kStartTimeoutMs);
        if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty() &&
            owned.arguments().first().toBool()) {
            co_return true;
        }
    }
    // None runs: the bus may start one. A name it cannot start fails at once;
    // one whose start hangs is given up after the timeout.
    for (const QString& name : keychainNames()) {
        QVariantList arguments;
        arguments << name << 0U;
        const QDBusMessage started = co_await askTheBus(bus, QStringLiteral("StartServiceByName"),
                                                        std::move(arguments), kStartTimeoutMs);
        if (started.type() == QDBusMessage::ReplyMessage) {
            co_return true;
        }
    }
    co_return false;
}

}  // namespace ixo
