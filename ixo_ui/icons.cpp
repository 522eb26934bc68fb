/*
 * Turns icon names into icons that are drawn as text. icon() looks the name up in codepoints() and
 * hands the glyph and colour to a GlyphIconEngine, which draws it in the font from
 * iconFontFamily() at whatever size is asked for. The table and the font family are static locals,
 * loaded on first use and then kept.
 */
#include "icons.h"

#include "theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

namespace ixo::ui {

namespace {

// Expects a name, a space and a hexadecimal code on each line: "name e8f5" stores 0xE8F5 under
// "name". If the resource can't be opened the table stays empty, so every later lookup fails too.
const QHash<QString, char16_t>& codepoints() {
    static const QHash<QString, char16_t> table = [] {
        QHash<QString, char16_t> result;
        QFile file(QStringLiteral(":/ixo_ui/icons/codepoints"));
        if (!file.open(QIODevice::ReadOnly)) {
            return result;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        result.reserve(lines.size());
        for (const QByteArray& line : lines) {
            const qsizetype space = line.indexOf(' ');
            // -1 means no space, as in the empty piece after a final newline, and 0 means an empty
            // name.
            if (space <= 0) {
                continue;
            }
            bool ok = false;
            const uint code = line.mid(space + 1).trimmed().toUInt(&ok, 16);
            // The glyph is held in a single char16_t, so larger codes are left out.
            if (ok && code <= 0xFFFF) {
                result.insert(QString::fromLatin1(line.left(space)), char16_t(code));
            }
        }
        return result;
    }();
    return table;
}

// Draws one glyph of the icon font, centred, as tall as the requested size.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(char16_t glyph, QColor color) : _glyph(glyph), _color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QFont font(iconFontFamily());
        font.setStyleStrategy(QFont::NoFontMerging);
        // The shorter side decides, so a 24 x 20 rect gives 20 px; QFont needs a pixel size above
        // 0.
        font.setPixelSize(qMax(1, qMin(rect.width(), rect.height())));
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(font);
        painter->setPen(mode == QIcon::Disabled ? Theme::withAlpha(Theme::colors().onSurface, 0.38)
                                                : _color);
        painter->drawText(rect, Qt::AlignCenter, QString(QChar(_glyph)));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        // A size of 24 x 24 at scale 2 gives 48 x 48 device pixels; with the ratio set before the
        // painter starts, paint() still works in 24 x 24 coordinates.
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(_glyph, _color); }
    QString key() const override { return QStringLiteral("ixo_glyph"); }

private:
    char16_t _glyph;
    QColor _color;
};

}  // namespace

QString iconFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/ixo_ui/icons/MaterialIcons-Regular.ttf"));
        // A failed load gives id -1, which has no families, so the fixed name below is used.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

bool hasIcon(const QString& name) {
    return codepoints().contains(name);
}

QIcon icon(const QString& name) {
    return icon(name, Theme::colors().onSurfaceVariant);
}

QIcon icon(const QString& name, QColor color) {
    const auto it = codepoints().constFind(name);
    if (it == codepoints().cend()) {
        return {};
    }
    return QIcon(new GlyphIconEngine(*it, color));
}

}  // namespace ixo::ui
