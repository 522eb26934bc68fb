/*
 * Builds the text of the workspaces file by hand, line by line. _toYamlText lays out the fixed
 * structure and sends the workspaces' values through _yamlQuoted, so a value such as null, 1 or
 * one with a colon reads back as text and cannot alter the structure.
 */
#include "services/workspaces_yaml_writer.h"

namespace ixo {

namespace {

void appendEscape(QString& out, char32_t codePoint) {
    switch (codePoint) {
        case U'\n':
            out += QLatin1String("\\n");
            return;
        case U'\r':
            out += QLatin1String("\\r");
            return;
        case U'\t':
            out += QLatin1String("\\t");
            return;
        default:
            break;
    }
    const bool oneByte = codePoint <= 0xFF;
    out += oneByte ? QLatin1String("\\x") : QLatin1String("\\u");
    out += QString::number(uint(codePoint), 16).toUpper().rightJustified(oneByte ? 2 : 4, u'0');
}

bool needsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE ||
           c == 0xFFFF;
}

}  // namespace

QString _yamlQuoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out += QLatin1String("\\\\");
        } else if (u == u'"') {
            out += QLatin1String("\\\"");
        } else if (needsEscape(u)) {
            appendEscape(out, u);
        } else {
            // Surrogates also come through here unchanged, which keeps a character above U+FFFF
            // whole as its two units follow each other.
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// An absent value and the text "null" stay distinct, since the text gets quotes.
QString _yamlScalar(const std::optional<QString>& value) {
    return value ? _yamlQuoted(*value) : QStringLiteral("null");
}

QString _toYamlText(const QList<Workspace>& workspaces,
                    const std::optional<QString>& active_workspace_id) {
    QString text;
    text += QLatin1String("quorvane_ixo:\n");
    text += QLatin1String("  version: \"1\"\n");
    text += QLatin1String("  active_workspace_id: ") + _yamlScalar(active_workspace_id) +
            QLatin1Char('\n');
    // The explicit [] keeps the value a sequence; the bare key would read as null.
    if (workspaces.isEmpty()) {
        text += QLatin1String("  workspaces: []\n");
        return text;
    }
    text += QLatin1String("  workspaces:\n");
    for (const Workspace& workspace : workspaces) {
        bool first = true;
        for (const auto& [key, value] : workspace.toMap()) {
            // Both prefixes are six columns wide, so the later keys line up with the first one
            // after the dash and belong to the same mapping.
            text += first ? QLatin1String("    - ") : QLatin1String("      ");
            text += key + QLatin1String(": ") + _yamlQuoted(value) + QLatin1Char('\n');
            first = false;
        }
    }
    return text;
}

}  // namespace ixo
