/*
 * Turns the bytes of the workspaces file into a list of workspaces and an active identifier, and
 * flags content that a rewrite would lose. The bytes pass a character check, then an event-driven
 * pass that counts documents and compares mapping keys, and only then does YAML::Load build the
 * tree from which the workspaces are taken. The middle pass is needed because YAML::Load takes the
 * first document alone and does not report repeated keys. _isOneSoundYamlDocument offers the first
 * two checks by themselves.
 */
#include "services/workspaces_yaml_reader.h"

#include "models/yaml_text.h"

#include <QStringDecoder>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ixo {

namespace {

// Valid UTF-8 holding only characters YAML allows in a stream: no control
// characters other than tab, line feed, carriage return and next line, and
// neither U+FFFE nor U+FFFF.
bool isYamlText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error, where a stateful
    // decoder would wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return false;
    }
    for (QChar c : text) {
        // These are UTF-16 units: a character above U+FFFF arrives as two surrogates, which lie
        // outside the refused ranges and so pass.
        const char16_t u = c.unicode();
        const bool allowedControl = u == u'\t' || u == u'\n' || u == u'\r' || u == 0x85;
        if (((u < 0x20 || (u >= 0x7F && u <= 0x9F)) && !allowedControl) || u == 0xFFFE ||
            u == 0xFFFF) {
            return false;
        }
    }
    return true;
}

// True for an empty array too, as the loop then finds nothing to object to.
bool isBlank(const QByteArray& bytes) {
    for (char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

// Counts the documents of a stream and notices a mapping that repeats a key,
// anywhere in the stream, without following aliases.
class StructureCheck : public YAML::EventHandler {
public:
    int documents = 0;
    bool repeatedKey = false;

    void OnDocumentStart(const YAML::Mark&) override {
        ++documents;
        _frames.clear();
    }
    void OnDocumentEnd() override {}
    // The explicit length keeps the leading NUL, which would otherwise end the string at once; it
    // sets a null key apart from a key spelled "null".
    void OnNull(const YAML::Mark&, YAML::anchor_t) override { node(std::string("\0null", 5)); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override { node(std::nullopt); }
    void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t,
                  const std::string& value) override {
        node(yamlScalarText(tag, value));
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        _frames.push_back(Frame{false, false, {}});
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        _frames.push_back(Frame{true, true, {}});
    }
    void OnMapEnd() override { close(); }

private:
    struct Frame {
        bool mapping;
        bool expectingKey;
        std::set<std::string> keys;
    };

    // The finished collection counts as one node of the collection around it. Without that call
    // the parent mapping would lose its alternation of keys and values and compare values as keys.
    void close() {
        if (!_frames.empty()) {
            _frames.pop_back();
        }
        node(std::nullopt);
    }

    // One complete node; `key` names it when it can serve as a comparable key.
    void node(const std::optional<std::string>& key) {
        if (_frames.empty() || !_frames.back().mapping) {
            return;
        }
        Frame& frame = _frames.back();
        // Nodes of a mapping arrive as key, value, key, value. For {a: 1, b: 2, a: 3} the set
        // takes a and b, and the fifth node, a again, fails to insert. A collection or an alias
        // used as a key is not compared but still takes its turn.
        if (frame.expectingKey && key && !frame.keys.insert(*key).second) {
            repeatedKey = true;
        }
        frame.expectingKey = !frame.expectingKey;
    }

    std::vector<Frame> _frames;
};

// Exactly one document and no repeated key.
bool hasSoundStructure(const std::string& text) {
    std::istringstream input(text);
    YAML::Parser parser(input);
    StructureCheck check;
    // HandleNextDocument gives false at the end of the stream and throws on malformed YAML, which
    // both callers of this function catch.
    while (parser.HandleNextDocument(check)) {
        if (check.repeatedKey || check.documents > 1) {
            return false;
        }
    }
    // A stream of comments alone has no document, so it counts as unsound although it parses.
    return check.documents == 1 && !check.repeatedKey;
}

WorkspacesYamlReading unreadable() {
    return WorkspacesYamlReading{WorkspaceLoadResult(), true};
}

}  // namespace

// Blank bytes are refused here, while _readWorkspacesYaml takes them for an undamaged empty file.
bool _isOneSoundYamlDocument(const QByteArray& bytes) {
    if (!isYamlText(bytes) || isBlank(bytes)) {
        return false;
    }
    try {
        return hasSoundStructure(bytes.toStdString());
    } catch (const std::exception&) {
        return false;
    }
}

WorkspacesYamlReading _readWorkspacesYaml(const QByteArray& bytes) {
    // The size comes first so that an oversized file is not even decoded; exactly 8388608 bytes
    // still pass.
    if (bytes.size() > workspacesFileSizeLimit || !isYamlText(bytes)) {
        return unreadable();
    }
    if (isBlank(bytes)) {
        return WorkspacesYamlReading{};
    }
    try {
        const std::string text = bytes.toStdString();
        if (!hasSoundStructure(text)) {
            return unreadable();
        }
        const YAML::Node root = YAML::Load(text);
        const std::optional<YAML::Node> app = yamlMember(root, "quorvane_ixo");
        if (!app || !app->IsMap()) {
            return unreadable();
        }

        // Set when part of the list is skipped while the rest is kept: a sequence of a mapping, a
        // plain text and a mapping gives two workspaces and damaged true. A missing or null list
        // is merely empty.
        bool damaged = false;
        QList<Workspace> workspaces;
        const std::optional<YAML::Node> list = yamlMember(*app, "workspaces");
        if (list && list->IsSequence()) {
            for (const YAML::Node& item : *list) {
                if (item.IsMap()) {
                    workspaces.append(Workspace::fromYamlMap(item));
                } else {
                    damaged = true;
                }
            }
        } else if (list && !list->IsNull()) {
            damaged = true;
        }
        // The identifier is passed on as found, without checking that a workspace in the list
        // bears it.
        auto active = yamlTextForm(yamlMember(*app, "active_workspace_id"));
        return WorkspacesYamlReading{WorkspaceLoadResult(std::move(workspaces), std::move(active)),
                                     damaged};
    } catch (const std::exception&) {
        // An exception from a single workspace also ends here, so the entries already gathered are
        // dropped and the result is empty.
        return unreadable();
    }
}

}  // namespace ixo
