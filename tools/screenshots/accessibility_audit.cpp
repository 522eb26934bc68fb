#include "accessibility_audit.h"

#include "item_models/contract_list_model.h"
#include "modal_host.h"
#include "models/contract.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <cstdio>

namespace {

// Roles a user acts on; any other object counts as well once it takes the
// keyboard focus.
bool actedOn(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Table:
        case QAccessible::Cell:
        case QAccessible::Tree:
        case QAccessible::TreeItem:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::Link:
        case QAccessible::MenuItem:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonDropGrid:
        case QAccessible::HotkeyField:
        case QAccessible::Dialog:
            return true;
        default:
            return false;
    }
}

QString describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(qAccessibleRoleString(node->role())),
             object ? QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("(no object)"),
             object ? object->objectName() : QString());
}

// Whether Tab stops at `w` inside `scope`, as the application's own focus
// chain decides it.
bool tabStop(const QWidget* w, const QWidget* scope) {
    return w != scope && scope->isAncestorOf(w) && w->isVisibleTo(scope) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr;
}

// Reading order of two widgets of one window: below the closest container of
// both, the part that holds `a` and the part that holds `b` are compared;
// side by side (their heights overlap) the left one reads first, otherwise
// the upper one. A container reads before what it holds.
bool readsBefore(const QWidget* a, const QWidget* b) {
    QList<const QWidget*> aboveB;
    for (const QWidget* w = b; w != nullptr; w = w->parentWidget()) {
        aboveB.append(w);
    }
    const QWidget* partA = a;
    const QWidget* common = a;
    while (common != nullptr && !aboveB.contains(common)) {
        partA = common;
        common = common->parentWidget();
    }
    if (common == nullptr || common == b) {
        return false;
    }
    if (common == a) {
        return true;
    }
    const QWidget* partB = aboveB.at(aboveB.indexOf(common) - 1);
    const QRect ra = partA->geometry();
    const QRect rb = partB->geometry();
    const bool sideBySide = ra.top() <= rb.bottom() && rb.top() <= ra.bottom();
    return sideBySide ? ra.left() < rb.left() : ra.top() < rb.top();
}

QString named(const QWidget* w) {
    QString name = w->accessibleName();
    if (name.isEmpty()) {
        if (QAccessibleInterface* node =
                QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w))) {
            name = node->text(QAccessible::Name);
        }
    }
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), name);
}

}  // namespace

void AccessibilityAudit::checkFocusOrder(QWidget* window, const QString& state) {
    // An open dialog keeps Tab inside itself: its order is the one to read.
    QWidget* scope = window;
    if (const ixo::ui::ModalHost* host = ixo::ui::ModalHost::find(window)) {
        if (QWidget* dialog = host->topDialog()) {
            scope = dialog;
        }
    }
    QList<QWidget*> stops;
    for (QWidget* w = scope->nextInFocusChain(); w != scope && stops.size() < 100000;
         w = w->nextInFocusChain()) {
        if (tabStop(w, scope)) {
            stops.append(w);
        }
    }
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (!readsBefore(stops.at(i - 1), stops.at(i))) {
            report(state, QStringLiteral("Tab goes from %1 back to %2")
                              .arg(named(stops.at(i - 1)), named(stops.at(i))));
        }
    }
    if (_listing) {
        QStringList order;
        for (const QWidget* w : std::as_const(stops)) {
            order.append(named(w));
        }
        std::printf("%s: Tab order %s\n", qPrintable(state),
                    qPrintable(order.join(QStringLiteral(" -> "))));
    }
}

void AccessibilityAudit::report(const QString& state, const QString& what) {
    ++_faults;
    std::printf("%s: %s\n", qPrintable(state), qPrintable(what));
}

void AccessibilityAudit::check(QWidget* window, const QString& state) {
    const auto walk = [&](auto&& self, QAccessibleInterface* node, int depth) -> void {
        if (node == nullptr || !node->isValid() || depth > 200) {
            return;
        }
        const QAccessible::State flags = node->state();
        if (flags.invisible) {
            return;
        }
        QObject* object = node->object();
        // The dimmed layer under a dialog is not something to act on; the
        // dialog on it is.
        const bool backdrop =
            object != nullptr && object->objectName() == QStringLiteral("ixoModalBarrier");
        if (!backdrop && (actedOn(node->role()) || flags.focusable)) {
            ++_objects;
            const QString name = node->text(QAccessible::Name);
            if (name.trimmed().isEmpty()) {
                report(state, QStringLiteral("no name: ") + describe(node));
            } else if (_listing) {
                std::printf("%s: %s says \"%s\"\n", qPrintable(state), qPrintable(describe(node)),
                            qPrintable(name));
            }
        }
        // A progress indicator says what it waits for, and that it is busy.
        if (node->role() == QAccessible::ProgressBar) {
            if (node->text(QAccessible::Name).trimmed().isEmpty() || !flags.busy) {
                report(state,
                       QStringLiteral("progress without a name or not busy: ") + describe(node));
            } else if (_listing) {
                std::printf("%s: %s says \"%s\", busy\n", qPrintable(state),
                            qPrintable(describe(node)), qPrintable(node->text(QAccessible::Name)));
            }
        }
        // The rows of the contract list say first what they show first: the
        // name, then the path or operation (the whole text is tested with the
        // list's own tests).
        if (object != nullptr && object->objectName() == QStringLiteral("contractList")) {
            const auto* view = static_cast<QAbstractItemView*>(object);
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                const auto contract =
                    index.data(ixo::ContractListModel::ContractRole).value<ixo::Contract>();
                const QString read = index.data(Qt::AccessibleTextRole).toString();
                if (!read.startsWith(contract.name + QStringLiteral(", ")) ||
                    !read.contains(QStringLiteral(", ") +
                                   contract.pathOrOperation.value_or(QStringLiteral("")))) {
                    report(state, QStringLiteral("row %1 reads \"%2\" for \"%3\"")
                                      .arg(row)
                                      .arg(read, contract.name));
                }
            }
        }
        for (int i = 0; i < node->childCount(); ++i) {
            self(self, node->child(i), depth + 1);
        }
    };
    walk(walk, QAccessible::queryAccessibleInterface(window), 0);
}
