#pragma once

#include "models/network_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace ixo {

// The name of the network settings file, beside the workspaces file.
inline const QString networkSettingsFileName = QStringLiteral("workspace_network.yaml");

// Each workspace's settings, by workspace id, in file order.
using NetworkSettingsList = QList<std::pair<QString, NetworkSettings>>;

// What the network settings file yields, and whether rewriting it would lose
// some of what it holds (it is not one sound YAML document of the expected
// shape, or an entry could not be read).
struct NetworkSettingsReading {
    NetworkSettingsList entries;
    bool damaged = false;
};

// The whole text of the network settings file; entries with nothing set are
// left out.
QString _toNetworkSettingsYaml(const NetworkSettingsList& entries);

// Reads the bytes of the network settings file. Never throws: what cannot be
// read yields no entries, marked damaged.
NetworkSettingsReading _readNetworkSettingsYaml(const QByteArray& bytes);

}  // namespace ixo
