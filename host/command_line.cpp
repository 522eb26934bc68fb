/*
 * Turns the arguments of main() into a verdict on whether the program starts. The raw arguments
 * are decoded first, then parsed, and help, version or error text is printed here, so the caller
 * only acts on the verdict. Nothing is kept between calls, so a line judged unsure can be judged
 * again with `final` true.
 */
#include "command_line.h"

#include "app_version.h"
#include "quorvane_ixo_app.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace ixo {

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

QStringList CommandLine::fromMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// Help wins over version, and both win over a stray argument: "-h extra" prints help. An unknown
// option makes the parse fail, so "-h --other" prints no help.
CommandLine::Verdict CommandLine::judge(const QStringList& arguments, bool final) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("%1: the desktop client for the API contracts that quorvane_bff keeps.")
            .arg(QString::fromUtf8(QuorvaneIxoApp::title)));
    // Not addHelpOption(): it also offers --help-all, which would list Qt's
    // own options as if they were the program's.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();

    const QString program = arguments.isEmpty() ? QStringLiteral("QuorvaneIxo") : arguments.first();
    // parse() only reports failure, while process() would end the program itself and needs an
    // application object.
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // Before QApplication exists Qt cannot name the program in the usage
        // line; it is named the same way in both cases.
        QString text = parser.helpText();
        // "Usage: " is 7 characters long: with a 5-character program name `end` is 12, and the 5
        // characters from 7 are replaced. Text of another form stays as it is.
        const qsizetype end = text.indexOf(QLatin1String(" [options]"));
        if (text.startsWith(QLatin1String("Usage: ")) && end > 0) {
            text.replace(7, end - 7, QFileInfo(program).fileName());
        }
        print(stdout, text);
        return Verdict::printed;
    }
    if (parsed && parser.isSet(version)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QString::fromUtf8(QuorvaneIxoApp::title),
                                                    applicationVersion()));
        return Verdict::printed;
    }
    QString error;
    if (!parsed) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else {
        return Verdict::run;
    }
    // Stray arguments end up here too, not just unknown options.
    if (!final) {
        return Verdict::unsure;
    }
    print(stderr, QStringLiteral("%1\nTry '%2 --help' for the options.\n").arg(error, program));
    return Verdict::refused;
}

}  // namespace ixo
