// Fuzz entry point for the reader of the workspaces file: any bytes give a
// load result (possibly empty and marked damaged), never a crash; and what
// was read, once written, reads back to the same records.

#include "models/workspace.h"
#include "services/workspaces_yaml_reader.h"
#include "services/workspaces_yaml_writer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "workspaces file: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No copy: the reader sees exactly the input bytes, without a terminator.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ixo::WorkspacesYamlReading reading = ixo::_readWorkspacesYaml(bytes);

    const QByteArray written =
        ixo::_toYamlText(reading.result.workspaces(), reading.result.active_workspace_id())
            .toUtf8();
    const ixo::WorkspacesYamlReading again = ixo::_readWorkspacesYaml(written);
    if (again.damaged) {
        broken("what was written reads as damaged", written);
    }
    if (!(again.result == reading.result)) {
        broken("what was written reads back differently", written);
    }
    return 0;
}
