#include "command_line.h"
#include "main_host_window.h"
#include "quorvane_ixo_app.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <memory>

namespace {

// The launcher's token that lets a window come forward on Wayland
// (xdg-activation), handed to the running program.
QString activationToken() {
    return qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
}

void notice(const QString& text) {
    std::fprintf(stderr, "QuorvaneIxo: %s\n", qPrintable(text));
}

// Brings the window forward, with the token of the start that asked for it.
void bringForward(QWidget& window, const QString& token) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland plug-in spends the token of this variable on the next
        // activation request.
        qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
    }
    window.activateWindow();
}

}  // namespace

int main(int argc, char** argv) {
    using ixo::CommandLine;
    // Help and version need no display: answered before QApplication exists.
    const CommandLine::Verdict early = CommandLine::judge(CommandLine::fromMain(argc, argv), false);
    if (early == CommandLine::Verdict::printed) {
        return 0;
    }
    const QString token = activationToken();

    QApplication app(argc, argv);
    if (early == CommandLine::Verdict::unsure) {
        switch (CommandLine::judge(QCoreApplication::arguments(), true)) {
            case CommandLine::Verdict::printed:
                return 0;
            case CommandLine::Verdict::refused:
                return 1;
            default:
                break;
        }
    }
    ixo::QuorvaneIxoApp::prepareApplication();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/com.quorvane.ixo.svg")));

    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ixo::SingleInstance instance(runtime);
    std::unique_ptr<ixo::MainHostWindow> window;
    const auto openWindow = [&window] {
        window = std::make_unique<ixo::MainHostWindow>();
        window->show();
    };

    if (runtime.isEmpty() || !QDir().mkpath(runtime)) {
        notice(QStringLiteral("no runtime folder; a second start opens a second window"));
        openWindow();
    } else if (instance.claim()) {
        openWindow();
        const bool listening = instance.listen(
            [&window](const QString& requestToken) { bringForward(*window, requestToken); });
        if (!listening) {
            notice(instance.errorText() + QStringLiteral("; a second start opens a second window"));
        }
    } else if (!instance.errorText().isEmpty()) {
        notice(instance.errorText() + QStringLiteral("; a second start opens a second window"));
        openWindow();
    } else {
        // Another start holds the lock: its window comes forward instead. The
        // hand-over runs inside the event loop, so that its end can end it.
        QTimer::singleShot(0, &app, [&] {
            QCoro::connect(instance.handOver(token), &app, [&](bool handedOver) {
                if (handedOver) {
                    QCoreApplication::exit(0);
                    return;
                }
                notice(instance.errorText() + QStringLiteral("; opening a window here"));
                openWindow();
            });
        });
    }
    return QApplication::exec();
}
