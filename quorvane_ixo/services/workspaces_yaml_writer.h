#pragma once

#include "models/workspace.h"

#include <QList>
#include <QString>

#include <optional>

namespace ixo {

// A text between double quotes with backslashes and double quotes escaped.
// Control characters, the Unicode line and paragraph separators and the
// noncharacters U+FFFE and U+FFFF are escaped too (\n, \r, \t, \xNN, \uNNNN)
// so that they read back unchanged.
QString _yamlQuoted(const QString& text);

// The four letters null when absent, otherwise the quoted text.
QString _yamlScalar(const std::optional<QString>& value);

// The whole text of the workspaces file for this list and active identifier.
QString _toYamlText(const QList<Workspace>& workspaces,
                    const std::optional<QString>& active_workspace_id);

}  // namespace ixo
