#pragma once

#include <QStringList>

#include <optional>

namespace ixo {

// The program's command line: --help and --version (also -h, -v) print to
// standard output and end the program; any other option or argument is an
// error. Qt's own options (-platform, -style ...) are taken out by
// QApplication before the line is judged.
class CommandLine {
public:
    enum class Verdict {
        run,      // nothing asked: start the program
        printed,  // help or version printed: end with 0
        refused,  // an error printed on standard error: end with 1
        unsure,   // may hold Qt's own options: judge it again once QApplication took them out
    };

    // Judges `arguments` (the program name first). With `final` false, an
    // unknown option is left `unsure` and nothing is printed.
    static Verdict judge(const QStringList& arguments, bool final);

    // The arguments of main() as texts, before any QCoreApplication exists.
    static QStringList fromMain(int argc, char** argv);
};

}  // namespace ixo
