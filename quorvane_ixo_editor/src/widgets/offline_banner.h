#pragma once

#include <QDateTime>
#include <QFrame>

#include <optional>

class QLabel;

namespace ixo {

namespace ui {
class Button;
}

// The strip over the editor about reading offline. Offered (a read found the
// backend unreachable and the history has something): says so, with "Abrir
// offline (somente leitura)". Offline: since when the shown contracts were
// last read and that nothing can be changed, with "Tentar de novo". Its
// words are an alert, said once per new text.
class OfflineBanner : public QFrame {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);

    // Hidden when neither offered nor offline.
    void showOffered();
    // `since`: when the shown list was last read from the backend, if ever;
    // `retrying`: the backend is being tried.
    void showOffline(const std::optional<QDateTime>& since, bool retrying);
    void showNothing();

    // "Offline — mostrando a última versão vista em 18/12/2026 09:41. Nada
    // pode ser alterado.", in local time.
    static QString offlineText(const std::optional<QDateTime>& since);

    QString text() const;
    ui::Button* openButton() const { return _open; }
    ui::Button* retryButton() const { return _retry; }

signals:
    void openRequested();
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _setText(const QString& text);

    QLabel* _icon;
    QLabel* _text;
    ui::Button* _open;
    ui::Button* _retry;
};

}  // namespace ixo
