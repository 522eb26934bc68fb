/*
 * Turns the list of per-workspace network settings into YAML text and back. The text is built by
 * hand with fixed indents and quoted values, while reading goes through yaml-cpp. A document that
 * fails as a whole gives no entries; a bad entry is dropped and the others are kept. Both cases
 * set the damaged flag, on which the workspace store moves the file aside before rewriting it.
 */
#include "services/network_settings_yaml.h"

#include "models/yaml_text.h"
#include "services/workspaces_yaml_reader.h"
#include "services/workspaces_yaml_writer.h"

#include <yaml-cpp/yaml.h>

namespace ixo {

namespace {

const char* const rootKey = "quorvane_ixo_network";

QString kindWord(ClientCertificateKind kind) {
    return kind == ClientCertificateKind::pem ? QStringLiteral("pem") : QStringLiteral("pkcs12");
}

// The six spaces line the key up under "id", which follows "    - " on the entry's first line.
void appendLine(QString& text, QLatin1String key, const QString& value) {
    text += QLatin1String("      ") + key + QLatin1String(": ") + _yamlQuoted(value) +
            QLatin1Char('\n');
}

// One entry; throws std::runtime_error for a member of the wrong shape.
NetworkSettings entryFrom(const YAML::Node& item) {
    NetworkSettings settings;
    // A missing member becomes an empty string, which is why the writer can leave unset members
    // out.
    const auto text = [&item](std::string_view key) {
        return yamlTextForm(yamlMember(item, key)).value_or(QString());
    };
    const std::optional<YAML::Node> pins = yamlMember(item, "pinned_sha256");
    // Absent or null means no pins; a scalar such as "pinned_sha256: abc" throws instead of
    // passing for no pins, and costs the whole entry.
    if (pins && pins->IsSequence()) {
        for (const YAML::Node& pin : *pins) {
            const std::optional<QString> fingerprint = yamlTextForm(pin);
            if (!fingerprint || pin.IsSequence() || pin.IsMap()) {
                throw std::runtime_error("a pinned fingerprint is not a text");
            }
            settings.pinnedSha256.append(*fingerprint);
        }
    } else if (pins && !pins->IsNull()) {
        throw std::runtime_error("pinned_sha256 is not a sequence");
    }
    settings.caFile = text("ca_file");
    // Every word but "pem", or none at all, reads as pkcs12.
    settings.clientCertificateKind = text("client_certificate_kind") == QLatin1String("pem")
                                         ? ClientCertificateKind::pem
                                         : ClientCertificateKind::pkcs12;
    settings.clientCertificate = text("client_certificate");
    settings.clientKey = text("client_key");
    return settings;
}

}  // namespace

QString _toNetworkSettingsYaml(const NetworkSettingsList& entries) {
    QString body;
    for (const auto& [id, settings] : entries) {
        if (settings.isEmpty()) {
            continue;
        }
        body += QLatin1String("    - id: ") + _yamlQuoted(id) + QLatin1Char('\n');
        if (!settings.pinnedSha256.isEmpty()) {
            body += QLatin1String("      pinned_sha256:\n");
            for (const QString& pin : settings.pinnedSha256) {
                body += QLatin1String("        - ") + _yamlQuoted(pin) + QLatin1Char('\n');
            }
        }
        if (!settings.caFile.isEmpty()) {
            appendLine(body, QLatin1String("ca_file"), settings.caFile);
        }
        // A client key alone is enough to write this group: with pem and no certificate,
        // client_certificate is written as an empty text and the key is still there on the next
        // read.
        if (settings.hasClientCertificate() || !settings.clientKey.isEmpty()) {
            appendLine(body, QLatin1String("client_certificate_kind"),
                       kindWord(settings.clientCertificateKind));
            appendLine(body, QLatin1String("client_certificate"), settings.clientCertificate);
            if (settings.clientCertificateKind == ClientCertificateKind::pem) {
                appendLine(body, QLatin1String("client_key"), settings.clientKey);
            }
        }
    }
    QString text = QLatin1String(rootKey) + QLatin1String(":\n  version: \"1\"\n");
    text += body.isEmpty() ? QLatin1String("  workspaces: []\n")
                           : QLatin1String("  workspaces:\n") + body;
    return text;
}

NetworkSettingsReading _readNetworkSettingsYaml(const QByteArray& bytes) {
    const NetworkSettingsReading unreadable{{}, true};
    // The store reads at most one byte past the limit, so an oversized file arrives as limit + 1
    // bytes and is refused here instead of being parsed cut short.
    if (bytes.size() > workspacesFileSizeLimit || !_isOneSoundYamlDocument(bytes)) {
        return unreadable;
    }
    try {
        const YAML::Node root = YAML::Load(bytes.toStdString());
        const std::optional<YAML::Node> app = yamlMember(root, rootKey);
        if (!app || !app->IsMap()) {
            return unreadable;
        }
        NetworkSettingsReading reading;
        const std::optional<YAML::Node> list = yamlMember(*app, "workspaces");
        // A missing or null list counts as empty, not as damage.
        if (list && list->IsSequence()) {
            for (const YAML::Node& item : *list) {
                const std::optional<QString> id =
                    item.IsMap() ? yamlTextForm(yamlMember(item, "id")) : std::nullopt;
                if (!id) {
                    reading.damaged = true;
                    continue;
                }
                // The inner try confines the failure to one entry: if the second of three throws,
                // the first and third are still returned, with damaged set.
                try {
                    reading.entries.append({*id, entryFrom(item)});
                } catch (const std::exception&) {
                    reading.damaged = true;
                }
            }
        } else if (list && !list->IsNull()) {
            reading.damaged = true;
        }
        return reading;
    } catch (const std::exception&) {
        return unreadable;
    }
}

}  // namespace ixo
