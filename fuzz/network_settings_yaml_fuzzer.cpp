// Fuzz entry point for the reader of the network settings file: any bytes give
// a reading (possibly empty and marked damaged), never a crash; and what was
// read, once written, reads back sound and writes the same text again.

#include "services/network_settings_yaml.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "network settings file: %s\n--- written ---\n%s\n", what,
                 written.constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ixo::NetworkSettingsReading reading = ixo::_readNetworkSettingsYaml(bytes);

    const QByteArray written = ixo::_toNetworkSettingsYaml(reading.entries).toUtf8();
    const ixo::NetworkSettingsReading again = ixo::_readNetworkSettingsYaml(written);
    if (again.damaged) {
        broken("what was written reads as damaged", written);
    }
    if (ixo::_toNetworkSettingsYaml(again.entries).toUtf8() != written) {
        broken("what was written reads back differently", written);
    }
    return 0;
}
